// What a form of the Win32 platform may ask of its platform, and all it may
// ask: the scale it draws at, the window that owns the dialogs, the clock of
// its timers, and the platform told when a form comes or goes, opens or
// closes as a modal box, is pressed while a box blocks it, asks for the
// keyboard or sees the DPI change, and when the system refuses a window or a
// timer. The platform sets these; a form knows nothing else of it.
#pragma once

#include <functional>

#include "platform/numbers.h"
#include "platform/win32/dpi.h"
#include "platform/win32/win.h"

namespace plat::win32 {

class Timing;
class Win32Form;

// How forms draw. The scale follows the primary monitor's DPI (dpi.h), so
// forms and controls read it each time they draw or place.
struct FormDrawing {
  int scale = 1;  // screen pixels per game pixel

  // Twips to game pixels, the nearest.
  static int Px(double twips) { return TwipsToPixels(twips, kTwipsPerLogicalPixel); }
  // A rectangle of the client area in game pixels, in screen pixels.
  ::RECT ToScreen(int left, int top, int width, int height) const {
    return ::RECT{left * scale, top * scale, (left + width) * scale, (top + height) * scale};
  }
};

struct FormHost {
  FormDrawing drawing;
  ::HWND owner = nullptr;    // owns the dialogs: no taskbar button of their own
  Timing* timing = nullptr;  // the form timers' clock
  std::function<void(HWND, Win32Form&)> FormMade;
  std::function<void(HWND)> FormGone;
  // The form shown modally: the others take no input until it closes or goes.
  std::function<void(Win32Form&)> BoxOpened;
  std::function<void(Win32Form&)> BoxClosed;
  // A press on a form that a box blocks: the box comes forward; false when
  // there is none.
  std::function<bool()> BlockedPress;
  // The form asks for the keyboard: false while a menu holds it, and the
  // form gets it once the menu has closed.
  std::function<bool(::HWND)> KeyboardAsked;
  // The DPI of a form's monitor changed.
  std::function<void()> DpiChanged;
  // The system refused to make the form's window or to arm a timer; the
  // program ends.
  std::function<void()> WindowRefused;
  std::function<void()> TimerRefused;
};

}  // namespace plat::win32
