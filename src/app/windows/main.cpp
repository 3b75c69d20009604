// The Windows program: the Win32 platform under the game, one instance per
// session.
#include <string>

#include "platform/exit_status.h"
#include "run_game.h"
#include "stage/identity.h"
#include "windows/console.h"
// After the game's and the platform's own headers: windows.h's macros must
// not meet their names.
#include "platform/win32/win.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_session.h"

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
  if (const auto answer = cli::AnswerCommandLine(cli::ProcessArguments())) {
    cli::Deliver(*answer);
    return answer->status;
  }
  if (!plat::win32::ClaimSession()) {
    Complain((std::string(stage::kProgramName) + ": already running in this session\n").c_str());
    plat::win32::AskRunningInstanceToComeForward();
    return plat::kExitAlreadyRunning;
  }
  plat::win32::Win32Platform platform(stage::kAppTitle);
  if (!platform.Ready()) platform.WindowSystemFailed();
  return app::RunGame(platform);
}
