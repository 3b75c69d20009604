// What a form of the Qt platform may ask of its platform, and all it may
// ask: how forms draw, whether stage windows are cut by their alpha channel,
// and the platform told when a form comes or goes, opens or closes as a
// modal box, starts or stops a timer, shows its window beside an open menu
// or takes the keyboard. The platform sets these; a form knows nothing else
// of it.
#pragma once

#include <functional>

#include "platform/numbers.h"
#include "platform/types.h"

class QWidget;

namespace plat::qt {

class QtForm;

// Fixed at start-up.
struct FormDrawing {
  int scale = 1;                 // Qt pixels per game pixel (display_scale.h)
  double userScaleFactor = 1;    // the QT_SCALE_FACTOR a user set, which Qt no longer applies
  bool qtScalesNothing = false;  // Qt's device pixel ratio is 1 for every window
  bool xwayland = false;         // the X server is XWayland

  // Twips to Qt's pixels: the nearest game pixel, times the scale.
  int Px(double twips) const { return TwipsToPixels(twips, kTwipsPerLogicalPixel) * scale; }
};

struct FormHost {
  FormDrawing drawing;
  // Stage windows are cut by their alpha channel and input shape now; a
  // change later reaches every form through SetCutting.
  std::function<bool()> AlphaCuts;
  std::function<void(HWND, QtForm&)> FormMade;
  std::function<void(HWND)> FormGone;
  // +1 when a form opens as a modal box, -1 when it closes.
  std::function<void(int)> ModalBoxes;
  // A timer of a form started or stopped.
  std::function<void()> TimerSwitched;
  // Shows the window so that an open menu stays open, and above it.
  std::function<void(QWidget&)> ShowWindow;
  // A form took the keyboard: the open menus go back above it.
  std::function<void()> KeyboardTaken;
};

}  // namespace plat::qt
