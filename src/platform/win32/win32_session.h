// One stage per Windows session.
#pragma once

namespace plat::win32 {

// The named mutex that marks a session's stage: in the session's own
// namespace, named after the program.
const wchar_t* SessionMutex();

// Claims the session for this start: true when no other copy of the game
// runs in it, whether that copy runs elevated or not. The claim is held
// until the process ends.
bool ClaimSession();

}  // namespace plat::win32
