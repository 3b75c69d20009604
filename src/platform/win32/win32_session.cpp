#include "platform/win32/win32_session.h"

#include "platform/win32/win.h"

namespace plat::win32 {

bool ClaimSession() {
  // The mutex is never closed; a second start in the same session finds it.
  CreateMutexW(nullptr, TRUE, L"Local\\dosukoi-kurinosuke");
  return GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace plat::win32
