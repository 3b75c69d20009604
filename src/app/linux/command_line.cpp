#include "command_line.h"

#include <cstdio>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "platform/exit_status.h"
#include "stage/identity.h"

namespace cli {

std::optional<int> HandleCommandLine(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  // Qt's parser needs an application object; this one opens no display. The
  // help names the program as it is known, not by the path it was run by.
  std::vector<char*> args(argv, argv + argc);
  char name[] = "dosukoi";
  args[0] = name;
  QCoreApplication app(argc, args.data());
  QCoreApplication::setApplicationName(QStringLiteral("dosukoi"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(stage::kAppVersion));

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(stage::kAppTitle) +
                                   QStringLiteral("\nSumo with the bear on the strip of desktop above the taskbar, "
                                                  "played with the mouse.\n"
                                                  "Right-click the ring for the menu; its last item exits."));
  // Qt's own help option would add --help-all for options this program
  // does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  const bool understood = parser.parse(QCoreApplication::arguments());
  const QStringList extra = parser.positionalArguments();
  if (!understood || !extra.isEmpty()) {
    const QString why =
        understood ? QStringLiteral("Unexpected argument '%1'.").arg(extra.first()) : parser.errorText();
    std::fprintf(stderr, "dosukoi: %s Usage: dosukoi [--help | --version]\n", why.toUtf8().constData());
    return plat::kExitUsage;
  }
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return plat::kExitOk;
  }
  if (parser.isSet(version)) {
    std::printf("dosukoi %s\n", stage::kAppVersion);
    return plat::kExitOk;
  }
  return std::nullopt;  // only "--": nothing asked
}

}  // namespace cli
