#include "command_line.h"

#include <cstdio>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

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
  QCoreApplication::setApplicationVersion(QStringLiteral(DOSUKOI_VERSION));

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QString::fromUtf8("どすこい栗之助: 熊さんと相撲\n"
                        "Sumo with the bear on the strip of desktop above the taskbar, played with the mouse.\n"
                        "Right-click the ring for the menu; 終了 exits."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const bool understood = parser.parse(QCoreApplication::arguments());
  const QStringList extra = parser.positionalArguments();
  if (!understood || !extra.isEmpty()) {
    const QString why =
        understood ? QStringLiteral("Unexpected argument '%1'.").arg(extra.first()) : parser.errorText();
    std::fprintf(stderr, "dosukoi: %s Usage: dosukoi [--help | --version]\n", why.toUtf8().constData());
    return 2;
  }
  // --help-all, which the parser adds beside --help, gets the same answer.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("dosukoi %s\n", DOSUKOI_VERSION);
    return 0;
  }
  return std::nullopt;  // only "--": nothing asked
}

}  // namespace cli
