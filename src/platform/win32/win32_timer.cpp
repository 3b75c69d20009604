/*
 * Ties one form timer to its slot in the shared Timing, which arms it and judges each arriving
 * tick.
 */
#include "platform/win32/win32_timer.h"

namespace plat::win32 {

// With every slot taken index_ is -1, and refused_ runs only at the first enabling.
Win32Timer::Win32Timer(Timing& timing, ::HWND window, UINT_PTR id, int intervalMs, std::function<void()> refused)
    : timing_(timing),
      id_(id),
      interval_(intervalMs),
      index_(timing_.Add(window, id)),
      refused_(std::move(refused)),
      stopped_(window == nullptr) {}

Win32Timer::~Win32Timer() { timing_.Remove(index_); }

void Win32Timer::SetEnabled(bool enabled) {
  if (stopped_ || enabled == enabled_) return;  // enabling an enabled timer does not restart it
  enabled_ = enabled;
  if (!enabled) {
    timing_.Stop(index_);
  } else if (!timing_.Start(index_, interval_)) {
    refused_();
  }
}

void Win32Timer::Stop() {
  if (enabled_) timing_.Stop(index_);
  enabled_ = false;
  stopped_ = true;
}

void Win32Timer::Arrived(LPARAM generation) {
  // Called even when stopped: Take also clears the pending mark, without which the watcher posts
  // no further tick until a restart.
  switch (timing_.Take(index_, generation)) {
    case Timing::Tick::Run:
      if (enabled_ && Tick) Tick();
      return;
    // It will not tick again.
    case Timing::Tick::Failed: refused_(); return;
    case Timing::Tick::Skip: return;
  }
}

}  // namespace plat::win32
