// Where the Windows program's command line comes from and where its answer
// goes: a GUI program has no console of its own.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

namespace cli {

// The process's own arguments after its name, from GetCommandLineW.
std::vector<std::string> ProcessArguments();

// Writes the answer to the console the program was started from, or to the
// files or pipes its output goes to; with neither, shows it in a message box.
void Deliver(const CommandLineAnswer& answer);

}  // namespace cli
