// The Win32 platform's clock: pauses and form timers on waitable timers, at
// most one tick of a timer waiting, nothing left running at rest.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using plat::win32::Timing;
using plat::win32::Win32Platform;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Win32Timing : public testing::Test {
 protected:
  std::unique_ptr<plat::Form> Stage() { return p.CreateForm({.name = "FrmBase", .caption = "Form1"}); }
  Win32Platform p;
};

struct PauseCase {
  const char* name;
  int ms;
  int times;
};

class Pauses : public Win32Timing, public testing::WithParamInterface<PauseCase> {};

// The game's pauses: the confetti's 40 ms, the hop's and the flight's 100 ms.
// How close they keep to their time is the benchmark's business
// (docs/benchmarks.md); here, that none ends early.
TEST_P(Pauses, NeverEndEarly) {
  std::vector<double> took;
  for (int i = 0; i < GetParam().times; ++i) {
    const auto start = Clock::now();
    p.Sleep(GetParam().ms);
    took.push_back(Ms(Clock::now() - start));
  }
  std::sort(took.begin(), took.end());
  const double median = took[took.size() / 2];
  RecordProperty("median_ms", std::to_string(median));
  RecordProperty("waitable_timers", p.Timers().HighResolution() ? "high-resolution" : "ordinary, resolution raised");
  EXPECT_GE(took.front(), GetParam().ms - 0.5) << "a pause ended early";
}

std::string PauseName(const testing::TestParamInfo<PauseCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Game, Pauses, testing::Values(PauseCase{"Confetti40", 40, 15}, PauseCase{"Hop100", 100, 7}),
                         PauseName);

// WM_TIMER is never queued twice for one timer; nor is a tick here, however
// long the thread is busy.
TEST_F(Win32Timing, ATimerBlockedForSeveralPeriodsTicksOnceWhenMessagesRunAgain) {
  auto form = Stage();
  plat::Timer* timer = form->AddTimer("Timer1", 200);
  int ticks = 0;
  timer->Tick = [&] { ++ticks; };
  timer->SetEnabled(true);
  ::Sleep(750);  // three periods and more without a pump
  p.DoEvents();
  EXPECT_EQ(ticks, 1);
  timer->SetEnabled(false);
}

// A tick that fell due before the timer was stopped does not run after it
// is started again: the restart's first tick comes a whole period later.
TEST_F(Win32Timing, ATickOfAStoppedTimerDoesNotRunAfterARestart) {
  auto form = Stage();
  plat::Timer* timer = form->AddTimer("Timer2", 200);
  int ticks = 0;
  timer->Tick = [&] { ++ticks; };
  timer->SetEnabled(true);
  ::Sleep(300);  // one tick waiting in the queue
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  p.DoEvents();
  EXPECT_EQ(ticks, 0);
  const auto end = Clock::now() + 150ms;
  while (Clock::now() < end) p.WaitEvents(10);
  EXPECT_EQ(ticks, 0) << "ticked before a period had passed";
  timer->SetEnabled(false);
}

TEST_F(Win32Timing, NothingRunsAtRestAndAnUnloadedFormsTimerStops) {
  auto form = Stage();
  plat::Timer* a = form->AddTimer("Timer2", 200);
  plat::Timer* b = form->AddTimer("Timer1", 200);
  EXPECT_EQ(p.Timers().Running(), 0);
  a->SetEnabled(true);
  b->SetEnabled(true);
  EXPECT_EQ(p.Timers().Running(), 2);
  a->SetEnabled(false);
  EXPECT_EQ(p.Timers().Running(), 1);
  form->Unload();
  EXPECT_EQ(p.Timers().Running(), 0);
}

// The version box and the confetti windows come and go; a timer of a form
// that went leaves its waitable timer to the next one.
TEST_F(Win32Timing, TimersOfFormsThatWentAreReused) {
  for (int i = 0; i < 100; ++i) {
    auto form = Stage();
    form->AddTimer("Timer1", 200)->SetEnabled(true);
  }
  EXPECT_EQ(p.Timers().Running(), 0);
  EXPECT_EQ(p.Timers().Count(), 1);
  // And the one left works.
  auto form = Stage();
  plat::Timer* timer = form->AddTimer("Timer1", 20);
  int ticks = 0;
  timer->Tick = [&] { ++ticks; };
  timer->SetEnabled(true);
  const auto end = Clock::now() + 2s;
  while (ticks == 0 && Clock::now() < end) p.WaitEvents(10);
  EXPECT_GT(ticks, 0);
}

// The watcher waits on every timer in one call, which takes at most
// MAXIMUM_WAIT_OBJECTS handles, its own wake event among them: every timer up
// to that limit ticks, and the next one is refused rather than never waited on.
TEST_F(Win32Timing, EveryTimerUpToTheLimitTicksAndOneMoreIsRefused) {
  ASSERT_EQ(Timing::kMaxTimers, MAXIMUM_WAIT_OBJECTS - 1);
  auto form = Stage();
  std::vector<int> ticks(std::size_t(Timing::kMaxTimers), 0);
  std::vector<plat::Timer*> timers;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    plat::Timer* timer = form->AddTimer("Timer1", 20);
    timer->Tick = [&ticks, i] { ++ticks[i]; };
    timer->SetEnabled(true);
    timers.push_back(timer);
  }
  EXPECT_EQ(p.Timers().Running(), Timing::kMaxTimers);
  const auto end = Clock::now() + 5s;
  const auto allTicked = [&] { return std::all_of(ticks.begin(), ticks.end(), [](int n) { return n > 0; }); };
  while (!allTicked() && Clock::now() < end) p.WaitEvents(20);
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_GT(ticks[i], 0) << "timer " << i + 1 << " never ticked";
  for (plat::Timer* timer : timers) timer->SetEnabled(false);
  const int past = p.Timers().Add(reinterpret_cast<::HWND>(form->hwnd()), 1000);
  EXPECT_EQ(past, -1) << "a timer past the limit was made";
  EXPECT_FALSE(p.Timers().Start(past, 20)) << "a timer past the limit started";
}

struct ArmingCase {
  const char* name;
  Timing::Refusal refusal;
  Timing::Arming fallback;
  Timing::Arming armed;  // how the started timer must be armed
};

class Arming : public Win32Timing, public testing::WithParamInterface<ArmingCase> {};

// Some systems make a high-resolution timer but refuse to arm it with a
// period. The timer falls back as it is started and then ticks at its
// period all the same: never sooner than a period after each due time.
TEST_P(Arming, AStartedTimerTicksAtItsPeriodHoweverItIsArmed) {
  constexpr int kPeriodMs = 20;
  constexpr std::size_t kTicks = 6;
  p.Timers().SetRefusal(GetParam().refusal);
  p.Timers().SetFallback(GetParam().fallback);
  auto form = Stage();
  plat::Timer* timer = form->AddTimer("Timer1", kPeriodMs);
  std::vector<Clock::time_point> ticks;
  timer->Tick = [&] { ticks.push_back(Clock::now()); };
  const auto started = Clock::now();
  timer->SetEnabled(true);
  EXPECT_EQ(p.Timers().Running(), 1);
  EXPECT_EQ(p.Timers().ArmingOf(0), GetParam().armed);
  const auto end = Clock::now() + 5s;
  while (ticks.size() < kTicks && Clock::now() < end) p.WaitEvents(50);
  timer->SetEnabled(false);
  ASSERT_EQ(ticks.size(), kTicks) << "the started timer did not tick";
  EXPECT_GE(Ms(ticks.back() - started), double(kTicks * kPeriodMs) - 1.0) << "ticks came faster than the period";
  EXPECT_EQ(p.Timers().Running(), 0);
  // Started again, it is armed the way it fell back to.
  ticks.clear();
  timer->SetEnabled(true);
  EXPECT_EQ(p.Timers().ArmingOf(0), GetParam().armed);
  const auto again = Clock::now() + 5s;
  while (ticks.empty() && Clock::now() < again) p.WaitEvents(50);
  EXPECT_FALSE(ticks.empty()) << "no tick after a restart";
}

std::string ArmingName(const testing::TestParamInfo<ArmingCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Refusals, Arming,
                         testing::Values(ArmingCase{"PeriodAccepted", Timing::Refusal::None, Timing::Arming::OneShot,
                                                    Timing::Arming::Periodic},
                                         ArmingCase{"PeriodRefusedOneShot", Timing::Refusal::Periods,
                                                    Timing::Arming::OneShot, Timing::Arming::OneShot},
                                         ArmingCase{"PeriodRefusedOrdinary", Timing::Refusal::Periods,
                                                    Timing::Arming::OrdinaryPeriodic,
                                                    Timing::Arming::OrdinaryPeriodic}),
                         ArmingName);

}  // namespace
