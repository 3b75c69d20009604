// The program on Windows: the Win32 platform under the game, one instance
// per session.
#include <string>

#include "stage/game.h"
#include "stage/stage.h"
// After the game's headers: windows.h's macros must not meet their names.
#include "platform/win32/command_line.h"
#include "platform/win32/win.h"
#include "platform/win32/win32_platform.h"

namespace {

// One line on the standard error, when there is one (a GUI program started
// from a console or a pipe).
void Complain(const char* text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(err, text, DWORD(std::char_traits<char>::length(text)), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (const auto answer = plat::win32::AnswerCommandLine(plat::win32::ProcessArguments())) {
    plat::win32::Deliver(*answer);
    return answer->status;
  }
  // Held until the process ends; a second start in the same session finds it.
  CreateMutexW(nullptr, TRUE, L"Local\\dosukoi-kurinosuke");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    Complain("dosukoi: already running in this session\n");
    plat::win32::AskRunningInstanceToComeForward();
    return 3;  // as on X11: 1 is a failed start, 2 no display or bad usage
  }

  plat::win32::Win32Platform platform(stage::kAppTitle);
  if (!platform.Ready()) platform.WindowSystemFailed();
  stage::Game g(platform);
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
  platform.Run();
  return 0;
}
