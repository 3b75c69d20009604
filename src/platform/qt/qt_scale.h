// The whole factor of platform/display_scale.h on X11. Qt would scale the
// program by the desktop's font DPI (Xft/DPI in XSETTINGS, Xft.dpi,
// QT_FONT_DPI) and by QT_SCALE_FACTOR, by fractions, which cuts the
// shapes or resamples the pictures; the program takes that scaling away from
// Qt before QApplication exists and applies a whole factor itself:
//
//   desktop DPI   Qt's logical DPI × Qt's device pixel ratio × the user's
//                 QT_SCALE_FACTOR (96 with none of them set)
//   scale         ScaleForDpi(desktop DPI) device pixels per game pixel; Qt
//                 pixels per game pixel is that over Qt's own ratio (1 once
//                 taken over), never below 1
//   texts         the forms' fonts at the desktop DPI where the text fits
//                 its box, else the largest pixel size that fits, but never
//                 below the size in proportion to the pictures (96 dpi ×
//                 scale); at 96 dpi exactly the fonts the forms name
#pragma once

#include <functional>

class QFont;
class QScreen;

namespace plat::qt {

// Call before QApplication: switches Qt's own scaling off and returns the
// user's QT_SCALE_FACTOR (1 when unset or not a positive number), which Qt
// then no longer sees. QT_SCREEN_SCALE_FACTORS is dropped.
double TakeOverDisplayScale();

// True when Qt's own scaling is off and no factor is left for it to apply,
// as after TakeOverDisplayScale: every window's device pixel ratio is 1 and
// stays 1, whatever screen it is on and whatever the desktop's DPI becomes.
bool QtScalesNothing();

// The DPI Qt's fonts take on the screen, with the user's factor.
double FontDpi(const QScreen* screen, double userScaleFactor);
// The desktop's DPI on the screen (96 without one): the font DPI times Qt's
// own device pixel ratio.
double DesktopDpi(const QScreen* screen, double userScaleFactor);

// Qt pixels per game pixel on the screen.
int QtPixelsPerGamePixel(const QScreen* screen, double userScaleFactor);

// The font of a text at `points`, in Qt's pixels: at fontDpi when fits()
// accepts it, else the largest whole pixel size down to points at 96 dpi ×
// qtPerGame that fits() accepts, else that size.
QFont FitFont(const QFont& face, double points, double fontDpi, int qtPerGame,
              const std::function<bool(const QFont&)>& fits);

}  // namespace plat::qt
