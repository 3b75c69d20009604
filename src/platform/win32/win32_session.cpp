#include "platform/win32/win32_session.h"

#include <string>

#include "platform/identity.h"
#include "platform/win32/win.h"

namespace plat::win32 {

const wchar_t* SessionMutex() {
  static const std::wstring name = std::wstring(L"Local\\") + kProgramNameW + L".Session";
  return name.c_str();
}

bool ClaimSession() {
  // The mutex is never closed; a second start in the same session finds it.
  // A copy started elevated made it with a DACL that a normal start may not
  // open: access denied means a stage runs too.
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, SessionMutex());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return error != ERROR_ACCESS_DENIED;
  return error != ERROR_ALREADY_EXISTS;
}

}  // namespace plat::win32
