// The ring's popup menu in every phase of the game: at rest, during a bout,
// held open across a bout's end, at set moments after a bout is decided and
// during the celebration. Each time the menu opens at the next pump at the
// latest, is drawn, stays up whatever window the game shows meanwhile, and
// its pick is carried out: the version box comes up in front of a window that
// fills the screen, with the keyboard, and the game carries on once it
// closes. And a bout goes on under the menu, or under the version box
// picked from it, held open at any moment of it.
//
// On openbox (with_desktop.sh) the input goes through XTEST; on mutter
// (with_mutter.sh) and KWin (with_kwin.sh) through the compositor's own
// pointer, over a native Wayland window that fills the screen. XWayland's
// root holds no pixels, so only openbox shows whether the menu is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"
#include "tick_player.h"
#include "wayland_pointer.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using sprites::kBearPushing;
using sprites::kBoyPushing;
constexpr std::uint32_t kGaugeGreen = 0x00ff00;
// The native window under the stage on openbox: neither as light as a
// menu nor as dark as its text.
constexpr std::uint32_t kNativeBlue = 0x3050a0;

// Pointer input: XTEST on a plain X server, or the compositor's own pointer
// through a driver (mutter_pointer.py, kwin_pointer).
class Pointer {
 public:
  Pointer(const e2e::Desktop& desk, const char* driver) : desk_(desk) {
    if (driver == nullptr) return;
    compositor_ = std::make_unique<e2e::CompositorPointer>(driver);
    if (!compositor_->ready()) throw std::runtime_error(std::string("the pointer driver did not start: ") + driver);
  }

  bool Compositor() const { return compositor_ != nullptr; }

  bool MoveTo(int x, int y) {
    if (!Compositor()) {
      desk_.MouseMove(x, y);
      return true;
    }
    return compositor_->To(x, y);
  }

  bool ClickAt(int x, int y, int button) {
    if (!Compositor()) {
      desk_.ClickAt(x, y, button);
      return true;
    }
    return compositor_->Reach(desk_, x, y, 300ms, 5s) && compositor_->Click(button);
  }

 private:
  const e2e::Desktop& desk_;
  std::unique_ptr<e2e::CompositorPointer> compositor_;
};

const char* PointerDriver() {
  const std::string wm = e2e::WindowManager();
  if (wm == "mutter") return DOSUKOI_MUTTER_POINTER;
#ifdef DOSUKOI_KWIN_POINTER
  if (wm == "kwin") return DOSUKOI_KWIN_POINTER;
#endif
  return nullptr;
}

enum class Phase {
  Rest,           // "waits", before the first bout
  Bout,           // during a bout
  Held,           // opened during a bout and held open until the next is set up
  HeldAndPicked,  // opened during a bout, picked from in the pauses after its end
  Decided,        // a set moment after the bear has won a bout
  Celebration,    // after a 3-0 match
};

struct MenuCase {
  const char* name;
  Phase phase;
  std::chrono::milliseconds after{0};  // Decided: from the loser's fall
};

std::ostream& operator<<(std::ostream& os, const MenuCase& c) { return os << c.name; }

// The game on the desktop with a window under the stage, and the player's
// hand on the menu; the suites below are tables of Param.
template <class Param>
class MenuOnTheStage : public ::testing::TestWithParam<Param>, protected e2e::StageWindows {
 protected:
  void SetUp() override {
    if (e2e::WindowManager() != "openbox" && PointerDriver() == nullptr)
      GTEST_SKIP() << "runs on openbox, mutter and KWin";
    sprites::RGN_LoadData();
    pointer = std::make_unique<Pointer>(desk, PointerDriver());
    ASSERT_TRUE(pointer->MoveTo(5, 5));
    // The Wayland starters put a native window over the whole screen; on
    // openbox a managed window of the test's stands in for it.
    if (!pointer->Compositor()) native = desk.CreateNormalWindow(desk.Screen(), kNativeBlue, "native");
    // The windows of a program killed by the test before go a moment later.
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForStage(*this)) << "the stage never appeared";
  }

  void TearDown() override {
    if (game) game->Kill();
    if (native != 0) desk.Destroy(native);
  }

  bool Shows(WindowId w) const { return desk.Viewable(w); }

  std::vector<WindowId> Menus() const { return desk.PopupsOf(game->pid()); }

  int PoseOf(WindowId w, const std::vector<int>& candidates) const { return e2e::PoseOf(desk, w, candidates); }

  bool ClickMessageBox() {
    const Rect m = desk.Geometry(mbox);
    return pointer->ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1);
  }

  // State "waits": a click sets the bout up; the set-up writes its state
  // after a last pump, which a click must not beat.
  bool SetUpBout() {
    if (!ClickMessageBox()) {
      ADD_FAILURE() << "the pointer did not reach the message box";
      return false;
    }
    if (!e2e::WaitUntil([&] { return Shows(disp); }, 5s)) return false;
    std::this_thread::sleep_for(300ms);
    return true;
  }

  // State "wait": a click starts the bout.
  bool StartBout() {
    return ClickMessageBox() && e2e::WaitUntil([&] { return Shows(boy) && Shows(bear) && !Shows(disp); }, 5s);
  }

  // With the pointer still the bear wins: when it takes its pushing pose,
  // the moment the bout is decided (the boy's fall and the result follow).
  std::optional<Clock::time_point> BearWins() {
    if (!e2e::WaitUntil([&] { return PoseOf(bear, {kBearPushing}) >= 0; }, 90s)) return std::nullopt;
    return Clock::now();
  }

  // Plays a started bout by the game's rules (e2e::TickPlayer), which wins
  // it for the boy; whether he won, nothing when no result came in time.
  std::optional<bool> PlayBout(Clock::time_point deadline) {
    e2e::TickPlayer player(desk, *this,
                           {[&](int x, int y) { return pointer->MoveTo(x, y); },
                            // Where the screen holds no pixels the player counts the steps.
                            pointer->Compositor() ? std::function<bool()>() : [&] { return GaugeBoxGreen(3); }});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto result = player.PlayBout(std::max(left, 0ms));
    if (!result) return std::nullopt;
    return result->winner == e2e::TickPlayer::Winner::Boy;
  }

  // Plays matches until one ends 3-0; false when none did in time.
  bool ReachCelebration() {
    const auto deadline = Clock::now() + 150s;
    int played = 0, wins = 0;
    while (Clock::now() < deadline) {
      if (played == 0 && !SetUpBout()) return false;
      if (!StartBout()) return false;
      const std::optional<bool> boyWon = PlayBout(deadline);
      if (!boyWon) return false;
      ++played;
      wins += *boyWon ? 1 : 0;
      pointer->MoveTo(5, 5);
      if (played < 3) {
        if (!e2e::WaitUntil([&] { return Shows(disp); }, 10s)) return false;
        std::this_thread::sleep_for(300ms);
        continue;
      }
      if (wins == 3) return e2e::WaitUntil([&] { return !Confetti().empty(); }, 10s);
      // The tally in the message box: state "waits" again.
      if (!e2e::WaitUntil([&] { return Shows(mbox) && !Shows(bear) && !Shows(disp); }, 10s)) return false;
      played = wins = 0;
    }
    return false;
  }

  std::vector<WindowId> Confetti() const {
    std::vector<WindowId> shown;
    for (WindowId w : desk.FindByRole("frmRGNCommon")) {
      if (Shows(w)) shown.push_back(w);
    }
    return shown;
  }

  // On openbox, whose root holds the screen's pixels.
  bool GaugeBoxGreen(int k) const {
    const Rect g = desk.Geometry(pow);
    const int px = g.x + 5 * k - 3, py = g.y + 2;
    return desk.Grab({px, py, 1, 1}).At(px, py) == kGaugeGreen;
  }

  // What the screen shows before a menu opens (openbox only).
  void RememberScreen() {
    if (!pointer->Compositor()) before_ = desk.GrabScreen();
  }

  // A right-click inside the ring's outline (pose 0), below the wrestlers:
  // the menu it opens, once it shows.
  std::optional<WindowId> OpenRingMenu() {
    RememberScreen();
    const Rect r = desk.Geometry(ring);
    if (!pointer->ClickAt(r.x + 14, r.y + 7, 3)) return std::nullopt;
    // The next pump comes within two seconds (the longest pause) of any moment.
    if (!e2e::WaitUntil([&] { return Menus().size() == 1; }, 6s)) return std::nullopt;
    return Menus().front();
  }

  // Mostly the light ground of a menu, some dark text, and not what the
  // screen showed before the menu opened; always true where the root holds
  // no pixels.
  bool Drawn(WindowId menu) const {
    if (pointer->Compositor() || !before_) return true;
    const Rect m = desk.Geometry(menu);
    const e2e::Capture now = desk.Grab(m);
    const auto channelsAll = [](std::uint32_t c, auto test) {
      return test(c >> 16 & 0xff) && test(c >> 8 & 0xff) && test(c & 0xff);
    };
    int light = 0, dark = 0, changed = 0;
    for (int y = m.y; y < m.bottom(); ++y) {
      for (int x = m.x; x < m.right(); ++x) {
        const std::uint32_t c = now.At(x, y);
        light += channelsAll(c, [](std::uint32_t v) { return v >= 0xc8; }) ? 1 : 0;
        dark += channelsAll(c, [](std::uint32_t v) { return v <= 0x60; }) ? 1 : 0;
        changed += c != before_->At(x, y) ? 1 : 0;
      }
    }
    const int n = m.width * m.height;
    return n > 0 && 2 * light >= n && dark >= 20 && 4 * changed >= n;
  }

  bool DrawnSoon(WindowId menu) const {
    return e2e::WaitUntil([&] { return Menus() == std::vector{menu} && Drawn(menu); }, 3s);
  }

  // The window with the keyboard is the box, and on openbox its frame stands
  // above the window that fills the screen.
  bool InFrontWithTheKeyboard(WindowId box) const {
    if (desk.KeyboardFocus() != box) return false;
    if (native == 0) return true;
    const auto stack = desk.Stacking();
    const auto at = [&](WindowId w) { return std::find(stack.begin(), stack.end(), desk.TopLevel(w)) - stack.begin(); };
    return at(box) > at(native);
  }

  // Picks バージョン情報 (in the middle of the menu, between the tally and
  // 終了, each behind a separator) and checks the box comes up in front with
  // the keyboard.
  std::optional<WindowId> PickTheVersionBox(WindowId menu) {
    const Rect m = desk.Geometry(menu);
    if (!pointer->ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1)) {
      ADD_FAILURE() << "the pointer did not reach the menu";
      return std::nullopt;
    }
    const auto box = desk.WaitForViewable("frm_Version", 8s);
    if (!box) {
      ADD_FAILURE() << "no version box";
      return std::nullopt;
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return Menus().empty(); }, 2s)) << "the menu stayed open";
    EXPECT_TRUE(e2e::WaitUntil([&] { return InFrontWithTheKeyboard(*box); }, 5s))
        << "the version box is not in front with the keyboard (focus " << desk.KeyboardFocus() << ", box " << *box
        << ")";
    return box;
  }

  // Closes the box: by Enter on openbox, by its OK button (205, 32, 53 x 23
  // in the client area) where XTEST keys would bypass the compositor.
  void CloseTheVersionBox(WindowId box) {
    if (pointer->Compositor()) {
      const Rect b = desk.Geometry(box);
      ASSERT_TRUE(pointer->ClickAt(b.x + 232, b.y + 43, 1));
    } else {
      desk.Key("Return");
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("frm_Version").empty() || !Shows(box); }, 5s))
        << "the version box did not close";
  }

  void PickTheVersionBoxAndCloseIt(WindowId menu) {
    const auto box = PickTheVersionBox(menu);
    ASSERT_TRUE(box);
    ASSERT_NO_FATAL_FAILURE(CloseTheVersionBox(*box));
  }

  e2e::Desktop desk;
  std::unique_ptr<Pointer> pointer;
  std::unique_ptr<e2e::Program> game;
  WindowId native = 0;
  std::optional<e2e::Capture> before_;
};

class MenuInEveryPhase : public MenuOnTheStage<MenuCase> {};

TEST_P(MenuInEveryPhase, OpensDrawnStaysUpUntilAnsweredAndItsPickIsCarriedOut) {
  const MenuCase c = GetParam();
  std::optional<WindowId> menu;
  switch (c.phase) {
    case Phase::Rest: break;
    case Phase::Bout:
    case Phase::Held:
    case Phase::HeldAndPicked:
    case Phase::Decided:
      ASSERT_TRUE(SetUpBout()) << "no bout set up";
      ASSERT_TRUE(StartBout()) << "no bout started";
      break;
    case Phase::Celebration: ASSERT_TRUE(ReachCelebration()) << "no 3-0 match within the time allowed"; break;
  }

  if (c.phase == Phase::Decided) {
    const auto decided = BearWins();
    ASSERT_TRUE(decided) << "the bear did not win the bout";
    std::this_thread::sleep_until(*decided + c.after);
    ASSERT_TRUE(menu = OpenRingMenu()) << "no menu";
    ASSERT_TRUE(DrawnSoon(*menu)) << "the menu is not drawn";
    // Held past the moment the next bout is set up (the fall, then one and
    // two seconds of pauses), so that the game has had every chance to show
    // its windows over or instead of it.
    std::this_thread::sleep_until(*decided + 4s);
  } else {
    const int bearX = desk.Geometry(bear).x;
    const bool met = !Shows(mbox);
    ASSERT_TRUE(menu = OpenRingMenu()) << "no menu";
    ASSERT_TRUE(DrawnSoon(*menu)) << "the menu is not drawn";
    if (c.phase == Phase::Bout) {
      // The bout goes on underneath: the bear steps, or they meet.
      EXPECT_TRUE(e2e::WaitUntil([&] { return desk.Geometry(bear).x != bearX || (!met && !Shows(mbox)); }, 15s))
          << "the bout stood still under the menu";
    }
    if (c.phase == Phase::Held || c.phase == Phase::HeldAndPicked) {
      // The bout ends under the menu, the result shows and the next bout is
      // set up, the menu open all the while; or the pick comes in the second
      // before the result shows, after the pump that follows the fall, and
      // is carried out at a later pump.
      const auto decided = BearWins();
      ASSERT_TRUE(decided) << "the bear did not win the bout";
      EXPECT_EQ(Menus(), std::vector{*menu}) << "the bout's end closed the menu";
      if (c.phase == Phase::HeldAndPicked) std::this_thread::sleep_until(*decided + 800ms);
    }
    if (c.phase == Phase::Held) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return Shows(disp) || Menus() != std::vector{*menu}; }, 10s));
      ASSERT_TRUE(Shows(disp)) << "the menu closed before the next bout was set up";
    }
  }
  ASSERT_EQ(Menus(), std::vector{*menu}) << "the menu went away by itself";
  EXPECT_TRUE(DrawnSoon(*menu)) << "the menu is no longer drawn";
  ASSERT_NO_FATAL_FAILURE(PickTheVersionBoxAndCloseIt(*menu));

  // The game carries on.
  switch (c.phase) {
    case Phase::Rest: EXPECT_TRUE(SetUpBout()) << "the message box no longer sets a bout up"; break;
    case Phase::Bout: EXPECT_TRUE(BearWins()) << "the bout did not end"; break;
    case Phase::Held: EXPECT_TRUE(StartBout()) << "the next bout does not start"; break;
    case Phase::HeldAndPicked:
    case Phase::Decided:
      EXPECT_TRUE(e2e::WaitUntil([&] { return Shows(disp); }, 8s)) << "the next bout was not set up";
      break;
    case Phase::Celebration:
      EXPECT_FALSE(Confetti().empty()) << "the celebration ended under the menu";
      EXPECT_TRUE(ClickMessageBox());
      EXPECT_TRUE(e2e::WaitUntil([&] { return Shows(disp) && Confetti().empty(); }, 5s))
          << "a click on the message box did not end the celebration";
      break;
  }
}

// The moments after a decision run from the winner's pushing pose; the
// loser falls for half a second, the result shows a second later and the
// next bout is set up two seconds after that, with no pump in between.
constexpr MenuCase kCases[] = {
    {"AtRest", Phase::Rest},
    {"DuringABout", Phase::Bout},
    {"HeldAcrossADecision", Phase::Held},
    {"HeldAcrossADecisionAndPickedInItsPauses", Phase::HeldAndPicked},
    {"At0msAfterADecision", Phase::Decided, 0ms},
    {"At250msAfterADecision", Phase::Decided, 250ms},
    {"At500msAfterADecision", Phase::Decided, 500ms},
    {"At1000msAfterADecision", Phase::Decided, 1000ms},
    {"At1500msAfterADecision", Phase::Decided, 1500ms},
    {"At2000msAfterADecision", Phase::Decided, 2000ms},
    {"At3000msAfterADecision", Phase::Decided, 3000ms},
    {"InTheCelebration", Phase::Celebration},
};

INSTANTIATE_TEST_SUITE_P(Phases, MenuInEveryPhase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

// What the player holds open over a bout: the menu, or the version box
// picked from it.
enum class Held { Menu, VersionBox };

struct HoldCase {
  const char* name;
  Held held;
};

std::ostream& operator<<(std::ostream& os, const HoldCase& c) { return os << c.name; }

// How many moments of bouts a case holds something open at; the test
// command's default, or DOSUKOI_MENU_HOLDS.
int Holds() {
  const char* n = std::getenv("DOSUKOI_MENU_HOLDS");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 6;
}

class BoutUnderTheMenu : public MenuOnTheStage<HoldCase> {
 protected:
  // What of the stage moves while a bout goes on: the wrestlers' places
  // (hops, steps, a flight, a landing), the message box (the result) and
  // the face-off figure (the next bout set up).
  struct Look {
    Rect boy, bear;
    bool bearShown = false, mbox = false, disp = false;
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look Now() const { return {desk.Geometry(boy), desk.Geometry(bear), Shows(bear), Shows(mbox), Shows(disp)}; }

  // From "のこった！" until the next bout is set up, or the match ends.
  bool BoutUnderWay() const { return Shows(bear) && !Shows(disp); }

  // Changes of the stage from `from` on until `until`, looked at every 10 ms.
  int ChangesBetween(Clock::time_point from, Clock::time_point until) const {
    std::this_thread::sleep_until(from);
    int changes = 0;
    Look last = Now();
    while (Clock::now() < until) {
      std::this_thread::sleep_for(10ms);
      const Look now = Now();
      changes += now == last ? 0 : 1;
      last = now;
    }
    return changes;
  }
};

// Held open for 3 s at a random moment of a bout (the approach, the
// grapple, a flight, the pauses of a decision), the menu or the box never
// stops it: the stage changes in the last 2.7 s, whose longest still moment
// in a bout is the 2 s a result stands.
TEST_P(BoutUnderTheMenu, GoesOnWhileItIsHeldOpenAtAnyMoment) {
  const HoldCase c = GetParam();
  std::mt19937 random(std::random_device{}());
  const int wanted = Holds();
  int held = 0;
  std::vector<std::string> stood;
  for (int attempt = 0; held < wanted && attempt < 4 * wanted; ++attempt) {
    // A bout under way: one set up is started, and after a match the next
    // is set up first.
    if (!Shows(bear) && !Shows(disp)) {
      ASSERT_TRUE(SetUpBout()) << "no bout set up";
    }
    if (Shows(disp)) {
      ASSERT_TRUE(StartBout()) << "no bout started";
    }
    const auto wait = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4000)(random));
    std::this_thread::sleep_for(wait);
    // The next bout set up meanwhile waits for a click: nothing to hold
    // open over.
    if (!BoutUnderWay()) continue;
    const auto menu = OpenRingMenu();
    ASSERT_TRUE(menu) << "no menu";
    // A click in a pause opens the menu at the pump that follows it, which
    // may be the one that ends the set-up of the next bout, or the match.
    if (!BoutUnderWay()) {
      ASSERT_NO_FATAL_FAILURE(PickTheVersionBoxAndCloseIt(*menu));
      continue;
    }
    std::optional<WindowId> box;
    if (c.held == Held::VersionBox) {
      ASSERT_TRUE(box = PickTheVersionBox(*menu));
      // The bout may have been decided and the next set up meanwhile.
      if (!BoutUnderWay()) {
        ASSERT_NO_FATAL_FAILURE(CloseTheVersionBox(*box));
        continue;
      }
    }
    const auto from = Clock::now();
    const int changes = ChangesBetween(from + 300ms, from + 3s);
    if (changes == 0) stood.push_back(std::to_string(wait.count()) + " ms after the bout was seen under way");
    ++held;
    if (box) {
      ASSERT_NO_FATAL_FAILURE(CloseTheVersionBox(*box));
    } else {
      ASSERT_NO_FATAL_FAILURE(PickTheVersionBoxAndCloseIt(*menu));
    }
  }
  EXPECT_EQ(held, wanted) << "the bouts gave too few moments to hold at";
  EXPECT_TRUE(stood.empty()) << "the bout stood still under what was held open " << stood.size() << " of " << held
                             << " times, opened at: " << ::testing::PrintToString(stood);
}

constexpr HoldCase kHolds[] = {
    {"Menu", Held::Menu},
    {"VersionBox", Held::VersionBox},
};

INSTANTIATE_TEST_SUITE_P(Holds, BoutUnderTheMenu, ::testing::ValuesIn(kHolds),
                         [](const auto& p) { return std::string(p.param.name); });
