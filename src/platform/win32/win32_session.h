// One stage per Windows session.
#pragma once

namespace plat::win32 {

// Claims the session for this start: true when no other copy of the game
// runs in it. The claim is held until the process ends.
bool ClaimSession();

}  // namespace plat::win32
