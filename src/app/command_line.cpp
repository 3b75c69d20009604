/*
 * Sorts all the arguments into unknown options, options given a value and extra arguments before
 * deciding anything, so the message depends on the kind of mistake rather than on which came
 * first. Any mistake wins over a help or version request, and help wins over version. With none of
 * these the result is empty.
 */
#include "command_line.h"

#include "platform/exit_status.h"
#include "stage/identity.h"

namespace cli {
namespace {

std::string HelpText() {
  return std::string("Usage: ") + stage::kProgramName + " [options]\n" + stage::kAppTitle +
         "\nSumo with the bear on the strip of desktop above the taskbar, played with the mouse.\n"
         "Right-click the ring for the menu; its last item exits.\n"
         "\n"
         "Options:\n"
         "  -h, --help     Displays help on commandline options.\n"
         "  -v, --version  Displays version information.\n";
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args) {
  bool help = false, version = false, optionsEnd = false;
  std::vector<std::string> unknown, extra;
  std::string valueAfter;
  for (const std::string& arg : args) {
    // An empty string or a lone "-" is too short to be an option, and after "--" even "-h" lands
    // here.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      extra.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // "-help" and "--help=x" both end up as "help", the second with valued set; "---help" keeps
    // one dash and is unknown.
    std::string name = arg.substr(arg.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool valued = equals != std::string::npos;
    if (valued) name.resize(equals);
    const bool isHelp = name == "h" || name == "help", isVersion = name == "v" || name == "version";
    if (!isHelp && !isVersion) {
      unknown.push_back(name);
    } else if (valued) {
      // The text before "=" has at least a dash, so empty can mean none seen yet.
      if (valueAfter.empty()) valueAfter = arg.substr(0, arg.find('='));
    } else {
      help = help || isHelp;
      version = version || isVersion;
    }
  }
  std::string why;
  if (unknown.size() == 1) {
    why = "Unknown option '" + unknown.front() + "'.";
  } else if (unknown.size() > 1) {
    why = "Unknown options: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) why += (i ? ", " : "") + unknown[i];
    why += ".";
  } else if (!valueAfter.empty()) {
    why = "Unexpected value after '" + valueAfter + "'.";
  } else if (!extra.empty()) {
    why = "Unexpected argument '" + extra.front() + "'.";
  }
  const std::string program = stage::kProgramName;
  // Tested before help, so "--help foo" gives the usage error and no help text.
  if (!why.empty())
    return CommandLineAnswer{plat::kExitUsage, "",
                             program + ": " + why + " Usage: " + program + " [--help | --version]\n"};
  if (help) return CommandLineAnswer{plat::kExitOk, HelpText(), ""};
  if (version) return CommandLineAnswer{plat::kExitOk, program + " " + stage::kAppVersion + "\n", ""};
  return std::nullopt;
}

}  // namespace cli
