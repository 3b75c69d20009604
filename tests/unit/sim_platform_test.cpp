// The simulated desktop that every other unit test stands on: its clock,
// pump, timers, input rules and records.
#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::SimPlatform;

// Builds a spec with just a name and a size in twips; the other fields keep their defaults. At the
// default 15 twips per pixel, 1500 makes a window 100 pixels wide.
plat::FormSpec Spec(const std::string& name, double w = 1500, double h = 1500) {
  plat::FormSpec s;
  s.name = name;
  s.width = w;
  s.height = h;
  return s;
}

// --- clock and pump -------------------------------------------------------

TEST(SimClock, SleepAdvancesTheClockAndDeliversNothing) {
  SimPlatform p;
  int ran = 0;
  p.At(10, [&] { ++ran; });
  // The clock passes the event due at 10, but Sleep does not pump, so the event waits for the
  // DoEvents below and runs late, at 50.
  p.Sleep(50);
  EXPECT_EQ(p.Now(), 50);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(p.SleepCalls(), 1);
  EXPECT_EQ(p.SleptMs(), 50);
  p.DoEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(p.Now(), 50);  // pumping does not move the clock
}

// Events are added out of order on purpose. Delivery sorts by due time and keeps the order of
// scheduling for equal times, so 10a precedes 10b. The limit is inclusive: with the clock at 30
// the event due at 30 runs, and the one due at 31 waits for another millisecond and another pump.
TEST(SimClock, DoEventsDeliversOnlyDueEventsInTimeOrder) {
  SimPlatform p;
  std::vector<std::string> order;
  p.At(30, [&] { order.push_back("30"); });
  p.At(10, [&] { order.push_back("10a"); });
  p.At(20, [&] { order.push_back("20"); });
  p.At(10, [&] { order.push_back("10b"); });
  p.At(31, [&] { order.push_back("31"); });
  p.Sleep(30);
  p.DoEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"10a", "10b", "20", "30"}));
  p.Sleep(1);
  p.DoEvents();
  EXPECT_EQ(order.back(), "31");
}

// Each handler notes Now(), which shows that the clock stands at the event's own due time while it
// runs, not already at the end of the run. The event at 101 lies one past the end and needs the
// extra RunFor(1).
TEST(SimClock, RunUntilMovesTheClockToEachEventThenToTheEnd) {
  SimPlatform p;
  std::vector<std::int64_t> seen;
  for (std::int64_t t : {40, 5, 25}) p.At(t, [&] { seen.push_back(p.Now()); });
  p.At(101, [&] { seen.push_back(-1); });
  p.RunUntil(100);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 25, 40}));
  EXPECT_EQ(p.Now(), 100);
  p.RunFor(1);
  EXPECT_EQ(seen.back(), -1);
}

// The second event does not exist when the pump starts. It still runs before DoEvents returns, so
// the pump must look at the queue again after each handler instead of working through a list taken
// at the start.
TEST(SimClock, EventsScheduledByAHandlerForNowRunInTheSamePump) {
  SimPlatform p;
  std::vector<int> order;
  p.At(0, [&] {
    order.push_back(1);
    p.At(p.Now(), [&] { order.push_back(2); });
  });
  p.DoEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The outer DoEvents raises the depth to 1 and the handler's own call raises it to 2, which is
// what the inner event reads. Both calls count in PumpCalls, and the depth is back at 0 once they
// return.
TEST(SimClock, HandlersMayPumpAgainAndTheDepthIsTracked) {
  SimPlatform p;
  std::vector<std::string> order;
  int depthInside = -1;
  p.At(0, [&] {
    order.push_back("outer");
    // Without this pause the event due at 10 would not be due yet, and the nested pump would have
    // nothing to deliver.
    p.Sleep(10);
    p.DoEvents();  // delivers the event due at 10 inside this one
    order.push_back("outer done");
  });
  p.At(10, [&] {
    depthInside = p.PumpDepth();
    order.push_back("inner");
  });
  p.DoEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "outer done"}));
  EXPECT_EQ(depthInside, 2);
  EXPECT_EQ(p.MaxPumpDepth(), 2);
  EXPECT_EQ(p.PumpDepth(), 0);
  EXPECT_EQ(p.PumpCalls(), 2);
}

// Traces the clock through three waits. The first stops at the event at 30, the second finds
// nothing and ends at 130, and the third ends at 230 because the event at 500 lies beyond its
// reach. Waits are counted apart from sleeps, hence no sleep calls.
TEST(SimClock, WaitEventsJumpsToTheNextEventButNoFurther) {
  SimPlatform p;
  int ran = 0;
  p.At(30, [&] { ++ran; });
  p.WaitEvents(100);
  EXPECT_EQ(p.Now(), 30);
  EXPECT_EQ(ran, 1);
  p.WaitEvents(100);  // nothing pending: the whole wait passes
  EXPECT_EQ(p.Now(), 130);
  p.At(500, [&] { ++ran; });
  p.WaitEvents(100);
  EXPECT_EQ(p.Now(), 230);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(p.WaitCalls(), 3);
  EXPECT_EQ(p.SleepCalls(), 0);
}

// The first handler pumps again, so End runs two pumps deep and its exception has to unwind both.
// The depth must come back to 0 on that path too. After the end, RunUntil and DoEvents return
// quietly and drop what was still queued, so neither counter event runs.
TEST(SimClock, EndStopsEverythingAndUnwindsThePumps) {
  SimPlatform p;
  int after = 0;
  p.At(0, [&] { p.DoEvents(); });
  p.At(0, [&] { p.End(0); });
  p.At(0, [&] { ++after; });
  p.At(5, [&] { ++after; });
  EXPECT_THROW(p.RunUntil(10), sim::ProgramEnded);
  EXPECT_TRUE(p.Ended());
  EXPECT_EQ(p.PumpDepth(), 0);
  p.RunUntil(20);
  p.DoEvents();
  EXPECT_EQ(after, 0);
}

// The handler never finishes by itself: RunUntil(10) starts it at 0, and each wait then moves the
// clock 100 ms further, well past 10. The exception at 60,000 is what breaks the loop. From then
// on even a Sleep of 1 ms throws, as the limit is already reached.
TEST(SimClock, AWaitForInputNobodySendsEndsAtTheTimeLimit) {
  SimPlatform p;
  p.SetTimeLimit(60'000);
  bool done = false;
  p.At(0, [&] {
    while (!done) p.WaitEvents(100);
  });
  EXPECT_THROW(p.RunUntil(10), sim::TimeLimitReached);
  EXPECT_EQ(p.Now(), 60'000);
  EXPECT_EQ(p.PumpDepth(), 0);
  EXPECT_THROW(p.Sleep(1), sim::TimeLimitReached);
}

// --- timers ---------------------------------------------------------------

class SimTimers : public ::testing::Test {
 protected:
  // The initialisers depend on the order of the members below: the form is created by p, and the
  // timer by the form. Destruction runs the other way, so the form goes before its platform.
  SimTimers() : form(p.CreateForm(Spec("FrmT"))), timer(form->AddTimer("Timer1", 100)) {
    timer->Tick = [this] { ticks.push_back(p.Now()); };
  }
  SimPlatform p;
  std::unique_ptr<plat::Form> form;
  // Owned by the form. It stays valid after Unload, but dangles once the form is destroyed.
  plat::Timer* timer;
  std::vector<std::int64_t> ticks;
};

// The first tick comes a whole interval after enabling, so 500 gives 600, 700 and 800; the next,
// at 900, lies past the end of the run.
TEST_F(SimTimers, TimerStartsDisabledAndTicksEveryIntervalOnceEnabled) {
  p.RunUntil(500);
  EXPECT_TRUE(ticks.empty());
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);  // at 500
  EXPECT_EQ(p.EnabledTimers(), std::vector<std::string>{"FrmT.Timer1"});
  p.RunUntil(850);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{600, 700, 800}));
}

// Three periods pass without a pump, yet one tick is delivered, at 350. Since it came late, the
// next period counts from its delivery: 450 and not 400.
TEST_F(SimTimers, ALateTickRestartsThePeriodAndMissedTicksMerge) {
  timer->SetEnabled(true);
  p.Sleep(350);  // busy through the ticks due at 100, 200 and 300
  p.DoEvents();
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{350}));
  p.RunUntil(700);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{350, 450, 550, 650}));
}

TEST_F(SimTimers, AnOnTimeTickKeepsTheGridEvenWhenTheHandlerIsSlow) {
  // The slow handler moves the clock to 130 after the first tick. If the period were counted from
  // the handler's end, the second tick would come at 230 instead of 200.
  timer->Tick = [this] {
    ticks.push_back(p.Now());
    p.Sleep(30);
  };
  timer->SetEnabled(true);
  p.RunUntil(350);
  // Delivered at 100, then 200 (due at 200, the clock stood at 130), ...
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 200, 300}));
}

// Disabling at 150 drops the tick that was due at 200. Enabling again at 400 starts a full new
// interval, so the next tick comes at 500 and nothing is made up for the time between.
TEST_F(SimTimers, DisablingClearsAPendingTickAndReenablingRestartsThePeriod) {
  timer->SetEnabled(true);
  p.RunUntil(150);
  timer->SetEnabled(false);
  p.RunUntil(400);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
  EXPECT_TRUE(p.EnabledTimers().empty());
  timer->SetEnabled(true);  // at 400
  p.RunUntil(650);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 500, 600}));
}

// A restart at 50 would put the first tick at 150, after the run has ended. The tick at 100
// therefore shows that the second call changed nothing.
TEST_F(SimTimers, EnablingAnEnabledTimerDoesNotRestartIt) {
  timer->SetEnabled(true);
  p.RunUntil(50);
  timer->SetEnabled(true);
  p.RunUntil(120);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
}

// The tick due at 200 is already scheduled when the handler for 100 runs, so disabling from inside
// the handler has to cancel a pending tick, not merely refrain from planning another.
TEST_F(SimTimers, AHandlerMayStopItsOwnTimer) {
  timer->Tick = [this] {
    ticks.push_back(p.Now());
    timer->SetEnabled(false);
  };
  timer->SetEnabled(true);
  p.RunUntil(1000);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
}

// Unload closes the window but leaves the Form object and its timer alive, which is why the timer
// can still be asked for its state afterwards. It reads as disabled and cannot be switched on
// again.
TEST_F(SimTimers, UnloadingTheFormKillsItsTimers) {
  timer->SetEnabled(true);
  p.RunUntil(150);
  form->Unload();
  p.RunUntil(1000);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);  // ignored on an unloaded form
  p.RunUntil(2000);
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_TRUE(p.EnabledTimers().empty());
}

// A tick for 100 is queued when the form goes. The timer pointer dangles after the reset, so the
// check reads the list of ticks and leaves the timer alone.
TEST_F(SimTimers, DestroyingTheFormDropsItsPendingTick) {
  timer->SetEnabled(true);
  form.reset();
  p.RunUntil(1000);  // must not touch the destroyed timer
  EXPECT_TRUE(ticks.empty());
}

TEST_F(SimTimers, TheSameTimerCanTickAgainInsideANestedPump) {
  int depth = 0, maxDepth = 0;
  timer->Tick = [&] {
    ticks.push_back(p.Now());
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // Just the first tick sleeps and pumps. The size is tested after the push, so the nested tick
    // sees 2 and does not nest further.
    if (ticks.size() == 1) {
      p.Sleep(150);
      p.DoEvents();
    }
    --depth;
  };
  timer->SetEnabled(true);
  p.RunUntil(260);
  // The first tick (100) schedules 200 before its handler runs; the handler
  // pumps at 250 and that tick, late, runs nested and schedules 350.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 250}));
  EXPECT_EQ(maxDepth, 2);
}

// Enabling is accepted, but an interval of zero means no ticks at all, not a tick at every
// instant.
TEST_F(SimTimers, IntervalZeroNeverTicks) {
  plat::Timer* idle = form->AddTimer("Timer2", 0);
  int n = 0;
  idle->Tick = [&] { ++n; };
  idle->SetEnabled(true);
  p.RunUntil(1000);
  EXPECT_EQ(n, 0);
}

// An unknown form gives null just as an unknown timer does, so a caller cannot tell from the
// result which of the names was wrong.
TEST_F(SimTimers, FindTimerReportsTheStateOfANamedTimer) {
  ASSERT_EQ(p.FindTimer("FrmT", "Timer1"), timer);
  EXPECT_EQ(p.FindTimer("FrmT", "Timer1")->Interval(), 100);
  EXPECT_EQ(p.FindTimer("FrmT", "Nope"), nullptr);
  EXPECT_EQ(p.FindTimer("Nope", "Timer1"), nullptr);
}

// --- clicks and keys ------------------------------------------------------

// Two shown forms, FrmA and FrmB (20 × 20 pixels), that log their clicks.
struct TwoForms {
  // 300 twips are 20 pixels at the default 15 twips per pixel. Each log entry is the form's letter
  // followed by the button number, so a right click on FrmA reads A2. The handlers capture this,
  // so the object has to stay where it was built.
  TwoForms() : form(p.CreateForm(Spec("FrmA", 300, 300))), other(p.CreateForm(Spec("FrmB", 300, 300))) {
    form->MouseDown = [this](int b) { clicks.push_back("A" + std::to_string(b)); };
    other->MouseDown = [this](int b) { clicks.push_back("B" + std::to_string(b)); };
    form->Show();
    other->Show();
  }
  SimPlatform p;
  std::unique_ptr<plat::Form> form, other;
  std::vector<std::string> clicks;
};

// The forms live in a plain struct beside the test class so that a test can also build further
// independent desktops, as the table of undelivered clicks does.
class SimInput : public ::testing::Test, public TwoForms {};

TEST_F(SimInput, ClickOnAShownFormIsDelivered) {
  p.ClickForm(10, "FrmA", plat::vbRightButton, 3, 4);
  p.RunUntil(10);
  EXPECT_EQ(clicks, std::vector<std::string>{"A2"});
}

TEST_F(SimInput, ClicksTheWindowCannotReceiveAreNotDelivered) {
  struct Case {
    const char* why;
    std::function<void(TwoForms&)> setup;
    int x, y;
  };
  // Each row changes one condition of a click that would otherwise arrive. Where the position
  // decides, it is the nearest miss: column 20 is the first past a window 20 pixels wide, and x =
  // 4 is one left of a region starting at 5. The position -1, -1 stands for a click given without
  // one.
  const Case cases[] = {
      {"hidden", [](TwoForms& s) { s.form->Hide(); }, 1, 1},
      {"unloaded", [](TwoForms& s) { s.form->Unload(); }, 1, 1},
      {"destroyed", [](TwoForms& s) { s.form.reset(); }, 1, 1},
      {"outside the window", [](TwoForms&) {}, 20, 1},
      {"outside the region",
       [](TwoForms& s) { s.p.SetWindowRgn(s.form->hwnd(), s.p.CreateRectRgn(5, 5, 10, 10), true); }, 4, 7},
      {"empty region, no position",
       [](TwoForms& s) { s.p.SetWindowRgn(s.form->hwnd(), s.p.CreateRectRgn(0, 0, 0, 0), true); }, -1, -1},
      {"another form is modal", [](TwoForms& s) { s.other->ShowModal(); }, 1, 1},
  };
  for (const Case& c : cases) {
    // A new desktop for each row, since hiding, destroying or opening a modal form would otherwise
    // carry over into the rows after it.
    TwoForms fresh;
    c.setup(fresh);
    fresh.p.ClickForm(10, "FrmA", plat::vbLeftButton, c.x, c.y);
    fresh.p.RunUntil(20);
    EXPECT_TRUE(fresh.clicks.empty()) << c.why;
  }
}

TEST_F(SimInput, ClickInsideTheRegionIsDelivered) {
  // The region covers columns and rows 5 to 9, its right and bottom edges being exclusive. The
  // click at (9, 5) thus hits its last column and first row.
  ASSERT_NE(p.SetWindowRgn(form->hwnd(), p.CreateRectRgn(5, 5, 10, 10), true), 0);
  p.ClickForm(1, "FrmA", plat::vbLeftButton, 9, 5);
  p.ClickForm(2, "FrmA", plat::vbLeftButton);  // lands on the region's first pixel
  p.RunUntil(5);
  EXPECT_EQ(clicks, (std::vector<std::string>{"A1", "A1"}));
}

// PopupMenu returns at once and leaves the menu open. The click at 1 is used up by closing it and
// never reaches the form; the same click at 2 finds no menu and is logged.
TEST_F(SimInput, ClickWhileAPopupMenuIsOpenOnlyClosesTheMenu) {
  p.PopupMenu({plat::MenuItem{"m1", "One", {}, [] {}}});
  p.ClickForm(1, "FrmA", plat::vbLeftButton, 1, 1);
  p.ClickForm(2, "FrmA", plat::vbLeftButton, 1, 1);
  p.RunUntil(1);
  EXPECT_FALSE(p.MenuOpen());
  EXPECT_TRUE(clicks.empty());
  p.RunUntil(2);
  EXPECT_EQ(clicks, std::vector<std::string>{"A1"});
}

TEST_F(SimInput, LabelClicksFollowTheFormsRulesAndTheLabelsVisibility) {
  plat::LabelSpec ls;
  ls.name = "Label1";
  ls.left = 30;
  ls.top = 30;
  ls.width = 60;
  // The centre is 30 + 60 / 2 = 60 twips from each edge, and 60 / 15 = 4. A label click is aimed
  // at that pixel, so the region set later, which starts at 10, cuts it off.
  ls.height = 60;  // centre at pixel (4, 4)
  plat::Label* label = form->AddLabel(ls);
  label->MouseDown = [&](int b) { clicks.push_back("L" + std::to_string(b)); };
  p.ClickLabel(1, "FrmA", "Label1", plat::vbLeftButton);
  p.At(2, [&] { label->SetVisible(false); });
  p.ClickLabel(3, "FrmA", "Label1", plat::vbLeftButton);
  p.At(4, [&] {
    // Shown again first, so that the region alone accounts for the click lost at 5.
    label->SetVisible(true);
    p.SetWindowRgn(form->hwnd(), p.CreateRectRgn(10, 10, 20, 20), true);
  });
  p.ClickLabel(5, "FrmA", "Label1", plat::vbLeftButton);  // cut away by the region
  p.ClickLabel(6, "FrmA", "Nope", plat::vbLeftButton);
  p.RunUntil(10);
  EXPECT_EQ(clicks, std::vector<std::string>{"L1"});
}

// Enter, the close box and modality are the platforms' contract
// (tests/contract); pressing a button by name is the simulation's own.
TEST_F(SimInput, ButtonsArePressedByNameAndNotThroughAModalForm) {
  std::vector<std::string> pressed;
  plat::CommandButton* ok = form->AddButton(plat::ButtonSpec{"Command1", "OK", 0, 0, 100, 100, true});
  plat::CommandButton* no = form->AddButton(plat::ButtonSpec{"Command2", "No", 0, 0, 100, 100, false});
  ok->Click = [&] { pressed.push_back("ok"); };
  no->Click = [&] { pressed.push_back("no"); };
  p.PressButton(1, "FrmA", "Command2");
  p.PressButton(2, "FrmA", "Nope");
  // Scheduled for 3 instead of called here, so the press at 1 still gets through. The one at 4 and
  // the Enter at 5 then meet the modal form, while the unknown button at 2 is ignored.
  p.At(3, [&] { other->ShowModal(); });
  p.PressButton(4, "FrmA", "Command1");  // blocked by the modal form
  p.PressEnter(5, "FrmA");
  p.RunUntil(10);
  EXPECT_EQ(pressed, (std::vector<std::string>{"no"}));
}

// The handler destroys the form that owns it, so delivery must not use the form or its callback
// after the call returns. State still answers, because the simulation keeps a window's last state
// after its form is gone.
TEST_F(SimInput, HandlerMayDestroyItsOwnForm) {
  form->MouseDown = [this](int) { form.reset(); };
  p.ClickForm(1, "FrmA", plat::vbLeftButton, 1, 1);
  p.RunUntil(2);
  EXPECT_EQ(form, nullptr);
  EXPECT_FALSE(p.State("FrmA")->loaded);
}

// --- popup menu, message box, cursor ----------------------------------------

TEST(SimMenu, PopupRecordsThePointerAndAChosenItemRunsFromTheEvent) {
  SimPlatform p;
  std::vector<std::string> ran;
  p.CursorAt(0, {100, 200});
  p.CursorAt(50, {300, 400});
  std::vector<plat::MenuItem> items = {
      {"mNow", "Now", {{"mA", "A", {}, [&] { ran.push_back("A@" + std::to_string(p.Now())); }}}, nullptr},
      {"sep", "-", {}, nullptr},
      {"mend", "End", {}, [&] { ran.push_back("end"); }},
  };
  // Both cursor positions fall due during this pause without a pump. The popup still reports the
  // later one: the scripted cursor follows the clock, unlike events, which wait to be pumped.
  p.Sleep(60);
  p.PopupMenu(items);
  ASSERT_EQ(p.Popups().size(), 1u);
  EXPECT_EQ(p.Popups()[0].at, (plat::POINT{300, 400}));
  EXPECT_EQ(p.Popups()[0].timeMs, 60);
  EXPECT_EQ(p.Popups()[0].items.size(), 3u);
  EXPECT_TRUE(p.MenuOpen());
  EXPECT_TRUE(ran.empty());  // non-blocking

  p.ChooseMenu(70, "nothing");  // no such item: the menu stays open
  // Had this entry closed the menu, the choice at 80 would find nothing to run. The recorded time,
  // A@80, also shows that the action runs when the choice is delivered.
  p.ChooseMenu(71, "mNow");     // a submenu's own entry is not a command
  p.ChooseMenu(80, "mA");       // found in the submenu
  p.ChooseMenu(90, "mend");     // the menu is closed by then
  p.RunUntil(100);
  EXPECT_EQ(ran, std::vector<std::string>{"A@80"});
  EXPECT_FALSE(p.MenuOpen());
}

// The menu is closed at 5, so the choice at 6 names an existing item but has no open menu to take
// it from.
TEST(SimMenu, DismissClosesTheMenuWithoutRunningAnything) {
  SimPlatform p;
  int ran = 0;
  p.PopupMenu({{"m", "M", {}, [&] { ++ran; }}});
  p.DismissMenu(5);
  p.ChooseMenu(6, "m");
  p.RunUntil(10);
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(p.MenuOpen());
}

// No pump or scripted answer is needed: the call stores text, title and time, then returns with
// the clock still at 7. A test reads the box from the record afterwards.
TEST(SimMenu, MsgBoxIsRecordedAndReturnsAtOnce) {
  SimPlatform p;
  p.Sleep(7);
  p.MsgBox("本文", "題");
  ASSERT_EQ(p.MessageBoxes().size(), 1u);
  EXPECT_EQ(p.MessageBoxes()[0].text, "本文");
  EXPECT_EQ(p.MessageBoxes()[0].title, "題");
  EXPECT_EQ(p.MessageBoxes()[0].timeMs, 7);
  EXPECT_EQ(p.Now(), 7);
}

TEST(SimCursor, CursorFollowsTheScriptAndCanFailToRead) {
  SimPlatform p;
  p.CursorAt(100, {5, 6});
  // Starts at a value the cursor does not have, so that reading (0, 0), the position before any
  // script applies, shows a real write.
  plat::POINT pt{-1, -1};
  ASSERT_TRUE(p.GetCursorPos(&pt));
  EXPECT_EQ(pt, (plat::POINT{0, 0}));
  p.Sleep(100);
  ASSERT_TRUE(p.GetCursorPos(&pt));
  EXPECT_EQ(pt, (plat::POINT{5, 6}));
  p.FailCursorReads(true);
  // Marker values again: a failed read must return false and leave the caller's point as it was.
  pt = {42, 43};
  EXPECT_FALSE(p.GetCursorPos(&pt));
  EXPECT_EQ(pt, (plat::POINT{42, 43}));
  EXPECT_FALSE(p.GetCursorPos(nullptr));
}

// --- random generator -----------------------------------------------------

TEST(SimRandom, ScriptedValuesComeFirstThenAFixedUniformSequence) {
  SimPlatform a, b;
  // Scripted values are used up first and do not advance the fixed sequence, so the 2000 draws
  // that follow in a equal the first 2000 in b. Randomize was called on a alone, so it neither
  // reseeds the sequence nor discards the script; it is merely counted.
  a.ScriptRandom({0.25, 0.999});
  a.Randomize();
  EXPECT_EQ(a.Rnd(), 0.25);
  EXPECT_EQ(a.Rnd(), 0.999);
  std::vector<double> sa, sb;
  for (int i = 0; i < 2000; ++i) sa.push_back(a.Rnd());
  for (int i = 0; i < 2000; ++i) sb.push_back(b.Rnd());
  EXPECT_EQ(sa, sb);  // the same run after run
  double sum = 0;
  for (double v : sa) {
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    sum += v;
  }
  // The mean of 2000 uniform draws has a standard deviation of about 0.0065, so 0.03 leaves wide
  // room while still catching a lopsided generator. The 2002 draws below include the two scripted
  // ones.
  EXPECT_NEAR(sum / double(sa.size()), 0.5, 0.03);
  EXPECT_EQ(a.RandomDraws(), 2002);
  EXPECT_EQ(a.RandomizeCalls(), 1);
}

// --- forms and records ------------------------------------------------------

TEST(SimForms, ScreenIsTheOneGiven) {
  // Without one: the default desktop the game tests stand on, 96 dpi with a
  // panel along the bottom.
  const plat::ScreenInfo s = SimPlatform().Screen();
  // A twip is 1/1440 inch, so 96 dpi gives 15 twips per pixel.
  EXPECT_EQ(s.twipsPerPixelX, 1440.0 / 96);
  EXPECT_EQ(s.twipsPerPixelY, 1440.0 / 96);
  EXPECT_EQ(s.workAreaPx.left, s.screenPx.left);
  EXPECT_EQ(s.workAreaPx.top, s.screenPx.top);
  EXPECT_EQ(s.workAreaPx.right, s.screenPx.right);
  EXPECT_LT(s.workAreaPx.bottom, s.screenPx.bottom);
  // Given one, every field is kept as it is.
  plat::ScreenInfo custom;
  // Negative coordinates, a work area inset on every side and different scales for the two axes
  // make a swapped, clamped or recomputed field show up.
  custom.screenPx = {-1280, 0, 0, 1024};
  custom.workAreaPx = {-1280, 40, -10, 1000};
  custom.twipsPerPixelX = 12;
  custom.twipsPerPixelY = 7.5;
  const plat::ScreenInfo c = SimPlatform(custom).Screen();
  EXPECT_EQ(c.screenPx, custom.screenPx);
  EXPECT_EQ(c.workAreaPx, custom.workAreaPx);
  EXPECT_EQ(c.twipsPerPixelX, 12);
  EXPECT_EQ(c.twipsPerPixelY, 7.5);
}

TEST(SimForms, ScriptedScreenChangeComesAtItsTimeThroughThePump) {
  SimPlatform d;
  const plat::RECT first = d.Screen().workAreaPx;
  plat::ScreenInfo wide = d.Screen();
  wide.screenPx = {-1920, 0, 0, 1080};
  wide.workAreaPx = {-1920, 0, 0, 1040};
  std::vector<std::pair<std::int64_t, plat::RECT>> heard;
  // The handler reads Screen() itself, so the new values must be in place before the call. It also
  // notes the time of delivery: the change due at 100 is heard at 150, when the pump finally runs.
  d.ScreenChanged = [&] { heard.emplace_back(d.Now(), d.Screen().workAreaPx); };
  d.ChangeScreen(100, wide);
  d.Sleep(150);  // a pause delivers nothing: the old screen still stands
  EXPECT_EQ(d.Screen().workAreaPx, first);
  EXPECT_TRUE(heard.empty());
  d.DoEvents();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, 150);
  EXPECT_EQ(heard[0].second, wide.workAreaPx);
  EXPECT_EQ(d.Screen().screenPx, wide.screenPx);
  // Each change of a burst is its own call, in order.
  d.ChangeScreen(200, SimPlatform().Screen());
  d.ChangeScreen(200, wide);
  d.RunUntil(300);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1].second, first);
  EXPECT_EQ(heard[2], (std::pair<std::int64_t, plat::RECT>{200, wide.workAreaPx}));
  EXPECT_EQ(d.ScreenChanges(), 3);
}

TEST(SimForms, EveryChangeIsRecordedWithTheFullStateAfterIt) {
  SimPlatform p;
  auto f = p.CreateForm(Spec("frmPlayer", 600, 900));
  plat::Label* l =
      f->AddLabel(plat::LabelSpec{"Label1", "design", 0, 0, 100, 100, {}, plat::Align::Left, false, 0, false});
  plat::PictureBox* box = f->AddPictureBox(plat::PictureBoxSpec{"Picture1", 0, 0, 50, 10, 0, false});
  // Separates the times: the creation is stamped 0, and the changes below are stamped 5.
  p.Sleep(5);
  f->Move(150, 300);
  f->SetWidth(750);
  f->Show();
  l->SetCaption("どすこい");
  l->SetVisible(false);
  box->SetWidth(20);
  f->SetBackColor(plat::RGB(1, 2, 3));
  ASSERT_NE(p.SetWindowRgn(f->hwnd(), p.CreateRectRgn(0, 0, 3, 3), true), 0);
  f->Hide();

  const std::vector<sim::Record> h = p.HistoryOf("frmPlayer");
  std::vector<std::string> what;
  for (const sim::Record& r : h) what.push_back(r.what);
  EXPECT_EQ(what, (std::vector<std::string>{"create", "move", "size", "show", "label:Label1", "labelvis:Label1",
                                            "picbox:Picture1", "back", "region", "hide"}));
  EXPECT_EQ(h[0].timeMs, 0);
  EXPECT_EQ(h[1].timeMs, 5);
  // Each record holds the whole window as it stood right after the change.
  const sim::WindowState& afterRegion = h[8].state;
  // Record 8 is the region change, the last before the hide. It still says visible although the
  // form is hidden by now, since a record is a copy of the state and not a view of it.
  EXPECT_EQ(afterRegion.left, 150);
  EXPECT_EQ(afterRegion.top, 300);
  EXPECT_EQ(afterRegion.width, 750);
  EXPECT_EQ(afterRegion.height, 900);
  EXPECT_TRUE(afterRegion.visible);
  EXPECT_EQ(afterRegion.labelCaptions.at("Label1"), "どすこい");
  EXPECT_FALSE(afterRegion.labelVisible.at("Label1"));
  EXPECT_EQ(afterRegion.pictureBoxWidths.at("Picture1"), 20);
  EXPECT_EQ(afterRegion.backColor, plat::RGB(1, 2, 3));
  ASSERT_TRUE(afterRegion.region.has_value());
  EXPECT_EQ(*afterRegion.region, plat::Region::FromRect({0, 0, 3, 3}));
  // The move came before the caption changed, so its record must still hold the caption from the
  // spec.
  EXPECT_EQ(h[1].state.labelCaptions.at("Label1"), "design");
  EXPECT_FALSE(h.back().state.visible);
  EXPECT_EQ(p.State("frmPlayer")->labelCaptions, h.back().state.labelCaptions);
  EXPECT_FALSE(p.State("frmPlayer")->visible);
}

TEST(SimForms, UnloadedFormIgnoresEverythingAndReadsZero) {
  SimPlatform p;
  auto f = p.CreateForm(Spec("F", 600, 900));
  plat::Label* l = f->AddLabel(plat::LabelSpec{"Label1", "x", 0, 0, 10, 10, {}, plat::Align::Left, false, 0, false});
  plat::PictureBox* box = f->AddPictureBox(plat::PictureBoxSpec{"Picture1", 0, 0, 50, 10, 0, false});
  plat::Timer* t = f->AddTimer("Timer1", 10);
  f->Show();
  f->Unload();
  // Taken after the unload itself was recorded. If the count is unchanged after the calls below,
  // none of them left a record, not even the second Unload.
  const std::size_t recorded = p.History().size();
  EXPECT_EQ(p.History().back().what, "unload");

  f->Move(1, 2);
  f->SetWidth(3);
  f->SetHeight(4);
  f->Show();
  f->ShowModal();
  f->Activate();
  f->SetBackColor(5);
  f->SetPicture(nullptr);
  f->Unload();
  l->SetCaption("y");
  l->SetVisible(true);
  box->SetWidth(9);
  t->SetEnabled(true);
  EXPECT_EQ(p.History().size(), recorded);

  // Reads give zero, empty or false instead of the last values. The label, box and timer pointers
  // may still be used because the Form object that owns them exists until f is destroyed.
  EXPECT_EQ(f->hwnd(), 0u);
  EXPECT_FALSE(f->Loaded());
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Width(), 0);
  EXPECT_EQ(f->Height(), 0);
  EXPECT_EQ(l->Caption(), "");
  EXPECT_FALSE(l->Visible());
  EXPECT_EQ(box->Width(), 0);
  EXPECT_FALSE(t->Enabled());
  EXPECT_FALSE(p.State("F")->loaded);
}

TEST(SimForms, WindowsOfOneNameAreKeptApartNewestFirst) {
  SimPlatform p;
  auto first = p.CreateForm(Spec("frmSnow"));
  auto second = p.CreateForm(Spec("frmSnow"));
  EXPECT_NE(first->hwnd(), second->hwnd());
  EXPECT_NE(first->hwnd(), 0u);
  second->Move(15, 15);
  first.reset();
  // The list is in order of creation, and the destroyed window keeps its entry, marked as not
  // loaded. State picks the newest entry of the name, while FindForm returns live forms and gives
  // null once the second is gone too.
  const auto states = p.States("frmSnow");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[0]->loaded);
  EXPECT_TRUE(states[1]->loaded);
  EXPECT_EQ(p.State("frmSnow"), states[1]);
  EXPECT_EQ(p.FindForm("frmSnow"), second.get());
  second.reset();
  EXPECT_EQ(p.FindForm("frmSnow"), nullptr);
  EXPECT_EQ(p.State("nothing"), nullptr);
}

TEST(SimForms, LoadedPictureKeepsItsBitmap) {
  SimPlatform p;
  plat::Bitmap bmp{2, 1, 24, {0x112233, 0x445566}};
  plat::PicturePtr pic = p.LoadPicture(bmp);
  // LoadPicture returns the general picture type, so the cast is needed to reach the bitmap. It
  // yields null for another class, hence the assertion before sp is used.
  auto* sp = dynamic_cast<const sim::SimPicture*>(pic.get());
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->bitmap().pixels, bmp.pixels);
  EXPECT_EQ(pic->WidthPx(), 2);
  EXPECT_EQ(pic->HeightPx(), 1);
  auto f = p.CreateForm(Spec("F"));
  f->SetPicture(pic);
  EXPECT_EQ(p.State("F")->picture, pic.get());
  EXPECT_EQ(p.History().back().what, "picture");
}

// The inner scope destroys the platform while a form and an enabled timer remain. The form must
// then behave as unloaded, and neither the calls below nor its own destructor may reach back into
// the platform.
TEST(SimForms, FormsOutlivingThePlatformBecomeInert) {
  std::unique_ptr<plat::Form> f;
  plat::Timer* t = nullptr;
  {
    SimPlatform p;
    f = p.CreateForm(Spec("F"));
    t = f->AddTimer("T", 10);
    t->SetEnabled(true);
  }
  f->Move(1, 1);
  t->SetEnabled(false);
  EXPECT_FALSE(f->Loaded());
  EXPECT_EQ(f->hwnd(), 0u);
  f.reset();
}

}  // namespace
