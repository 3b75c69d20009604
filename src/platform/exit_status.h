// The program's exit statuses, the same on every system.
#pragma once

namespace plat {

enum ExitStatus : int {
  kExitOk = 0,              // ended from the menu, or --help / --version answered
  kExitFailed = 1,          // the window system refused the stage (a box said so first)
  kExitUsage = 2,           // no display to play on, or a command line not understood
  kExitAlreadyRunning = 3,  // a stage already runs on this display or in this session
};

}  // namespace plat
