// The command line of the Windows program: the same answers, texts and exit
// statuses as the Linux program's (linux/command_line.cpp), without Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct CommandLineAnswer {
  int status = 0;
  std::string out;  // for the standard output
  std::string err;  // for the standard error
};

// The answer to the arguments after the program's name (UTF-8); nothing when
// the game should start.
std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args);

// The process's own arguments after its name, from GetCommandLineW.
std::vector<std::string> ProcessArguments();

// Writes the answer to the console the program was started from, or to the
// files or pipes its output goes to; with neither, shows it in a message box.
void Deliver(const CommandLineAnswer& answer);

}  // namespace cli
