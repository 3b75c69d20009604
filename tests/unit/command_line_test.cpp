// The command line both programs answer before the window system is
// touched: what each argument list prints, where, and with which status.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/identity.h"

namespace {

const std::string kVersionLine = std::string("dosukoi ") + stage::kAppVersion + "\n";

// One argument list with the answer it must get. The texts are kept short: out needs only the
// beginning, and err leaves out the program name before the message and the usage after it.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  int status;       // -1: the game starts
  std::string out;  // what the standard output begins with
  const char* err;
};

class CommandLine : public testing::TestWithParam<CommandCase> {};

// Begins with a blank because it follows the message on the same line, as in "dosukoi: Unknown
// option 'x'. Usage: dosukoi [--help | --version]".
constexpr char kUsage[] = " Usage: dosukoi [--help | --version]\n";

TEST_P(CommandLine, AnswersWithTheStatusAndTextsOfItsCase) {
  const CommandCase& c = GetParam();
  const auto answer = cli::AnswerCommandLine(c.args);
  // No answer at all is how the program is told to go on and start the game, so there are no texts
  // to compare.
  if (c.status < 0) {
    EXPECT_FALSE(answer.has_value());
    return;
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, c.status);
  // Compares only as many characters as the case gives. An empty expectation therefore matches any
  // output, which is why status 2 gets its own check for silence further down.
  EXPECT_EQ(answer->out.substr(0, c.out.size()), c.out);
  EXPECT_EQ(answer->err, c.err[0] ? std::string("dosukoi: ") + c.err + kUsage : "");
  if (c.status == 2) {
    EXPECT_EQ(answer->out, "");
  }
}

// The name becomes part of the test's name, so it has to be unique within the table and made of
// letters, digits or underscores.
std::string CaseName(const testing::TestParamInfo<CommandCase>& c) { return c.param.name; }

// The mixed lists fix the precedence: an unknown option is reported before a stray argument
// wherever each stands, a stray argument wins over --help, and --help wins over --version. After
// "--" even "--help" counts as a stray argument.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(CommandCase{"Nothing", {}, -1, "", ""}, CommandCase{"OnlyTheEndOfOptions", {"--"}, -1, "", ""},
                    CommandCase{"Help",
                                {"--help"},
                                0,
                                std::string("Usage: dosukoi [options]\n") + stage::kAppTitle + "\nSumo with the bear",
                                ""},
                    CommandCase{"ShortHelp", {"-h"}, 0, "Usage: dosukoi [options]\n", ""},
                    CommandCase{"HelpBeatsVersion", {"--version", "--help"}, 0, "Usage: dosukoi [options]\n", ""},
                    CommandCase{"Version", {"--version"}, 0, kVersionLine, ""},
                    CommandCase{"ShortVersion", {"-v"}, 0, kVersionLine, ""},
                    CommandCase{"UnknownOption", {"--frobnicate"}, 2, "", "Unknown option 'frobnicate'."},
                    CommandCase{"SingleDashWord", {"-hv"}, 2, "", "Unknown option 'hv'."},
                    CommandCase{"QtsHelpAll", {"--help-all"}, 2, "", "Unknown option 'help-all'."},
                    CommandCase{"TwoUnknown", {"-x", "-y"}, 2, "", "Unknown options: x, y."},
                    CommandCase{"Stray", {"stray"}, 2, "", "Unexpected argument 'stray'."},
                    CommandCase{"StrayAfterHelp", {"--help", "stray"}, 2, "", "Unexpected argument 'stray'."},
                    CommandCase{"UnknownBeforeStray", {"stray", "-x"}, 2, "", "Unknown option 'x'."},
                    CommandCase{"ADash", {"-"}, 2, "", "Unexpected argument '-'."},
                    CommandCase{"AfterTheEndOfOptions", {"--", "--help"}, 2, "", "Unexpected argument '--help'."},
                    CommandCase{"AValue", {"--help=3"}, 2, "", "Unexpected value after '--help'."}),
    CaseName);

TEST(CommandLineHelp, TellsTheOptionsLineForLine) {
  const auto answer = cli::AnswerCommandLine({"--help"});
  ASSERT_TRUE(answer.has_value());
  // Compares the whole text, where the table above looks only at how it begins.
  EXPECT_EQ(answer->out, std::string("Usage: dosukoi [options]\n") + stage::kAppTitle +
                             "\n"
                             "Sumo with the bear on the strip of desktop above the taskbar, played with the mouse.\n"
                             "Right-click the ring for the menu; its last item exits.\n"
                             "\n"
                             "Options:\n"
                             "  -h, --help     Displays help on commandline options.\n"
                             "  -v, --version  Displays version information.\n");
}

}  // namespace
