#include "platform/win32/win32_timing.h"

#include <mmsystem.h>

#include <algorithm>

namespace plat::win32 {
namespace {

// synchapi.h of Windows 10 1803; MinGW-w64's headers do not name it yet.
constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD kRepostMs = 50;

// Relative due times are negative, in 100 ns units.
LARGE_INTEGER DueIn(int ms) {
  LARGE_INTEGER due;
  // One millisecond is 10,000 units, so 16 ms gives -160000. The LL keeps the product in 64 bits;
  // 32 would overflow past 214,748 ms.
  due.QuadPart = -10000LL * std::max(ms, 0);
  return due;
}

}  // namespace

Timing::Timing(UINT msg) : msg_(msg) {
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) ticksPerSecond_ = frequency.QuadPart;
  pause_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  highResolution_ = pause_ != nullptr;
  if (pause_ == nullptr) pause_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Started last, since the watcher waits on wake_ straight away.
  watcher_ = std::thread([this] { Watch(); });
}

Timing::~Timing() {
  // Set before the event, so the woken watcher sees it. The handles are closed only after the
  // join, when no wait uses them.
  stop_ = true;
  SetEvent(wake_);
  watcher_.join();
  for (auto& e : entries_) {
    CancelWaitableTimer(e->timer);
    CloseHandle(e->timer);
  }
  for (HANDLE h : retired_) CloseHandle(h);
  // However many raises are still counted, only the first called timeBeginPeriod, so one call
  // balances them.
  if (raised_ > 0) timeEndPeriod(1);
  CloseHandle(wake_);
  if (pause_ != nullptr) CloseHandle(pause_);
}

HANDLE Timing::NewTimer() const {
  return CreateWaitableTimerExW(nullptr, nullptr, highResolution_ ? kHighResolution : 0, TIMER_ALL_ACCESS);
}

void Timing::Raise() {
  if (raised_++ == 0) timeBeginPeriod(1);
}

void Timing::Lower() {
  if (raised_ > 0 && --raised_ == 0) timeEndPeriod(1);
}

void Timing::Pause(int ms) {
  if (ms <= 0) return;
  LARGE_INTEGER due = DueIn(ms);
  // An ordinary timer expires on the system's clock tick, by default some 15 ms apart.
  if (!highResolution_) Raise();
  if (pause_ != nullptr && SetWaitableTimer(pause_, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(pause_, INFINITE);
  } else {
    ::Sleep(DWORD(ms));
  }
  if (!highResolution_) Lower();
}

bool Timing::SetTimer(Entry& e, LONGLONG dueIn100ns, LONG periodMs, bool rearm) {
  const bool periods = refusal_ == Refusal::Periods || refusal_ == Refusal::Rearms;
  if (refusal_ == Refusal::Everything || (periods && periodMs > 0 && e.arming == Arming::Periodic) ||
      (refusal_ == Refusal::Rearms && rearm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  LARGE_INTEGER due;
  due.QuadPart = dueIn100ns;
  return SetWaitableTimer(e.timer, &due, periodMs, nullptr, nullptr, FALSE) != 0;
}

// Tries the entry's present way of arming and, when refused, the next. e.arming keeps the outcome,
// so a later Start doesn't retry what failed. Called with lock_ held.
bool Timing::Arm(Entry& e, int periodMs) {
  const LONGLONG dueIn = DueIn(periodMs).QuadPart;
  if (e.arming == Arming::Periodic) {
    if (SetTimer(e, dueIn, LONG(periodMs))) return true;
    // A period refused: this timer falls back, for good.
    e.arming = fallback_;
  }
  if (e.arming == Arming::OneShot) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // At 10,000,000 ticks a second, 16 ms is 160,000 ticks. At least 1, because RearmOneShot
    // divides by it.
    e.periodTicks = std::max<LONGLONG>(ticksPerSecond_ * periodMs / 1000, 1);
    e.nextDue = now.QuadPart + e.periodTicks;
    if (SetTimer(e, dueIn, 0)) return true;
    e.arming = Arming::OrdinaryPeriodic;
  }
  if (e.highResolution) {
    HANDLE ordinary = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (ordinary == nullptr) return false;
    // The watching thread may be waiting on the old handle: it is closed last.
    retired_.push_back(e.timer);
    e.timer = ordinary;
    e.highResolution = false;
    // The watcher must rebuild its list, or it would go on waiting on the retired handle and miss
    // this timer's ticks.
    SetEvent(wake_);
  }
  return SetTimer(e, dueIn, LONG(periodMs));
}

bool Timing::RearmOneShot(Entry& e) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  e.nextDue += e.periodTicks;
  // Periods missed while the thread was held up are skipped, as WM_TIMER skips them.
  if (e.nextDue <= now.QuadPart) e.nextDue += ((now.QuadPart - e.nextDue) / e.periodTicks + 1) * e.periodTicks;
  const LONGLONG in100ns = (e.nextDue - now.QuadPart) * 10000000 / ticksPerSecond_;
  return SetTimer(e, -std::max<LONGLONG>(in100ns, 1), 0, true);
}

int Timing::Add(::HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(lock_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.used) continue;
    e.used = true;
    e.hwnd = hwnd;
    e.id = id;
    ++e.generation;  // a tick of the last user still in a queue is not this one's
    return int(i);
  }
  if (entries_.size() >= std::size_t(kMaxTimers)) return -1;
  auto e = std::make_unique<Entry>();
  e->timer = NewTimer();
  e->highResolution = highResolution_;
  e->hwnd = hwnd;
  e->id = id;
  entries_.push_back(std::move(e));
  SetEvent(wake_);
  return int(entries_.size()) - 1;
}

bool Timing::Start(int timer, int intervalMs) {
  if (timer < 0) return false;
  std::lock_guard<std::mutex> guard(lock_);
  Entry& e = *entries_.at(std::size_t(timer));
  if (e.running) return true;
  if (e.timer == nullptr) return false;
  ++e.generation;
  e.pending = 0;
  e.failed = false;
  if (!Arm(e, std::max(intervalMs, 1))) return false;
  e.running = true;
  e.raised = !e.highResolution;
  if (e.raised) Raise();
  return true;
}

void Timing::Stop(int timer) {
  if (timer < 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  Entry& e = *entries_.at(std::size_t(timer));
  if (!e.running) return;
  CancelWaitableTimer(e.timer);
  e.running = false;
  ++e.generation;
  if (e.raised) Lower();
  e.raised = false;
}

void Timing::Remove(int timer) {
  if (timer < 0) return;
  Stop(timer);
  std::lock_guard<std::mutex> guard(lock_);
  entries_.at(std::size_t(timer))->used = false;
}

Timing::Tick Timing::Take(int timer, LPARAM generation) {
  std::lock_guard<std::mutex> guard(lock_);
  if (timer < 0 || std::size_t(timer) >= entries_.size()) return Tick::Skip;
  Entry& e = *entries_[std::size_t(timer)];
  // The tick in the queue has arrived, whichever start it was of.
  std::uint32_t arrived = std::uint32_t(generation);
  e.pending.compare_exchange_strong(arrived, 0);
  if (!e.running) return Tick::Skip;
  if (e.failed) return Tick::Failed;
  return std::uint32_t(generation) == e.generation ? Tick::Run : Tick::Skip;
}

int Timing::Running() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->running; }));
}

int Timing::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Includes removed entries kept for reuse.
  return int(entries_.size());
}

void Timing::SetRefusal(Refusal refusal) {
  std::lock_guard<std::mutex> guard(lock_);
  refusal_ = refusal;
}

void Timing::SetFallback(Arming fallback) {
  std::lock_guard<std::mutex> guard(lock_);
  fallback_ = fallback;
}

Timing::Arming Timing::ArmingOf(int timer) const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.at(std::size_t(timer))->arming;
}

void Timing::Watch() {
  std::vector<HANDLE> handles;
  std::vector<Entry*> watched;
  while (!stop_) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      handles.assign(1, wake_);
      watched.assign(1, nullptr);
      for (auto& e : entries_)
        if (e->timer != nullptr && handles.size() < MAXIMUM_WAIT_OBJECTS) {
          handles.push_back(e->timer);
          watched.push_back(e.get());
        }
    }
    const DWORD r = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, INFINITE);
    if (r < WAIT_OBJECT_0 + 1 || r >= WAIT_OBJECT_0 + handles.size()) continue;
    // Entries are never removed, so e lives as long as this thread; Add may
    // hand it to a new timer meanwhile, so what the tick needs is read under
    // the lock.
    Entry& e = *watched[r - WAIT_OBJECT_0];
    ::HWND hwnd = nullptr;
    UINT_PTR id = 0;
    std::uint32_t generation = 0;
    bool failed = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      hwnd = e.hwnd;
      id = e.id;
      generation = e.generation;
      if (e.running && e.arming == Arming::OneShot && !e.failed && !RearmOneShot(e)) e.failed = true;
      failed = e.running && e.failed;
    }
    std::uint32_t none = 0;
    if (!e.pending.compare_exchange_strong(none, generation)) continue;
    // The tick of a timer that will not fire again carries its failure: it
    // is posted until it is in the queue (a full queue refuses it) or the
    // window has gone, and the timer with it.
    while (!PostMessageW(hwnd, msg_, WPARAM(id), LPARAM(generation))) {
      if (!failed || stop_ || !IsWindow(hwnd)) {
        e.pending = 0;
        break;
      }
      ::Sleep(kRepostMs);
    }
  }
}

}  // namespace plat::win32
