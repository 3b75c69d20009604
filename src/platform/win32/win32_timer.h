// A timer of a Win32 form: a waitable timer of the platform's clock
// (win32_timing.h) whose ticks come to the form's window as kTimerTick
// messages and run on the user-interface thread. Enabled and disabled by the
// game; it stops for good with its form. A timer the system will not arm,
// or not arm again after a tick, ends the program through refused: a timer
// that never ticks would leave the bout standing for ever.
#pragma once

#include <functional>

#include "platform/platform.h"
#include "platform/win32/win.h"
#include "platform/win32/win32_timing.h"

namespace plat::win32 {

// The message that carries a form timer's tick: wParam the timer's id,
// lParam its generation.
inline constexpr UINT kTimerTick = WM_APP + 10;

class Win32Timer final : public Timer {
 public:
  // A timer whose ticks go to window (null: the form is gone, and the timer
  // does nothing) with the id.
  Win32Timer(Timing& timing, ::HWND window, UINT_PTR id, int intervalMs, std::function<void()> refused);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return !stopped_ && enabled_; }
  int Interval() const override { return stopped_ ? 0 : interval_; }

  UINT_PTR Id() const { return id_; }
  // For good: the form is going.
  void Stop();
  // A tick message of this timer has arrived.
  void Arrived(LPARAM generation);

 private:
  Timing& timing_;
  UINT_PTR id_;
  int interval_;
  int index_;
  std::function<void()> refused_;
  bool enabled_ = false;
  bool stopped_;
};

}  // namespace plat::win32
