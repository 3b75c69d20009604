// The command line of both programs, read before any window system is
// touched: --help and --version answer, anything else is a usage error, and
// nothing (or only "--") starts the game.
//
// Options are read as Qt's command-line parser reads long options given
// with one dash: one or two dashes before a word, a value after "=" is an
// error, "--" ends the options, "-" and anything else is an argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct CommandLineAnswer {
  int status = 0;
  std::string out;  // for the standard output
  std::string err;  // for the standard error, one line
};

// The answer to the arguments after the program's name (UTF-8); nothing when
// the game should start.
std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args);

}  // namespace cli
