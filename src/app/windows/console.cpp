#include "windows/console.h"

#include "platform/exit_status.h"
#include "stage/identity.h"
// After the game's and the platform's own headers: windows.h's macros must
// not meet their names.
#include "platform/win32/win.h"

#include <shellapi.h>

namespace cli {
namespace {

using plat::win32::Wide;

std::string Narrow(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(std::size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

bool Usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

void Write(HANDLE h, const std::string& text) {
  if (text.empty()) return;
  DWORD written = 0;
  DWORD mode = 0;
  // A console takes UTF-16, whatever its code page.
  if (GetConsoleMode(h, &mode)) {
    const std::wstring wide = Wide(text);
    WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr);
  } else {
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  }
}

}  // namespace

std::vector<std::string> ProcessArguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

void Deliver(const CommandLineAnswer& answer) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  // Redirected output comes with the process; a console window must be
  // joined (a GUI program gets none of its own).
  if (!Usable(out) && !Usable(err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    err = out;
  }
  const bool toOut = answer.out.empty() || Usable(out), toErr = answer.err.empty() || Usable(err);
  if (toOut && toErr) {
    Write(out, answer.out);
    Write(err, answer.err);
    return;
  }
  const std::string text = answer.out + answer.err;
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(stage::kProgramName).c_str(),
              MB_OK | MB_SETFOREGROUND | (answer.status == plat::kExitOk ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace cli
