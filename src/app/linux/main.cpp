// The Linux program: the Qt platform under the game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "assets/assets.h"
#include "command_line.h"
#include "platform/bmp.h"
#include "platform/exit_status.h"
#include "platform/qt/qt_scale.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/x11.h"
#include "run_game.h"
#include "stage/identity.h"

namespace {

// One stage per display: a second start shows nothing, leaves the first
// alone and ends with kExitAlreadyRunning. Returns kExitOk when this start
// has the display.
int ClaimThisDisplay() {
  std::string display;
  switch (plat::x11::ClaimStage(display)) {
    case plat::x11::StageClaim::Mine: return plat::kExitOk;
    case plat::x11::StageClaim::Taken:
      std::fprintf(stderr, "%s: a stage is already running on display %s\n", stage::kProgramName, display.c_str());
      return plat::kExitAlreadyRunning;
    case plat::x11::StageClaim::NoDisplay: break;
  }
  if (display.empty())
    std::fprintf(stderr, "%s: no X display to play on: DISPLAY is not set\n", stage::kProgramName);
  else
    std::fprintf(stderr, "%s: cannot open the X display '%s' (is an X server running there?)\n", stage::kProgramName,
                 display.c_str());
  return plat::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any display is opened.
  if (const auto answer = cli::AnswerCommandLine({argv + std::min(argc, 1), argv + argc})) {
    std::fputs(answer->out.c_str(), stdout);
    std::fputs(answer->err.c_str(), stderr);
    return answer->status;
  }
  // Qt would abort without a display; the claim says why instead. Wayland
  // sessions run the program through XWayland, so an X display is all it
  // needs.
  if (const int status = ClaimThisDisplay(); status != plat::kExitOk) return status;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The sprites grow by whole factors only, which the platform applies.
  const double userScaleFactor = plat::qt::TakeOverDisplayScale();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(stage::kAppTitle));
  const auto icon = assets::IconBmp();
  if (auto bitmap = plat::DecodeBmp(icon.data(), icon.size()))
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(plat::qt::ToImage(*bitmap))));

  plat::qt::QtPlatform platform(userScaleFactor);
  return app::RunGame(platform);
}
