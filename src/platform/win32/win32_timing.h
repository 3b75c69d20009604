// Time on Windows that keeps to the millisecond: pauses and periodic timers
// wait on high-resolution waitable timers (Windows 10 1803 and later). Where
// the system refuses those, ordinary waitable timers are used and the timer
// resolution is raised to 1 ms (timeBeginPeriod), but only while a timer
// runs or a pause lasts: at rest nothing is raised and nothing wakes.
//
// The periodic timers are waited on by one thread of the platform's own,
// which only posts a message to the timer's window when one falls due: the
// tick itself runs on the user-interface thread from whatever message loop
// is running (the program's, a pump's, the popup menu's). As with WM_TIMER,
// at most one tick of a timer is ever waiting in the queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/win.h"

namespace plat::win32 {

class Timing {
 public:
  // Ticks are posted as msg, wParam the timer's id, lParam its generation.
  explicit Timing(UINT msg);
  ~Timing();
  Timing(const Timing&) = delete;
  Timing& operator=(const Timing&) = delete;

  // True when the waitable timers are the high-resolution kind.
  bool HighResolution() const { return highResolution_; }
  // Blocks the calling thread for ms; no message runs.
  void Pause(int ms);

  // A new stopped timer whose ticks go to hwnd with the id; its index.
  int Add(::HWND hwnd, UINT_PTR id);
  // The timer is no longer wanted; its index and handle serve a later Add.
  void Remove(int timer);
  void Start(int timer, int intervalMs);
  void Stop(int timer);
  // A tick message has arrived: true when it is one to run (the timer still
  // runs and the tick is of its current start).
  bool Take(int timer, LPARAM generation);
  // Timers running now, and waitable timers made (for tests).
  int Running() const;
  int Count() const;

 private:
  struct Entry {
    HANDLE timer = nullptr;
    ::HWND hwnd = nullptr;
    UINT_PTR id = 0;
    bool running = false;
    bool used = true;
    std::atomic<std::uint32_t> generation{1};  // of the current start
    std::atomic<std::uint32_t> pending{0};     // the generation of the tick in the queue, 0 for none
  };
  HANDLE NewTimer() const;
  void Raise();
  void Lower();
  void Watch();

  UINT msg_;
  bool highResolution_ = false;
  HANDLE pause_ = nullptr;
  HANDLE wake_ = nullptr;  // the watching thread takes the list of timers afresh
  std::atomic<bool> stop_{false};
  int raised_ = 0;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::thread watcher_;
};

}  // namespace plat::win32
