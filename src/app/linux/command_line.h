// The command line, read before any display is opened: --help and --version
// answer without one, anything else is a usage error.
#pragma once

#include <optional>

namespace cli {

// The exit status when the command line ends the program at once (an answer
// or a usage error); nothing when the game should start.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace cli
