// The game on a platform, the same for every program: the forms made, the
// stage laid out and shown, then the platform's message loop until the game
// ends.
#pragma once

#include "platform/platform.h"

namespace app {

// Returns what the loop returns if it ever does; the game itself ends the
// program through Platform::End.
int RunGame(plat::Platform& platform);

}  // namespace app
