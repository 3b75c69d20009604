/*
 * Turns the process's wide command line into UTF-8 arguments, decides what they ask for, and puts
 * the reply where the user can see it. ProcessArguments feeds AnswerCommandLine, whose empty
 * result means the game should start; any other result goes to Deliver. Parsing writes nothing
 * itself. Deliver tries the handles the process came with, then the parent's console, then a
 * message box.
 */
#include "command_line.h"

#include "platform/exit_status.h"
#include "stage/identity.h"
// After the game's and the platform's own headers: windows.h's macros must
// not meet their names.
#include "platform/win32/win.h"
#include "platform/win32/win32_forms.h"

#include <shellapi.h>

namespace cli {
namespace {

using plat::win32::Wide;

constexpr char kUsage[] = "Usage: dosukoi [--help | --version]";

std::string HelpText() {
  return std::string("Usage: dosukoi [options]\n") + stage::kAppTitle +
         "\nSumo with the bear on the strip of desktop above the taskbar, played with the mouse.\n"
         "Right-click the ring for the menu; its last item exits.\n"
         "\n"
         "Options:\n"
         "  -h, --help     Displays help on commandline options.\n"
         "  -v, --version  Displays version information.\n";
}

std::string Narrow(const wchar_t* wide) {
  // Length -1 makes the count include the terminating null: "ab" gives 3, so the string holds 2. A
  // count of 0 is a failure, 1 an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(std::size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  return out;
}

bool Usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

void Write(HANDLE h, const std::string& text) {
  if (text.empty()) return;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console handle, which tells a console from a file or pipe.
  DWORD mode = 0;
  // A console takes UTF-16, whatever its code page.
  if (GetConsoleMode(h, &mode)) {
    const std::wstring wide = Wide(text);
    WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr);
  } else {
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  }
}

}  // namespace

// Options as the Linux program's parser reads them: one or two dashes before
// a word, "--" ends the options, "-" and anything else is an argument.
std::optional<CommandLineAnswer> AnswerCommandLine(const std::vector<std::string>& args) {
  bool help = false, version = false, optionsEnd = false;
  std::vector<std::string> unknown, extra;
  std::string valueAfter;
  for (const std::string& arg : args) {
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      extra.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // Both "-help" and "--help=x" come out as "help": the dashes go here, the value below.
    std::string name = arg.substr(arg.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool valued = equals != std::string::npos;
    if (valued) name.resize(equals);
    const bool isHelp = name == "h" || name == "help", isVersion = name == "v" || name == "version";
    if (!isHelp && !isVersion) {
      unknown.push_back(name);
    } else if (valued) {
      // Keeps the first such option with its dashes, so "--help=x" is reported as '--help'.
      if (valueAfter.empty()) valueAfter = arg.substr(0, arg.find('='));
    } else {
      help = help || isHelp;
      version = version || isVersion;
    }
  }
  // One complaint is chosen: unknown options first, then an unwanted value, then a stray argument.
  // Any of them outranks help and version, so "--help x" is a usage error.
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
  if (!why.empty()) return CommandLineAnswer{plat::kExitUsage, "", "dosukoi: " + why + " " + kUsage + "\n"};
  if (help) return CommandLineAnswer{plat::kExitOk, HelpText(), ""};
  if (version) return CommandLineAnswer{plat::kExitOk, std::string("dosukoi ") + stage::kAppVersion + "\n", ""};
  return std::nullopt;
}

std::vector<std::string> ProcessArguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // A failed split looks like no arguments, so the game starts.
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(argv[i]));
  // CommandLineToArgvW returns one block holding the array and its strings; a single LocalFree
  // releases it after the copies are made.
  LocalFree(argv);
  return args;
}

void Deliver(const CommandLineAnswer& answer) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  // Redirected output comes with the process; a console window must be
  // joined (a GUI program gets none of its own).
  if (!Usable(out) && !Usable(err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Opened by name to reach the joined console directly. If this fails, the handle is unusable
    // and the message box takes over.
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    err = out;
  }
  // An empty part needs no handle: help text needs only the standard output. If a needed one is
  // missing, nothing is written and the box shows everything.
  const bool toOut = answer.out.empty() || Usable(out), toErr = answer.err.empty() || Usable(err);
  if (toOut && toErr) {
    Write(out, answer.out);
    Write(err, answer.err);
    return;
  }
  const std::string text = answer.out + answer.err;
  MessageBoxW(nullptr, Wide(text).c_str(), L"dosukoi",
              MB_OK | MB_SETFOREGROUND | (answer.status == plat::kExitOk ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace cli
