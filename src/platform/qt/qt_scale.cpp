/*
 * Turns the desktop's DPI and the user's factor into a whole number of Qt pixels per game pixel,
 * and picks fonts to match. TakeOverDisplayScale goes first, before Qt reads its environment; the
 * factor it returns must then be handed to the DPI functions, since Qt's own DPI no longer
 * includes it.
 */
#include "platform/qt/qt_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "platform/display_scale.h"
#include "platform/numbers.h"

namespace plat::qt {

double TakeOverDisplayScale() {
  double factor = 1;
  if (const char* s = std::getenv("QT_SCALE_FACTOR")) {
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // The whole string must be a number: 1.5 is taken, while 1.5x, inf, 0 and -2 leave the factor
    // at 1.
    if (end != s && *end == '\0' && std::isfinite(v) && v > 0) factor = v;
  }
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  // Qt then keeps one of its pixels per device pixel, and its logical DPI
  // is the desktop's font DPI.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return factor;
}

bool QtScalesNothing() {
  if (qEnvironmentVariable("QT_ENABLE_HIGHDPI_SCALING") != QLatin1String("0") ||
      !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR") || !qEnvironmentVariableIsEmpty("QT_SCREEN_SCALE_FACTORS"))
    return false;
  const auto screens = QGuiApplication::screens();
  return std::all_of(screens.begin(), screens.end(), [](const QScreen* s) { return s->devicePixelRatio() == 1.0; });
}

double FontDpi(const QScreen* screen, double userScaleFactor) {
  return (screen != nullptr ? screen->logicalDotsPerInchY() : kBaseDpi) * userScaleFactor;
}

double DesktopDpi(const QScreen* screen, double userScaleFactor) {
  return FontDpi(screen, userScaleFactor) * (screen != nullptr ? screen->devicePixelRatio() : 1);
}

int QtPixelsPerGamePixel(const QScreen* screen, double userScaleFactor) {
  const int device = ScaleForDpi(RoundEven(DesktopDpi(screen, userScaleFactor)));
  const double qtRatio = screen != nullptr ? screen->devicePixelRatio() : 1;
  // With a ratio of 2, 4 device pixels give 2; with a ratio of 4, 1 device pixel gives 0.25, which
  // rounds to 0 and is lifted to 1.
  return std::max(1, RoundEven(device / qtRatio));
}

QFont FitFont(const QFont& face, double points, double fontDpi, int qtPerGame,
              const std::function<bool(const QFont&)>& fits) {
  // In pixels, as Qt turns points into pixels: a font in points keeps the
  // DPI of the time it was made.
  QFont font = face;
  const int desktopPx = std::max(1, int(std::lround(points * fontDpi / 72)));
  font.setPixelSize(desktopPx);
  const int pictorialPx = std::max(1, RoundEven(points * kBaseDpi * qtPerGame / 72.0));
  if (desktopPx <= pictorialPx || fits(font)) return font;
  // 9 points at 120 dpi want 15 pixels, with a floor of 12 when qtPerGame is 1: 14 and 13 are
  // tried, then 12 is used without asking fits.
  for (int px = desktopPx - 1; px > pictorialPx; --px) {
    font.setPixelSize(px);
    if (fits(font)) return font;
  }
  font.setPixelSize(pictorialPx);
  return font;
}

}  // namespace plat::qt
