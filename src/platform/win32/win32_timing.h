// Time on Windows that keeps to the millisecond: pauses and periodic timers
// wait on high-resolution waitable timers (Windows 10 1803 and later). Where
// the system refuses those, ordinary waitable timers are used and the timer
// resolution is raised to 1 ms (timeBeginPeriod), but only while a timer
// runs or a pause lasts: at rest nothing is raised and nothing wakes.
//
// Some systems make a high-resolution timer but refuse to arm it with a
// period (ERROR_INVALID_PARAMETER, seen on 1809). Such a timer falls back at
// the moment arming fails: by default to a one-shot timer re-armed after
// each tick for the next due time of a schedule kept on the performance
// counter (no drift, and no jump when the clock is set), or to an ordinary
// periodic timer with the resolution raised. Start reports a timer that no
// way could arm, and Take a one-shot timer that could not be armed again
// after a tick: a timer that stops would leave the bout standing for ever.
//
// The periodic timers are waited on by one thread of the platform's own,
// which only posts a message to the timer's window when one falls due: the
// tick itself runs on the user-interface thread from whatever message loop
// is running (the program's or a pump's; the popup menu's loop runs on a
// thread of its own). As with WM_TIMER, at most one tick of a timer is ever
// waiting in the queue. That thread waits on every timer at once, so there
// are at most kMaxTimers of them.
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
  // How a running timer is armed.
  enum class Arming { Periodic, OneShot, OrdinaryPeriodic };
  // What the system refuses, for tests: nothing, a period on the timers made
  // first (as on 1809), that and every re-arm of a one-shot timer after its
  // first tick, or every arming.
  enum class Refusal { None, Periods, Rearms, Everything };
  // What a tick message that arrived asks for.
  enum class Tick { Skip, Run, Failed };
  // One wait takes the handles of every timer and the watcher's wake event.
  static constexpr int kMaxTimers = MAXIMUM_WAIT_OBJECTS - 1;

  // Ticks are posted as msg, wParam the timer's id, lParam its generation.
  explicit Timing(UINT msg);
  ~Timing();
  Timing(const Timing&) = delete;
  Timing& operator=(const Timing&) = delete;

  // True when the waitable timers are the high-resolution kind.
  bool HighResolution() const { return highResolution_; }
  // Blocks the calling thread for ms; no message runs.
  void Pause(int ms);

  // A new stopped timer whose ticks go to hwnd with the id; its index, or -1
  // when kMaxTimers are in use (Start then refuses it).
  int Add(::HWND hwnd, UINT_PTR id);
  // The timer is no longer wanted; its index and handle serve a later Add.
  void Remove(int timer);
  // False when the system would arm the timer in no way; it stays stopped.
  [[nodiscard]] bool Start(int timer, int intervalMs);
  void Stop(int timer);
  // A tick message has arrived: Run when it is one to run (the timer still
  // runs and the tick is of its current start), Failed when the running
  // timer could not be armed again after its last tick.
  Tick Take(int timer, LPARAM generation);
  // Timers running now, and waitable timers made (for tests).
  int Running() const;
  int Count() const;
  // For tests: what the system is made to refuse, the fallback taken when a
  // period is refused, and how a timer is armed now.
  void SetRefusal(Refusal refusal);
  void SetFallback(Arming fallback);
  Arming ArmingOf(int timer) const;

 private:
  struct Entry {
    HANDLE timer = nullptr;
    ::HWND hwnd = nullptr;
    UINT_PTR id = 0;
    bool running = false;
    bool used = true;
    bool highResolution = false;       // of the handle
    bool raised = false;               // holds a raise of the resolution while it runs
    bool failed = false;               // a re-arm was refused since the last start
    Arming arming = Arming::Periodic;  // sticks once the timer has fallen back
    LONGLONG periodTicks = 0;          // one-shot: the period and the next due time, in counter ticks
    LONGLONG nextDue = 0;
    std::atomic<std::uint32_t> generation{1};  // of the current start
    std::atomic<std::uint32_t> pending{0};     // the generation of the tick in the queue, 0 for none
  };
  HANDLE NewTimer() const;
  bool SetTimer(Entry& e, LONGLONG dueIn100ns, LONG periodMs, bool rearm = false);
  bool Arm(Entry& e, int periodMs);
  bool RearmOneShot(Entry& e);
  void Raise();
  void Lower();
  void Watch();

  UINT msg_;
  bool highResolution_ = false;
  HANDLE pause_ = nullptr;
  HANDLE wake_ = nullptr;  // the watching thread takes the list of timers afresh
  std::atomic<bool> stop_{false};
  int raised_ = 0;
  Refusal refusal_ = Refusal::None;
  Arming fallback_ = Arming::OneShot;
  LONGLONG ticksPerSecond_ = 1;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<HANDLE> retired_;  // handles replaced by ordinary timers
  std::thread watcher_;
};

}  // namespace plat::win32
