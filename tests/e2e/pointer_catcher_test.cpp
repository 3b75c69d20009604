// The pointer during a bout on a Wayland session: mutter's headless session
// (tests/e2e/with_mutter.sh), with a native Wayland terminal over the whole
// screen and the pointer moved by the compositor itself through its
// RemoteDesktop API (XTEST input would reach only the X server and prove
// nothing). An X client sees that pointer only over X windows, so the
// program covers the monitor with a transparent window of its own while a
// bout runs. On a plain X server no such window ever appears.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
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

using sprites::kBearFaceDown;
using sprites::kBearOnBack;
using sprites::kBearPushing;
const std::vector<std::string> kStageRoles = {"FrmBase", "frmPow", "FrmMbox", "frmPlayer", "frmCom", "FrmDisp"};

bool IsStageRole(const std::string& role) {
  return std::find(kStageRoles.begin(), kStageRoles.end(), role) != kStageRoles.end();
}

// The program's viewable top-level windows that are not stage forms.
std::vector<WindowId> CatcherWindows(const e2e::Desktop& desk, pid_t pid) {
  std::vector<WindowId> out;
  for (WindowId w : desk.Stacking()) {
    if (desk.Viewable(w) && desk.OverrideRedirect(w) && desk.Pid(w) == pid &&
        !IsStageRole(desk.StringProperty(w, "WM_WINDOW_ROLE")) && desk.Geometry(w).width > 200)
      out.push_back(w);
  }
  return out;
}

class PointerCatcherOnWayland : public ::testing::Test, protected e2e::StageWindows {
 protected:
  void SetUp() override {
    if (e2e::WindowManager() != "mutter") GTEST_SKIP() << "needs mutter's Wayland session (with_mutter.sh)";
    sprites::RGN_LoadData();
    pointer = std::make_unique<e2e::CompositorPointer>(DOSUKOI_MUTTER_POINTER);
    ASSERT_TRUE(pointer->ready()) << "mutter's RemoteDesktop session did not start";
    ASSERT_TRUE(pointer->To(5, 5));
    // The windows of a program killed by the test before go a moment later.
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForStage(*this)) << "the stage never appeared";
  }

  void TearDown() override {
    // No screenshot on failure: XWayland's root window holds no pixels.
    if (game) game->Kill();
  }

  bool Shows(WindowId w) const { return desk.Viewable(w); }

  std::vector<WindowId> Menus() const { return desk.PopupsOf(game->pid()); }

  int PoseOf(WindowId w, const std::vector<int>& candidates) const { return e2e::PoseOf(desk, w, candidates); }

  // A click at (x, y) once the X server has followed the pointer there
  // (CompositorPointer::Reach). A menu highlights the entry under the pointer a moment after it has it:
  // `settle` waits for that.
  bool ClickAt(int x, int y, int button, std::chrono::milliseconds settle = 0ms) {
    if (!pointer->Reach(desk, x, y, 2s)) return false;
    std::this_thread::sleep_for(settle);
    return pointer->Click(button);
  }

  bool ClickMessageBox() {
    const Rect m = desk.Geometry(mbox);
    return ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1);
  }

  // The menu a right-click inside the ring's outline (pose 0), below the
  // wrestlers, opens: its geometry, once it shows.
  std::optional<Rect> OpenRingMenu() {
    const auto outline = e2e::OutlineRects(0);
    const auto inside = [&](int x, int y) {
      return std::any_of(outline.begin(), outline.end(), [&](const Rect& o) { return o.Contains(x, y); });
    };
    if (!inside(10, 7) || !inside(14, 7)) return std::nullopt;
    const Rect r = desk.Geometry(ring);
    if (!ClickAt(r.x + 14, r.y + 7, 3) || !e2e::WaitUntil([&] { return Menus().size() == 1; }, 3s)) return std::nullopt;
    return desk.Geometry(Menus().front());
  }

  // State "waits": a click sets the bout up.
  void SetUpBout() {
    ASSERT_TRUE(ClickMessageBox());
    ASSERT_TRUE(e2e::WaitUntil([&] { return Shows(disp); }, 10s))
        << "the click set up no bout; pointer at " << desk.PointerPosition().first << ","
        << desk.PointerPosition().second << ", message box " << desk.Geometry(mbox);
  }

  // State "wait": a click starts the bout. The set-up writes its state after
  // a last pump, and a click handled there is lost; the screen cannot show
  // the call beginning here (XWayland's root holds no pixels), so a click
  // not followed by the wrestlers is made again.
  void StartBout() {
    const auto started = [&] { return Shows(boy) && Shows(bear) && !Shows(disp); };
    bool clicked = true;
    ASSERT_TRUE(e2e::ClickUntil([&] { clicked = clicked && ClickMessageBox(); }, started, started, 20s) && clicked)
        << "the click started no bout";
  }

  // Sets a bout up, starts it and, once the catcher is up, opens the ring's
  // menu; nothing when a step fails.
  std::optional<Rect> MenuDuringABout() {
    SetUpBout();
    if (HasFatalFailure()) return std::nullopt;
    StartBout();
    if (HasFatalFailure()) return std::nullopt;
    if (!e2e::WaitUntil([&] { return CatcherWindows(desk, game->pid()).size() == 1; }, 2s)) {
      ADD_FAILURE() << "no catcher during the bout";
      return std::nullopt;
    }
    return OpenRingMenu();
  }

  // The X server follows the compositor's pointer to (x, y).
  bool XSeesPointerAt(int x, int y, std::chrono::milliseconds timeout) const {
    return e2e::WaitUntil([&] { return desk.PointerPosition() == std::pair{x, y}; }, timeout);
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::CompositorPointer> pointer;
  std::unique_ptr<e2e::Program> game;
};

TEST_F(PointerCatcherOnWayland, WaggleOverANativeWindowShovesAndAFlickThrows) {
  // At rest nothing covers the desktop, and the X server does not see the
  // pointer cross the native window: the setting this test is about.
  EXPECT_TRUE(CatcherWindows(desk, game->pid()).empty());
  ASSERT_TRUE(pointer->To(400, 300));
  ASSERT_TRUE(pointer->To(900, 320));
  ASSERT_FALSE(XSeesPointerAt(900, 320, 1s)) << "the X server saw the pointer over the native window at rest";

  ASSERT_NO_FATAL_FAILURE(SetUpBout());
  EXPECT_TRUE(CatcherWindows(desk, game->pid()).empty()) << "a catcher while the bout waits";
  bool thrown = false;
  for (int bout = 1; bout <= 3 && !thrown; ++bout) {
    SCOPED_TRACE("bout " + std::to_string(bout));
    ASSERT_NO_FATAL_FAILURE(StartBout());

    // One catcher over the whole monitor, directly below the stage windows,
    // without the keyboard focus.
    std::vector<WindowId> catchers;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (catchers = CatcherWindows(desk, game->pid())).size() == 1; }, 2s))
        << "no pointer-catching window during the bout";
    const WindowId catcher = catchers.front();
    EXPECT_EQ(desk.Geometry(catcher), desk.Screen());
    const auto stack = desk.Stacking();
    const auto at = std::find(stack.begin(), stack.end(), catcher);
    ASSERT_NE(at, stack.end());
    ASSERT_NE(at + 1, stack.end()) << "the catcher stands above the stage";
    EXPECT_TRUE(IsStageRole(desk.StringProperty(*(at + 1), "WM_WINDOW_ROLE"))) << "not directly below the stage";
    for (WindowId w : {ring, pow, boy, bear}) {
      EXPECT_GT(std::find(stack.begin(), stack.end(), w) - stack.begin(), at - stack.begin()) << "a stage window below";
    }
    const std::vector<Rect> everywhere = {Rect{0, 0, desk.Screen().width, desk.Screen().height}};
    EXPECT_EQ(desk.ShapeRectangles(catcher, e2e::ShapeKind::Input), everywhere)
        << "the catcher does not take the pointer everywhere";

    // The pointer is seen over the native window now, with the cursor the
    // stage shows.
    const std::string stageCursor = desk.CursorName();
    const std::vector<std::uint32_t> stagePicture = desk.CursorPicture();
    ASSERT_TRUE(pointer->To(700, 260));
    ASSERT_TRUE(XSeesPointerAt(700, 260, 2s)) << "the X server does not follow the pointer during the bout";
    // The same picture; by name too where the stage's has one (Xwayland 24
    // under mutter 48 names no cursor of the root's, the arrow it is).
    EXPECT_EQ(desk.CursorPicture(), stagePicture);
    if (!stageCursor.empty()) {
      EXPECT_EQ(desk.CursorName(), stageCursor);
    }
    EXPECT_NE(desk.KeyboardFocus(), catcher) << "the catcher has the keyboard focus";
    EXPECT_FALSE(stagePicture.empty());

    // Far from the stage, a move once in every tick of the game: the boy
    // shoves toward the bear (his window moves right) in every tick, and a
    // flick once he has three unanswered advances throws or slaps the bear
    // down. (The gauge cannot be read: XWayland's root window holds no
    // pixels; the advances show in the wrestlers' steps.)
    const int boyStart = desk.Geometry(boy).x;
    int boyMax = boyStart;
    bool moved = true;
    e2e::TickPlayer player(desk, *this,
                           {[&](int x, int y) {
                              boyMax = std::max(boyMax, desk.Geometry(boy).x);
                              // The catcher goes at the bout's end, just before the
                              // winner's pose shows; the X server then loses the pointer.
                              moved = moved && pointer->To(x, y) &&
                                      (XSeesPointerAt(x, y, 2s) || CatcherWindows(desk, game->pid()).empty());
                              return moved;
                            },
                            {}});
    const auto result = player.PlayBout(60s);
    ASSERT_TRUE(moved) << "the X server did not follow the pointer";
    ASSERT_TRUE(result) << "no result within a minute";
    EXPECT_GT(boyMax, boyStart) << "the boy never moved toward the bear";
    if (result->winner == e2e::TickPlayer::Winner::Boy && result->flicks > 0) {
      const int want = result->lastFlickUp ? kBearOnBack : kBearFaceDown;
      // On the ground, not pushed out; the landing move may follow the pose.
      thrown = e2e::WaitUntil(
          [&] { return PoseOf(bear, {want}) >= 0 && desk.Geometry(bear).y == desk.Geometry(boy).y; }, 3s);
    }

    // Gone while the result is announced.
    EXPECT_TRUE(e2e::WaitUntil([&] { return CatcherWindows(desk, game->pid()).empty(); }, 2s))
        << "the catcher outlived the bout";
    EXPECT_TRUE(e2e::WaitUntil([&] { return Shows(mbox); }, 3s)) << "no result in the message box";
    EXPECT_TRUE(CatcherWindows(desk, game->pid()).empty());
    if (bout < 3 && !thrown) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return Shows(disp); }, 10s)) << "the next bout was not set up";
      EXPECT_TRUE(CatcherWindows(desk, game->pid()).empty()) << "a catcher while the next bout waits";
    }
  }
  EXPECT_TRUE(thrown) << "no bout ended in a throw or a slap-down after a flick";
}

TEST_F(PointerCatcherOnWayland, RingKeepsItsRightClickAndExitEndsTheProgramDuringABout) {
  const std::optional<Rect> menu = MenuDuringABout();
  ASSERT_TRUE(menu) << "no menu from the ring during a bout";
  // 終了 is the menu's last item.
  const Rect m = *menu;
  // The menu highlights the item under the pointer once it has seen it there.
  ASSERT_TRUE(ClickAt(m.x + m.width / 2, m.bottom() - 10, 1, 200ms));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !game->Running(); }, 5s)) << "終了 did not end the program";
  EXPECT_EQ(game->ExitStatus(), 0);
}

TEST_F(PointerCatcherOnWayland, VersionBoxOpenedDuringABoutIsUncoveredUntilItCloses) {
  // バージョン情報 stands in the middle of the menu, between the tally and
  // 終了, each behind a separator.
  const std::optional<Rect> menu = MenuDuringABout();
  ASSERT_TRUE(menu) << "no menu from the ring during a bout";
  const Rect m = *menu;
  ASSERT_TRUE(ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1, 200ms));
  const auto box = desk.WaitForViewable("frm_Version", 5s);
  ASSERT_TRUE(box) << "no version box";
  // The box is a managed window: a catcher would stand above it.
  EXPECT_TRUE(e2e::WaitUntil([&] { return CatcherWindows(desk, game->pid()).empty(); }, 2s))
      << "the catcher covers the version box";
  // Its OK button (205, 32, 53 x 23 in the client area) closes it.
  const Rect b = desk.Geometry(*box);
  ASSERT_TRUE(ClickAt(b.x + 232, b.y + 43, 1));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !desk.Viewable(*box) || desk.FindByRole("frm_Version").empty(); }, 3s))
      << "the OK button did not close the box";
  // Back for the rest of the bout, unless the bear has won it meanwhile.
  EXPECT_TRUE(e2e::WaitUntil(
      [&] { return CatcherWindows(desk, game->pid()).size() == 1 || PoseOf(bear, {kBearPushing}) >= 0; }, 2s))
      << "no catcher for the rest of the bout";
}

// On a plain X server the pointer is seen everywhere already: a bout maps
// the stage windows and nothing else.
TEST(PointerCatcherOnPlainX, ABoutMapsNoWindowBesidesTheStage) {
  if (e2e::WindowManager() != "openbox") GTEST_SKIP() << "runs on the openbox desktop";
  e2e::Desktop desk;
  desk.MouseMove(5, 5);
  e2e::Desktop::MapWatch watch;
  e2e::Program game(DOSUKOI_EXE);
  ASSERT_TRUE(desk.WaitForViewable("FrmMbox", 20s));
  const auto mbox = desk.WaitForRole("FrmMbox", 5s);
  const auto disp = desk.WaitForRole("FrmDisp", 5s);
  const auto boy = desk.WaitForRole("frmPlayer", 5s);
  ASSERT_TRUE(mbox && disp && boy);
  auto clickMessageBox = [&] {
    const Rect m = desk.Geometry(*mbox);
    desk.ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1);
  };
  clickMessageBox();
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*disp); }, 10s));
  const e2e::Capture waiting = desk.Grab(desk.Geometry(*mbox));
  ASSERT_TRUE(e2e::ClickUntil(
      clickMessageBox, [&] { return desk.ChangedSince(waiting); },
      [&] { return desk.Viewable(*boy) && !desk.Viewable(*disp); }, 20s));
  // Three seconds of waggling: the approach and, often, the grapple.
  std::vector<WindowId> catchers;
  for (int i = 0; i < 30 && catchers.empty(); ++i) {
    desk.MouseMove(i % 2 == 0 ? 400 : 800, 300);
    std::this_thread::sleep_for(100ms);
    catchers = CatcherWindows(desk, game.pid());
  }
  EXPECT_TRUE(catchers.empty()) << "a pointer-catching window on a plain X server";
  for (WindowId w : watch.Mapped()) {
    const std::string role = desk.StringProperty(w, "WM_WINDOW_ROLE");
    EXPECT_TRUE(IsStageRole(role)) << "window 0x" << std::hex << w << " (role '" << role << "', " << desk.Geometry(w)
                                   << ") was mapped";
  }
  desk.MouseMove(5, 5);
}

}  // namespace
