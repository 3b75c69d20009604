// One press of a button is one click on a Wayland session, with the
// compositor's own pointer (mutter's RemoteDesktop API, KWin's fake input),
// after another X client has come and gone on the same XWayland and the
// compositor's pointer has gone and come back while the program runs (a
// remote-desktop tool or a software KVM that disconnects and connects
// again). XWayland keeps its pointer devices as floating slaves once the
// compositor's pointer has gone, and on Xwayland 24 each press then reached
// the program twice, with the same server time: from the master pointer and
// from one of them. A right-click on the
// ring opens one menu whose pick is carried out once, and the platform hands
// a form one MouseDown per press of each button.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>

#include "desktop.h"
#include "outline_rects.h"
#include "platform/qt/qt_platform.h"
#include "sprites/outlines.h"
#include "wayland_pointer.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;

const char* PointerDriver() {
  const std::string wm = e2e::WindowManager();
  if (wm == "mutter") return DOSUKOI_MUTTER_POINTER;
#ifdef DOSUKOI_KWIN_POINTER
  if (wm == "kwin") return DOSUKOI_KWIN_POINTER;
#endif
  return nullptr;
}

class OnePressOnWayland : public ::testing::Test, protected e2e::StageWindows {
 protected:
  void SetUp() override {
    if (PointerDriver() == nullptr) GTEST_SKIP() << "needs a Wayland session with the compositor's pointer";
    sprites::RGN_LoadData();
    ASSERT_NO_FATAL_FAILURE(ConnectPointer());
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    // Another X client comes and goes first: a player's earlier game,
    // ended from its menu.
    {
      e2e::Program earlier(DOSUKOI_EXE);
      ASSERT_TRUE(desk.WaitForStage(*this)) << "the earlier game's stage never appeared";
      ASSERT_TRUE(RightClickTheRing());
      std::vector<WindowId> menus;
      ASSERT_TRUE(e2e::WaitUntil([&] { return !(menus = desk.PopupsOf(earlier.pid())).empty(); }, 3s));
      // 終了 is the menu's last entry.
      const Rect m = desk.Geometry(menus.front());
      ASSERT_TRUE(ClickAt(m.x + m.width / 2, m.bottom() - 8, 1));
      ASSERT_TRUE(e2e::WaitUntil([&] { return !earlier.Running(); }, 5s)) << "the earlier game did not end";
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    // The compositor's pointer goes, and comes back once the game runs.
    pointer.reset();
    std::this_thread::sleep_for(500ms);
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForStage(*this)) << "the stage never appeared";
    ASSERT_NO_FATAL_FAILURE(ConnectPointer());
  }

  void TearDown() override {
    if (game) game->Kill();
  }

  // A new session of the compositor's pointer, which makes a new pointer
  // device; its first move is to the screen's corner.
  void ConnectPointer() {
    pointer = std::make_unique<e2e::CompositorPointer>(PointerDriver());
    ASSERT_TRUE(pointer->ready()) << "the compositor's pointer driver did not start";
    ASSERT_TRUE(pointer->To(5, 5));
  }

  bool Shows(WindowId w) const { return desk.Viewable(w); }
  std::vector<WindowId> Menus() const { return desk.PopupsOf(game->pid()); }

  bool ClickAt(int x, int y, int button) { return pointer->Reach(desk, x, y, 2s, 5s) && pointer->Click(button); }

  // A right-click inside the ring's outline (pose 0), below the wrestlers.
  bool RightClickTheRing() {
    const auto outline = e2e::OutlineRects(0);
    const bool inside = std::any_of(outline.begin(), outline.end(), [](const Rect& o) { return o.Contains(14, 7); });
    if (!inside) return false;
    const Rect r = desk.Geometry(ring);
    return ClickAt(r.x + 14, r.y + 7, 3);
  }

  // The menus the program shows once a right-click has had time to open
  // every menu it will: the first one, and then half a second more.
  std::vector<WindowId> MenusOfOneRightClick() {
    if (!RightClickTheRing()) {
      ADD_FAILURE() << "the pointer did not reach the ring";
      return {};
    }
    if (!e2e::WaitUntil([&] { return !Menus().empty(); }, 3s)) return {};
    std::this_thread::sleep_for(500ms);
    return Menus();
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::CompositorPointer> pointer;
  std::unique_ptr<e2e::Program> game;
};

TEST_F(OnePressOnWayland, EveryRightClickOnTheRingOpensOneMenuWhosePickIsCarriedOutOnce) {
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE("right-click " + std::to_string(i) + " of 10");
    const std::vector<WindowId> menus = MenusOfOneRightClick();
    ASSERT_EQ(menus.size(), 1u);
    // バージョン情報 is in the middle of the menu, between the tally and 終了.
    const Rect m = desk.Geometry(menus.front());
    ASSERT_TRUE(ClickAt(m.x + m.width / 2, m.y + m.height / 2, 1));
    const auto box = desk.WaitForViewable("frm_Version", 8s);
    ASSERT_TRUE(box) << "the pick brought no version box";
    ASSERT_TRUE(e2e::WaitUntil([&] { return Menus().empty(); }, 2s)) << "a menu stayed open after the pick";
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(desk.FindByRole("frm_Version").size(), 1u) << "the pick opened more than one version box";
    // Its OK button (205, 32, 53 x 23 in the client area).
    const Rect b = desk.Geometry(*box);
    ASSERT_TRUE(ClickAt(b.x + 232, b.y + 43, 1));
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          const auto boxes = desk.FindByRole("frm_Version");
          return std::none_of(boxes.begin(), boxes.end(), [&](WindowId w) { return Shows(w); });
        },
        5s))
        << "a version box is still open after its OK";
  }
}

// In-process: a form of the Qt platform, made after another X client has
// come and gone and while the compositor has no pointer, clicked with the
// compositor's pointer once it is back.
class OnePressInTheQtPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PointerDriver() == nullptr) GTEST_SKIP() << "needs a Wayland session with the compositor's pointer";
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    {
      e2e::CompositorPointer gone(PointerDriver());
      ASSERT_TRUE(gone.ready() && gone.To(5, 5));
      e2e::Program earlier(DOSUKOI_EXE);
      ASSERT_TRUE(desk.WaitForRole("FrmMbox", 20s)) << "the earlier game's stage never appeared";
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.FindByRole("FrmMbox").empty(); }, 10s));
    std::this_thread::sleep_for(500ms);
    static int argc = 1;
    static char name[] = "press_count_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    p = std::make_unique<plat::qt::QtPlatform>();
  }
  void TearDown() override {
    form.reset();
    if (p) p->DoEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p.reset();
  }

  void PumpFor(std::chrono::milliseconds ms) {
    const auto end = std::chrono::steady_clock::now() + ms;
    while (std::chrono::steady_clock::now() < end) {
      p->DoEvents();
      std::this_thread::sleep_for(10ms);
    }
  }

  e2e::Desktop desk;
  std::unique_ptr<e2e::CompositorPointer> pointer;
  std::unique_ptr<plat::qt::QtPlatform> p;
  std::unique_ptr<plat::Form> form;
};

TEST_F(OnePressInTheQtPlatform, EachPressOfEachButtonIsOneMouseDown) {
  const double tx = p->Screen().twipsPerPixelX, ty = p->Screen().twipsPerPixelY;
  plat::FormSpec spec;
  spec.name = "Presses";
  spec.caption = "Presses";
  spec.width = 200 * tx;
  spec.height = 100 * ty;
  form = p->CreateForm(spec);
  form->Move(500 * tx, 300 * ty);
  std::vector<int> got;
  form->MouseDown = [&](int b) { got.push_back(b); };
  form->Show();
  const auto shown = [&] { return desk.Viewable(form->hwnd()); };
  for (int i = 0; i < 300 && !shown(); ++i) PumpFor(10ms);
  ASSERT_TRUE(shown());
  pointer = std::make_unique<e2e::CompositorPointer>(PointerDriver());
  ASSERT_TRUE(pointer->ready() && pointer->To(5, 5)) << "the compositor's pointer driver did not start";
  PumpFor(300ms);
  const Rect r = desk.Geometry(form->hwnd());
  const std::vector<std::pair<int, int>> buttons = {
      {1, plat::vbLeftButton}, {3, plat::vbRightButton}, {2, plat::vbMiddleButton}, {1, plat::vbLeftButton}};
  std::vector<int> want;
  for (auto [xbutton, vb] : buttons) {
    ASSERT_TRUE(pointer->Reach(desk, r.x + 100, r.y + 50, 2s, 5s));
    ASSERT_TRUE(pointer->Click(xbutton));
    want.push_back(vb);
    // Every MouseDown the press will make has come by then.
    PumpFor(500ms);
    ASSERT_EQ(got, want) << "after a click of X button " << xbutton;
  }
}

}  // namespace
