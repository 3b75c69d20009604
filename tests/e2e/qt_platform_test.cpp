// The Qt platform on a real X server: what the game asks of a window is what
// the server and the window manager end up holding. Runs in-process under
// tests/e2e/with_desktop.sh (Xvfb, openbox, a tint2 panel).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QRawFont>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "desktop.h"
#include "menu_probe.h"
#include "platform/qt/qt_platform.h"

namespace {

using namespace std::chrono_literals;
using e2e::Rect;
using plat::HRGN;
using plat::HWND;
using plat::RGB;

// Xlib's macros clash with GoogleTest: its few direct uses are at the end.
void WarpPointer(const e2e::Desktop& d, int x, int y);
// An absent property, or one of another type, gives an empty list here and in CardinalList, so a
// test that expects a value has to check for it or wait for it.
std::vector<std::string> AtomList(const e2e::Desktop& d, HWND w, const char* property);
std::vector<long> CardinalList(const e2e::Desktop& d, HWND w, const char* property);
bool WindowManagerRunning(const e2e::Desktop& d);
std::vector<long> MotifHints(const e2e::Desktop& d, HWND w);
// Every window with a _NET_WM_STRUT_PARTIAL, and its values.
std::vector<std::vector<long>> PanelStruts(const e2e::Desktop& d);
// A window of d's connection that owns the selection; destroying it gives
// the selection up.
HWND TakeSelection(const e2e::Desktop& d, const char* selection);
// The window's own pixel (0xAARRGGBB of its 32-bit visual) at (x, y).
std::uint32_t WindowPixel(const e2e::Desktop& d, HWND w, int x, int y);

// QApplication keeps a reference to argc and uses argv for as long as it lives, hence the statics.
// The application is made once per process and never deleted, so that later tests find it through
// instance().
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "qt_platform_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Rows are stored top to bottom, and x and y go into different colour bytes: the pixel at (1, 2)
// is 0x400000 + 0x6000 + 0x10 + 0x80 = 0x406090. A shifted, mirrored or scaled picture therefore
// shows up as a wrong colour. Up to 8 × 6 pixels no byte carries into the next; at x = 8 the blue
// part would reach 0x100.
plat::Bitmap TestBitmap(int w, int h) {
  plat::Bitmap b{w, h, 24, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.pixels.push_back(std::uint32_t(0x400000 * (x % 4) + 0x3000 * y + 0x10 * x + 0x80));
  return b;
}

// Sleep(0) pushes every request to the server without waiting for it; a
// round trip on Qt's own connection then makes sure the server has handled
// them before the test's other connection looks.
void Settle(plat::qt::QtPlatform& p) {
  p.Sleep(0);
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  // The server handles the requests of one connection in order, so the answer to this harmless
  // question comes after everything sent before it has been carried out. xcb allocates the reply
  // with malloc and leaves it to the caller to free.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Two views of the same windows: p makes and changes them through Qt's connection, while desk asks
// the server over a connection of its own. What desk reports lags behind p until the requests are
// handled, so a test calls Settle or pumps with PumpUntil before it compares. A fresh platform is
// made for each test; the application is shared.
class QtPlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    p = std::make_unique<plat::qt::QtPlatform>();
    // Clicks in these tests land on windows the test places; park the
    // pointer away from all of them.
    WarpPointer(desk, 1200, 20);
  }
  void TearDown() override {
    // The order matters. The forms go while the platform still lives, and then the events they
    // leave behind are pumped. DoEvents is no running event loop, so Qt's deferred deletions are
    // sent by hand. After that a region still counted is one that a test or the platform failed to
    // release.
    forms.clear();
    p->DoEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p->LiveRegionCount(), 0);
    p.reset();
  }

  // Forms are sized and placed in twips, the tests think in pixels. With 15 twips to a pixel, a
  // width of 40 pixels is handed over as 600.
  double TPPX() { return p->Screen().twipsPerPixelX; }
  double TPPY() { return p->Screen().twipsPerPixelY; }

  // A form at (x, y), w × h pixels, hidden.
  plat::Form& Make(const std::string& name, Rect r, plat::COLORREF back = RGB(255, 255, 255),
                   plat::Border border = plat::Border::None) {
    plat::FormSpec spec;
    spec.name = name;
    spec.caption = name + " caption";
    spec.border = border;
    spec.width = r.width * TPPX();
    spec.height = r.height * TPPY();
    spec.backColor = back;
    // The vector owns the form and the caller gets a reference. It stays valid when later calls
    // make the vector grow, because the pointers move and the forms do not.
    forms.push_back(p->CreateForm(spec));
    forms.back()->Move(r.x * TPPX(), r.y * TPPY());
    return *forms.back();
  }

  // References into forms, for callers that unpack the pair with a structured binding; nothing is
  // owned here.
  struct Stacked {
    plat::Form& under;
    plat::Form& over;
  };
  // A blue form "Under" and a red one "Over" on the same 40 × 40 pixels at
  // (300, 200), hidden; each adds its name to hits when a button goes down
  // on it.
  Stacked UnderAndOver(std::vector<std::string>& hits) {
    plat::Form& under = Make("Under", {300, 200, 40, 40}, RGB(0, 0, 255));
    plat::Form& over = Make("Over", {300, 200, 40, 40}, RGB(255, 0, 0));
    // The handlers keep a reference to the caller's vector, so hits has to outlive every pump that
    // may deliver a click. TearDown clears the forms before it pumps again.
    under.MouseDown = [&hits](int) { hits.push_back("Under"); };
    over.MouseDown = [&hits](int) { hits.push_back("Over"); };
    return {under, over};
  }

  // Runs Qt's events until cond holds (false after the timeout).
  bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 3s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds returns without a pump,
    // and one that the last pump made true still counts after the deadline. The timeout is a lower
    // bound: a slow pump or a slow condition stretches it.
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      p->DoEvents();
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Shown, mapped by the window manager, and painted in its colour at (px, py).
  void ShowAndWait(plat::Form& f, int px, int py, std::uint32_t rgb) {
    f.Show();
    // The pixel is read from the screen at screen coordinates, so a window covered there by
    // another one does not pass. The colour is 0xRRGGBB: a form made with RGB(0, 200, 0) is waited
    // for as 0x00c800. A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(PumpUntil([&] {
      return desk.Viewable(f.hwnd()) && desk.Grab({px, py, 1, 1}).At(px, py) == rgb;
    })) << "window never showed "
        << std::hex << rgb << " at " << std::dec << px << "," << py;
  }

  void PumpFor(std::chrono::milliseconds ms) {
    // The condition never holds, so this runs to the timeout, and the false that comes back means
    // nothing.
    PumpUntil([] { return false; }, ms);
  }

  HRGN RegionOf(const std::vector<plat::RECT>& rects) {
    // The union grows from an empty region, so an empty list gives an empty region. The parts are
    // deleted here; the result belongs to the caller, who in these tests hands it on to
    // SetWindowRgn.
    HRGN all = p->CreateRectRgn(0, 0, 0, 0);
    for (const plat::RECT& r : rects) {
      HRGN one = p->CreateRectRgnIndirect(&r);
      p->CombineRgn(all, one, all, plat::RGN_OR);
      p->DeleteObject(one);
    }
    return all;
  }

  // A click at (x, y) with an X button (1 left, 2 middle, 3 right).
  void ClickAt(int x, int y, int button) {
    // The warp ends with a round trip to the server, so the pointer is in place before the button
    // goes down.
    WarpPointer(desk, x, y);
    desk.Click(button);
  }

  e2e::Desktop desk;
  std::unique_ptr<plat::qt::QtPlatform> p;
  // Declared after p, so that the forms are destroyed before the platform even where TearDown has
  // not cleared them.
  std::vector<std::unique_ptr<plat::Form>> forms;
};

// From edges to sizes, with right and bottom exclusive: {2, 3, 12, 9} becomes x 2, y 3, width 10,
// height 6. The order is kept, and it counts, since the tests compare whole vectors with the
// server's list.
std::vector<Rect> ToRects(const plat::Region& r) {
  std::vector<Rect> out;
  for (const plat::RECT& x : r.Rects()) out.push_back({x.left, x.top, x.right - x.left, x.bottom - x.top});
  return out;
}

TEST_F(QtPlatformTest, WindowShapeOnTheServerIsExactlyTheRegion) {
  const std::vector<std::vector<plat::RECT>> cases = {
      {{2, 3, 12, 9}},                                                                // one rectangle
      {{1, 1, 5, 5}, {6, 1, 10, 5}, {11, 1, 15, 5}, {16, 1, 20, 5}, {21, 1, 25, 5}},  // the gauge's boxes
      {{0, 0, 30, 4}, {10, 4, 20, 18}, {0, 18, 40, 20}},                              // bands of different widths
  };
  plat::Form& f = Make("ShapeTest", {100, 100, 40, 20});
  f.Show();
  for (const auto& rects : cases) {
    const HRGN rgn = RegionOf(rects);
    // On success the platform owns the region, and the test must not delete it. The live count of
    // one further down depends on that.
    ASSERT_EQ(p->SetWindowRgn(f.hwnd(), rgn, true), 1);
    Settle(*p);
    // The expected value is the region the platform holds, not the list above: a union may be cut
    // into other rectangles than those it was built from. For the ellipse below there is no list
    // to compare with at all.
    const plat::Region* held = p->WindowRegion(f.hwnd());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding), ToRects(*held));
  }
  const plat::RECT box{0, 0, 40, 20};
  ASSERT_EQ(p->SetWindowRgn(f.hwnd(), p->CreateEllipticRgnIndirect(&box), true), 1);
  Settle(*p);
  EXPECT_EQ(desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding), ToRects(*p->WindowRegion(f.hwnd())));
  // Each new region released the one before.
  EXPECT_EQ(p->LiveRegionCount(), 1);

  // A zero region takes the shape away. The server then reports the whole window as its bounding
  // shape, and the count falls to zero because the ellipse has been released.
  ASSERT_EQ(p->SetWindowRgn(f.hwnd(), 0, true), 1);
  Settle(*p);
  EXPECT_EQ(desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding), (std::vector<Rect>{{0, 0, 40, 20}}));
  EXPECT_EQ(p->LiveRegionCount(), 0);
}

TEST_F(QtPlatformTest, EmptyRegionLeavesNoPixelOfTheWindow) {
  plat::Form& f = Make("EmptyShape", {100, 100, 40, 20});
  f.Show();
  ASSERT_EQ(p->SetWindowRgn(f.hwnd(), p->CreateRectRgn(0, 0, 0, 0), true), 1);
  Settle(*p);
  const Rect window{0, 0, 40, 20};
  // How the server stores "nothing" is left open: no rectangle passes, and so does one that lies
  // outside the window. The four comparisons are the overlap test for half-open ranges, so a
  // rectangle starting at x = 40 touches the window without overlapping it.
  for (const Rect& r : desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding))
    EXPECT_FALSE(r.x < window.right() && window.x < r.right() && r.y < window.bottom() && window.y < r.bottom()) << r;
}

TEST_F(QtPlatformTest, DesktopShowsThroughTheShapeAndClicksOutsideGoBeneath) {
  std::vector<std::string> hits;
  const auto [under, over] = UnderAndOver(hits);
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(under, 330, 220, 0x0000ff));
  // Over keeps its left half, screen x 300 to 319. So 305 is inside its shape, and 330, 30 pixels
  // into the window, has to show Under's blue.
  ASSERT_EQ(p->SetWindowRgn(over.hwnd(), RegionOf({{0, 0, 20, 40}}), true), 1);
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(over, 305, 220, 0xff0000));
  EXPECT_EQ(desk.Grab({330, 220, 1, 1}).At(330, 220), 0x0000ffu);

  // Inside the shape first: a click activates and so raises the window it hits.
  ClickAt(305, 220, 1);
  ASSERT_TRUE(PumpUntil([&] { return hits.size() == 1; }));
  ClickAt(330, 220, 1);
  ASSERT_TRUE(PumpUntil([&] { return hits.size() == 2; }));
  EXPECT_EQ(hits, (std::vector<std::string>{"Over", "Under"}));
}

// A compositing manager appears and goes while a shaped window shows: while
// it holds the selection the window's rectangle is its bounding shape, its
// pixels outside the region are transparent and clicks there go beneath;
// afterwards the bounding shape cuts again.
TEST_F(QtPlatformTest, UnderACompositingManagerAlphaAndInputShapeCutTheWindow) {
  ASSERT_EQ(desk.SelectionOwner("_NET_WM_CM_S0"), 0u) << "needs a desktop without a compositing manager";
  std::vector<std::string> hits;
  const auto [under, over] = UnderAndOver(hits);
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(under, 330, 220, 0x0000ff));
  const std::vector<plat::RECT> left{{0, 0, 20, 40}};
  ASSERT_EQ(p->SetWindowRgn(over.hwnd(), RegionOf(left), true), 1);
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(over, 305, 220, 0xff0000));
  const std::vector<Rect> shape{{0, 0, 20, 40}};
  const std::vector<Rect> whole{{0, 0, 40, 40}};

  const HWND manager = TakeSelection(desk, "_NET_WM_CM_S0");
  // The platform hears of the new owner through an event, so the switch needs pumping and may take
  // a moment.
  ASSERT_TRUE(PumpUntil([&] { return desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Bounding) == whole; }));
  EXPECT_EQ(desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Input), shape);
  ASSERT_TRUE(PumpUntil([&] { return WindowPixel(desk, over.hwnd(), 30, 20) == 0u; }))
      << std::hex << WindowPixel(desk, over.hwnd(), 30, 20);
  // Inside the shape the pixel is opaque red: alpha 0xff above 0xff0000. Outside it, the whole
  // value including alpha has to be zero.
  EXPECT_EQ(WindowPixel(desk, over.hwnd(), 5, 20), 0xffff0000u);
  // A shape changed meanwhile is painted, not cut.
  const std::vector<plat::RECT> right{{20, 0, 40, 40}};
  ASSERT_EQ(p->SetWindowRgn(over.hwnd(), RegionOf(right), true), 1);
  // No PumpUntil here: once SetWindowRgn and Settle are done, both the input shape and the
  // repainted pixels must already be on the server.
  Settle(*p);
  EXPECT_EQ(desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Bounding), whole);
  EXPECT_EQ(desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Input), (std::vector<Rect>{{20, 0, 20, 40}}));
  EXPECT_EQ(WindowPixel(desk, over.hwnd(), 5, 20), 0u);
  EXPECT_EQ(WindowPixel(desk, over.hwnd(), 30, 20), 0xffff0000u);
  // With the right half as the shape, 305 lies outside and 330 inside, so the hits come as Under,
  // then Over.
  ClickAt(305, 220, 1);
  ASSERT_TRUE(PumpUntil([&] { return hits.size() == 1; }));
  ClickAt(330, 220, 1);
  ASSERT_TRUE(PumpUntil([&] { return hits.size() == 2; }));
  EXPECT_EQ(hits, (std::vector<std::string>{"Under", "Over"}));

  // The server drops a selection when its owner window is destroyed, which is how the platform
  // learns that the manager has gone. From here on the screen itself can be read again, as the
  // bounding shape does the cutting.
  desk.Destroy(manager);
  const std::vector<Rect> after{{20, 0, 20, 40}};
  ASSERT_TRUE(PumpUntil([&] { return desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Bounding) == after; }));
  // The input shape is the default again, which the bounding shape cuts.
  EXPECT_EQ(desk.ShapeRectangles(over.hwnd(), e2e::ShapeKind::Input), whole);
  ASSERT_TRUE(PumpUntil([&] { return desk.Grab({305, 220, 1, 1}).At(305, 220) == 0x0000ffu; }));
  EXPECT_EQ(desk.Grab({330, 220, 1, 1}).At(330, 220), 0xff0000u);
  ClickAt(305, 220, 1);
  ASSERT_TRUE(PumpUntil([&] { return hits.size() == 3; }));
  EXPECT_EQ(hits.back(), "Under");
  // What a later shape uncovers is the window's colour again.
  ASSERT_EQ(p->SetWindowRgn(over.hwnd(), RegionOf(left), true), 1);
  ASSERT_TRUE(PumpUntil([&] { return desk.Grab({305, 220, 1, 1}).At(305, 220) == 0xff0000u; }));
}

TEST_F(QtPlatformTest, StageWindowsHaveNoTaskbarOrPagerEntry) {
  if (!WindowManagerRunning(desk)) GTEST_SKIP() << "needs a window manager";
  plat::Form& stage = Make("StageWindow", {100, 100, 40, 20});
  plat::Form& dialog = Make("DialogWindow", {300, 100, 120, 60}, RGB(255, 255, 255), plat::Border::FixedDialog);
  // Both kinds of window are tried because they get the state in different ways: the window
  // manager looks after the dialog's, but leaves a borderless window that bypasses it alone.
  for (plat::Form* f : {&stage, &dialog}) {
    for (int round = 0; round < 2; ++round) {  // the manager drops the state while a window is hidden
      f->Show();
      ASSERT_TRUE(PumpUntil([&] {
        const auto state = desk.NetWmState(f->hwnd());
        return desk.Viewable(f->hwnd()) && Contains(state, "_NET_WM_STATE_SKIP_TASKBAR") &&
               Contains(state, "_NET_WM_STATE_SKIP_PAGER");
      })) << "round "
          << round;
      f->Hide();
      p->DoEvents();
    }
  }
}

TEST_F(QtPlatformTest, WindowsCarryRoleClassAndCaption) {
  plat::Form& f = Make("FrmRoleTest", {100, 100, 40, 20});
  // The form has not been shown, so these properties must be there from its creation, before a
  // window manager or another client first looks at it.
  Settle(*p);
  EXPECT_EQ(desk.StringProperty(f.hwnd(), "WM_WINDOW_ROLE"), "FrmRoleTest");
  // WM_CLASS is two strings, instance and class, each ended by a NUL. The explicit length of 16,
  // twice seven letters and a NUL, is needed because the constructor would otherwise stop at the
  // first NUL.
  EXPECT_EQ(desk.StringProperty(f.hwnd(), "WM_CLASS"), std::string("dosukoi\0dosukoi\0", 16));
  EXPECT_EQ(desk.StringProperty(f.hwnd(), "WM_NAME"), "FrmRoleTest caption");
}

// A borderless window bypasses the window manager: nothing frames it,
// reparents it or moves it. The dialog is managed and framed.
TEST_F(QtPlatformTest, BorderlessHasNoFrameAndFixedDialogOnlyCloses) {
  if (!WindowManagerRunning(desk)) GTEST_SKIP() << "needs a window manager";
  plat::Form& stage = Make("Frameless", {100, 100, 40, 20});
  plat::Form& dialog = Make("FixedDialog", {300, 300, 120, 60}, RGB(255, 255, 255), plat::Border::FixedDialog);
  stage.Show();
  dialog.Show();
  // The window manager writes the allowed actions once it has taken the dialog over, so a filled
  // list means that the dialog is managed. The frame checks below would come too early without it.
  ASSERT_TRUE(PumpUntil([&] {
    return desk.Viewable(stage.hwnd()) && !AtomList(desk, dialog.hwnd(), "_NET_WM_ALLOWED_ACTIONS").empty();
  }));
  EXPECT_TRUE(desk.OverrideRedirect(stage.hwnd()));
  EXPECT_EQ(desk.TopLevel(stage.hwnd()), stage.hwnd()) << "reparented into a frame";
  EXPECT_TRUE(CardinalList(desk, stage.hwnd(), "_NET_FRAME_EXTENTS").empty());
  EXPECT_EQ(desk.Geometry(stage.hwnd()), (Rect{100, 100, 40, 20}));
  EXPECT_FALSE(desk.OverrideRedirect(dialog.hwnd()));
  EXPECT_NE(desk.TopLevel(dialog.hwnd()), dialog.hwnd()) << "the dialog has no frame";
  // The extents are left, right, top, bottom, so index 2 is the height above the client area.
  // Should the property be missing, at() throws and the test fails instead of reading past the
  // end.
  EXPECT_GT(CardinalList(desk, dialog.hwnd(), "_NET_FRAME_EXTENTS").at(2), 0);  // a title bar
  const auto actions = AtomList(desk, dialog.hwnd(), "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_TRUE(Contains(actions, "_NET_WM_ACTION_CLOSE"));
  for (const char* a : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
    EXPECT_FALSE(Contains(actions, a)) << a;
  // The boxes on the title bar: flags, functions, decorations, ...
  const auto motif = MotifHints(desk, dialog.hwnd());
  ASSERT_GE(motif.size(), 3u);
  // Two of these share the value 1 << 5 but belong to different fields: kMinimize is a bit of the
  // decorations in motif[2], kCloseFunction one of the functions in motif[1].
  constexpr long kTitle = 1 << 3, kMinimize = 1 << 5, kMaximize = 1 << 6, kCloseFunction = 1 << 5;
  // The mask leaves other decorations, such as a border, open. What is fixed is that there is a
  // title and neither a minimize nor a maximize box.
  EXPECT_EQ(motif[2] & (kTitle | kMinimize | kMaximize), kTitle);
  EXPECT_NE(motif[1] & kCloseFunction, 0);
}

TEST_F(QtPlatformTest, ShowingKeepsTheFocusWhereItIsAndActivateTakesIt) {
  if (!WindowManagerRunning(desk)) GTEST_SKIP() << "needs a window manager";
  plat::Form& boy = Make("Boy", {100, 100, 40, 40});
  plat::Form& other = Make("Other", {200, 100, 40, 40});
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(boy, 120, 120, 0xffffff));
  boy.Activate();
  ASSERT_TRUE(PumpUntil([&] { return desk.KeyboardFocus() == boy.hwnd(); }));
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(other, 220, 120, 0xffffff));
  // Something that must not happen cannot be waited for, so the window manager gets a fixed time
  // in which it could still move the focus to the newly shown form.
  PumpFor(300ms);
  EXPECT_EQ(desk.KeyboardFocus(), boy.hwnd());
  other.Activate();
  EXPECT_TRUE(PumpUntil([&] { return desk.KeyboardFocus() == other.hwnd(); }));
}

TEST_F(QtPlatformTest, MovesAndShapesReachTheServerWhileTheProgramSleeps) {
  plat::Form& f = Make("Mover", {100, 300, 32, 34});
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 110, 310, 0xffffff));
  // Like a throw's flight: move (and here reshape), then sleep without pumping.
  struct Step {
    int x, y;
    plat::RECT shape;
  };
  const std::vector<Step> path = {
      {101, 296, {0, 0, 30, 30}}, {102, 294, {1, 2, 20, 25}}, {103, 294, {0, 5, 32, 34}}, {104, 296, {3, 3, 4, 4}}};
  std::vector<Rect> seenAt(path.size());
  std::vector<std::vector<Rect>> seenShape(path.size());
  // The watcher opens its own connection, so that its reads neither wait for the sleeping main
  // thread nor push that thread's requests out. It starts about 60 ms in and reads every 100 ms,
  // roughly at 60, 160, 260 and 360 ms, while the moves are made at about 0, 100, 200 and 300:
  // each read falls between two steps.
  std::thread watcher([&] {
    e2e::Desktop observer;
    std::this_thread::sleep_for(60ms);
    for (std::size_t i = 0; i < path.size(); ++i) {
      seenAt[i] = observer.Geometry(f.hwnd());
      seenShape[i] = observer.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding);
      std::this_thread::sleep_for(100ms);
    }
  });
  for (const Step& s : path) {
    f.Move(s.x * TPPX(), s.y * TPPY());
    p->SetWindowRgn(f.hwnd(), p->CreateRectRgnIndirect(&s.shape), true);
    // No pump follows the move and the reshape, so this Sleep has to send them to the server
    // before it pauses. Were they still queued, the watcher would read the step before.
    p->Sleep(100);
  }
  // The watcher fills the two vectors without a lock; they may be read only after this join.
  watcher.join();
  for (std::size_t i = 0; i < path.size(); ++i) {
    const plat::RECT& r = path[i].shape;
    EXPECT_EQ(seenAt[i].x, path[i].x) << "step " << i;
    EXPECT_EQ(seenAt[i].y, path[i].y) << "step " << i;
    EXPECT_EQ(seenShape[i], (std::vector<Rect>{{r.left, r.top, r.right - r.left, r.bottom - r.top}})) << "step " << i;
  }
}

// A hop moves a stage window two pixels up and back. The server's echo of
// such a move does not reach Qt, which still knows where the window is: a
// move back to a place Qt once heard of reaches the server, the window's
// corner maps to where the server has it, and a click there is the form's.
// Moves made faster than the echoes come back leave Qt no stale place either.
TEST_F(QtPlatformTest, MovesOfAStageWindowAreNotEchoedToQtWhichStillKnowsWhereItIs) {
  std::vector<std::string> hits;
  plat::Form& f = Make("Hopper", {200, 300, 30, 30}, RGB(0, 128, 0));
  f.MouseDown = [&hits](int) { hits.push_back("Hopper"); };
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 210, 310, 0x008000));
  auto placedAt = [&](int x, int y) {
    return PumpUntil([&] {
      const Rect g = desk.Geometry(f.hwnd());
      return g.x == x && g.y == y;
    });
  };
  for (int hop = 0; hop < 5; ++hop) {
    for (int y : {298, 300}) {
      // The count is taken before the move, so the wait below is for the echo of this very hop and
      // not for one left from an earlier hop.
      const long dropped = p->MoveEchoesDropped();
      f.Move(200 * TPPX(), y * TPPY());
      ASSERT_TRUE(placedAt(200, y)) << "hop " << hop << " to " << y;
      EXPECT_TRUE(PumpUntil([&] { return p->MoveEchoesDropped() > dropped; }, 1s))
          << "the echo of hop " << hop << " to " << y << " reached Qt";
    }
  }
  // Back and forth without a pump between: the echoes come late.
  for (int i = 0; i < 20; ++i) f.Move((i % 2 == 0 ? 240 : 200) * TPPX(), 300 * TPPY());
  // The last pass has i = 19, which is odd, so the window must come to rest at x = 200.
  ASSERT_TRUE(placedAt(200, 300));
  PumpFor(100ms);
  // The loop above passed through 240. If a late echo had left Qt believing that the window was
  // still there, it would see no change in this move and send nothing.
  f.Move(240 * TPPX(), 300 * TPPY());
  ASSERT_TRUE(placedAt(240, 300)) << "a move to where Qt once had the window never reached the server";
  const QWidget* widget = QWidget::find(WId(f.hwnd()));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->mapToGlobal(QPoint(0, 0)), QPoint(240, 300));
  // The checks above stand without an input device; only the click needs one. So the test ends
  // here as passed, not as skipped.
  if (!e2e::HasInputDevice()) return;
  desk.ClickAt(250, 310, 1);
  EXPECT_TRUE(PumpUntil([&] { return !hits.empty(); })) << "the click at the window's place went elsewhere";
}

TEST_F(QtPlatformTest, HiddenFormsHaveTheirSizeAndPlaceOnTheServer) {
  plat::Form& f = Make("Hidden", {0, 0, 1, 1});
  f.SetHeight(34 * TPPY());
  f.SetWidth(32 * TPPX());
  f.Move(610 * TPPX(), 700 * TPPY());
  // The second rectangle reaches the far corner of the 32 × 34 window, so a size left over from
  // the 1 × 1 start would cut it off.
  ASSERT_EQ(p->SetWindowRgn(f.hwnd(), RegionOf({{12, 2, 16, 3}, {0, 30, 32, 34}}), true), 1);
  // The window manager carries the configure requests out, a little later.
  EXPECT_TRUE(PumpUntil([&] { return desk.Geometry(f.hwnd()) == Rect{610, 700, 32, 34}; })) << desk.Geometry(f.hwnd());
  EXPECT_FALSE(desk.Viewable(f.hwnd()));
  // The input shape is the server's default, clipped to the window: every
  // shaped pixel must lie inside it.
  EXPECT_EQ(desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Input), (std::vector<Rect>{{0, 0, 32, 34}}));
}

TEST_F(QtPlatformTest, FixedDialogIsPlacedByItsClientArea) {
  plat::Form& box = Make("Placed", {0, 0, 263, 75}, RGB(255, 255, 255), plat::Border::FixedDialog);
  box.Move(508 * TPPX(), 362 * TPPY());  // before the frame is known
  box.Show();
  // The geometry read here is that of the form's own window, not of the frame around it. If the
  // frame's corner had been put at (508, 362), the title bar would push y below 362.
  EXPECT_TRUE(PumpUntil([&] {
    return desk.Viewable(box.hwnd()) && desk.Geometry(box.hwnd()) == Rect{508, 362, 263, 75};
  })) << desk.Geometry(box.hwnd());
  box.Move(300 * TPPX(), 200 * TPPY());  // and with a frame around it
  EXPECT_TRUE(PumpUntil([&] {
    return desk.Geometry(box.hwnd()) == Rect{300, 200, 263, 75};
  })) << desk.Geometry(box.hwnd());
}

TEST_F(QtPlatformTest, ScreenIsThePrimaryScreenLessThePanel) {
  // Qt learns of the panel's reserved strip through events, so these are taken in before the work
  // area is read.
  p->DoEvents();
  const plat::ScreenInfo s = p->Screen();
  const Rect screen = desk.Screen();
  EXPECT_EQ(s.screenPx, (plat::RECT{screen.x, screen.y, screen.right(), screen.bottom()}));
  const auto struts = PanelStruts(desk);
  if (struts.empty()) GTEST_SKIP() << "no panel reserves a strip";
  plat::RECT want{screen.x, screen.y, screen.right(), screen.bottom()};
  // Each value is a width measured from its own screen edge, so right and bottom are subtracted: a
  // strip of 30 at the bottom of a screen 1024 high gives 1024 - 30 = 994. Max and min keep the
  // widest strip on each side when there are several panels. The other eight values, where a strip
  // begins and ends along its edge, are not needed.
  for (const auto& v : struts) {  // left, right, top, bottom, ...
    want.left = std::max<std::int32_t>(want.left, std::int32_t(v[0]));
    want.right = std::min<std::int32_t>(want.right, std::int32_t(screen.right() - v[1]));
    want.top = std::max<std::int32_t>(want.top, std::int32_t(v[2]));
    want.bottom = std::min<std::int32_t>(want.bottom, std::int32_t(screen.bottom() - v[3]));
  }
  EXPECT_EQ(s.workAreaPx, want);
}

TEST_F(QtPlatformTest, CursorIsReadWhereverThePointerIs) {
  const Rect screen = desk.Screen();
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {screen.right() - 1, screen.bottom() - 1}, {123, 456}}) {
    WarpPointer(desk, x, y);
    // The start value lies off the screen, so a call that reports success without filling in the
    // point is caught.
    plat::POINT pt{-99, -99};
    ASSERT_TRUE(p->GetCursorPos(&pt));
    EXPECT_EQ(pt, (plat::POINT{x, y}));
  }
}

TEST_F(QtPlatformTest, MouseDownOnFormsAndLabelsReportsVbButtons) {
  plat::Form& f = Make("Clicks", {400, 300, 60, 30});
  plat::Label* label =
      f.AddLabel({"Label1", "", 30 * TPPX(), 0, 30 * TPPX(), 30 * TPPY(), {"Arial", 9, false}, plat::Align::Left});
  std::vector<std::pair<std::string, int>> got;
  f.MouseDown = [&](int b) { got.emplace_back("form", b); };
  label->MouseDown = [&](int b) { got.emplace_back("label", b); };
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 410, 310, 0xffffff));
  // xdotool's buttons: 1 left, 2 middle, 3 right.
  const std::vector<std::pair<int, int>> buttons = {
      {1, plat::vbLeftButton}, {3, plat::vbRightButton}, {2, plat::vbMiddleButton}};
  std::vector<std::pair<std::string, int>> want;
  // The label covers the right half of the form, offsets 30 to 59: x = 410 is offset 10, on the
  // form, and x = 445 is offset 45, on the label. Waiting after each click keeps the order fixed,
  // and a label click that also reached the form would leave an extra entry in got.
  for (auto [x, who] : std::vector<std::pair<int, std::string>>{{410, "form"}, {445, "label"}}) {
    for (auto [xbutton, vb] : buttons) {
      ClickAt(x, 315, xbutton);
      want.emplace_back(who, vb);
      ASSERT_TRUE(PumpUntil([&] { return got.size() == want.size(); }));
    }
  }
  EXPECT_EQ(got, want);
}

TEST_F(QtPlatformTest, PopupMenuReturnsWithTheMenuUpAndDrawnAndALaterPumpRunsTheChoice) {
  std::vector<std::string> chosen;
  auto item = [&](const char* name, const char* caption) {
    // The handler keeps the name as a pointer, which is fine because the callers pass string
    // literals. It refers to the test's chosen, so the menu has to be closed before the test
    // returns.
    return plat::MenuItem{name, caption, {}, [&chosen, name] { chosen.emplace_back(name); }};
  };
  const std::vector<plat::MenuItem> items = {
      {"mNow", "今の成績", {item("mSyouhai", " 0勝 0負")}, {}},
      item("sep002", "-"),
      item("mver", "バージョン情報"),
      item("sep001", "-"),
      item("mend", "終了"),
  };
  WarpPointer(desk, 500, 300);
  EXPECT_FALSE(p->MenuOpen());
  p->PopupMenu(items);
  // Nothing is pumped between PopupMenu and these checks, as the test is about the state at the
  // moment it returns.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "no menu up when PopupMenu returned";
  EXPECT_TRUE(p->MenuOpen());
  ASSERT_NE(menu->windowHandle(), nullptr);
  EXPECT_TRUE(menu->windowHandle()->isExposed()) << "the menu is not yet mapped and drawn";
  std::vector<std::string> shown;
  for (QAction* a : menu->actions()) shown.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  std::string tally;
  if (QMenu* sub = menu->actions().at(0)->menu()) tally = sub->actions().at(0)->text().toStdString();
  EXPECT_EQ(menu->pos(), QPoint(500, 300));
  EXPECT_EQ(shown, (std::vector<std::string>{"今の成績", "-", "バージョン情報", "-", "終了"}));
  EXPECT_EQ(tally, " 0勝 0負");
  // The first Down selects the tally, the second passes over the separator to the version entry,
  // and Return picks it. The keys are only queued here; the choice runs in the pump below.
  desk.Key("Down");
  desk.Key("Down");
  desk.Key("Return");
  EXPECT_TRUE(PumpUntil([&] { return !p->MenuOpen(); })) << "the menu stayed open";
  EXPECT_EQ(chosen, (std::vector<std::string>{"mver"}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(QtPlatformTest, PumpsTimersAndPausesGoOnWhileTheMenuIsUp) {
  std::vector<std::string> chosen;
  plat::Form& f = Make("UnderTheMenu", {480, 280, 200, 100}, RGB(0, 0, 255));
  plat::Timer* t = f.AddTimer("Timer1", 30);
  int ticks = 0;
  t->Tick = [&] { ++ticks; };
  t->SetEnabled(true);
  WarpPointer(desk, 500, 300);
  p->PopupMenu({{"mver", "バージョン情報", {}, [&] { chosen.emplace_back("mver"); }}});
  // Should a pump wait for the menu, this ends the wait.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [] {
    while (QWidget* w = QApplication::activePopupWidget()) w->hide();
  });
  // The rescue comes at 3 seconds, far beyond both the 600 ms loop and the 200 ms limit. A pump
  // that blocks on the menu thus fails the checks below instead of hanging the test.
  rescue.start(3000);
  // A bout's rhythm: a pump, a pause, a pump.
  std::chrono::steady_clock::duration longestPump{};
  const auto end = std::chrono::steady_clock::now() + 600ms;
  while (std::chrono::steady_clock::now() < end) {
    const auto before = std::chrono::steady_clock::now();
    p->DoEvents();
    longestPump = std::max(longestPump, std::chrono::steady_clock::now() - before);
    p->Sleep(50);
  }
  EXPECT_LT(longestPump, 200ms) << "a pump waited for the menu";
  // A round takes at least the 50 ms of its pause, so 600 ms hold about 12. Even if the 30 ms
  // timer ticked just once in a round, 8 would leave room for a slow machine.
  EXPECT_GE(ticks, 8) << "the timer stood still under the menu";
  EXPECT_TRUE(p->MenuOpen());
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the menu went away";
  EXPECT_TRUE(menu->isVisible());
  desk.Key("Escape");
  EXPECT_TRUE(PumpUntil([&] { return !p->MenuOpen(); })) << "Esc left the menu open";
  EXPECT_TRUE(chosen.empty());
}

TEST_F(QtPlatformTest, FormShownUnderAnOpenMenuLeavesItOpenAndAboveAndTimersRunUnderIt) {
  std::vector<std::string> chosen;
  p->PopupMenu({{"mver", "バージョン情報", {}, [&] { chosen.emplace_back("mver"); }}});
  plat::Form& f = Make("OverTheMenu", {480, 280, 200, 100}, RGB(0, 0, 255));
  plat::Timer* t = f.AddTimer("Timer1", 30);
  int ticks = 0;
  t->Tick = [&] { ++ticks; };
  t->SetEnabled(true);
  WarpPointer(desk, 500, 300);
  bool shown = false, stillOpen = false, above = false;
  int ticksBefore = 0;
  // The callback returns false to be called again and true when it is done. The first call shows
  // the form; later ones wait until three more ticks have come and the server has the form mapped,
  // and then take the readings and pick the entry.
  e2e::PumpAMenu(*p, [&](QMenu& menu) {
    if (!shown) {
      f.Show();
      shown = true;
      ticksBefore = ticks;
      return false;
    }
    if (ticks < ticksBefore + 3 || !desk.Viewable(f.hwnd())) return false;  // the form is up, time passes
    stillOpen = menu.isVisible();
    const auto stack = desk.Stacking();
    // Positions run from the bottom of the stack to the top, so the larger one is above. Top-level
    // windows are compared because a managed window would appear in the stack as its frame.
    const auto pos = [&](e2e::WindowId w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    above = pos(desk.TopLevel(menu.winId())) > pos(desk.TopLevel(f.hwnd()));
    desk.Key("Down");
    desk.Key("Return");
    return true;
  });
  EXPECT_TRUE(stillOpen) << "showing the form closed the menu";
  EXPECT_TRUE(above) << "the form stands over the menu";
  EXPECT_EQ(chosen, (std::vector<std::string>{"mver"}));
}

TEST_F(QtPlatformTest, PictureIsPaintedUnscaledAtTheCornerOverTheBackColour) {
  const plat::Bitmap bitmap = TestBitmap(7, 5);
  plat::Form& f = Make("Picture", {600, 200, 12, 9}, RGB(0, 200, 0));
  f.SetPicture(p->LoadPicture(bitmap));
  // (611, 208) is the form's last pixel, offset (11, 8), which the 7 × 5 picture does not reach.
  // So the back colour is the one to wait for.
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 611, 208, 0x00c800));
  PumpFor(50ms);
  const e2e::Capture c = desk.Grab({600, 200, 12, 9});
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const std::uint32_t want = x < 7 && y < 5 ? bitmap.At(x, y) : 0x00c800u;
      ASSERT_EQ(c.At(600 + x, 200 + y), want) << x << "," << y;
    }
}

TEST_F(QtPlatformTest, PicturesAndShapesGrowAsBlocksAtDevicePixelRatioTwo) {
  if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2")) {
    // Qt fixes the scale factor when the application starts: this test runs
    // again in a process of its own.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name();
    // The link is resolved here, in this process; in the child, /proc/self/exe would name env.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child finds QT_SCALE_FACTOR set to 2 and goes past this branch, so it starts no further
    // process. Its exit status carries the result back.
    EXPECT_EQ(e2e::Run({"env", "QT_SCALE_FACTOR=2", exe, self}), 0);
    return;
  }
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  const plat::Bitmap bitmap = TestBitmap(7, 5);
  plat::Form& f = Make("Ratio2", {200, 150, 12, 9}, RGB(0, 200, 0));
  f.SetPicture(p->LoadPicture(bitmap));
  ASSERT_EQ(p->SetWindowRgn(f.hwnd(), RegionOf({{0, 0, 4, 3}, {2, 3, 12, 9}}), true), 1);
  // The form is given in the game's pixels, the screen is read in device pixels. The form's corner
  // (200, 150) lands on (400, 300), and the offset (22, 16) is its last game pixel (11, 8), past
  // the picture and inside the shape.
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 2 * 200 + 22, 2 * 150 + 16, 0x00c800));
  PumpFor(50ms);
  EXPECT_EQ(desk.Geometry(f.hwnd()), (Rect{400, 300, 24, 18}));
  EXPECT_EQ(desk.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding),
            (std::vector<Rect>{{0, 0, 8, 6}, {4, 6, 20, 12}}));
  const e2e::Capture c = desk.Grab({400, 300, 24, 18});
  const plat::Region shape = *p->WindowRegion(f.hwnd());
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 24; ++x) {
      // Halving maps a 2 × 2 block of device pixels to one game pixel: columns 6 and 7 both belong
      // to column 3. Pixels outside the shape show what lies behind the window, so they are left
      // out.
      if (!shape.Contains(x / 2, y / 2)) continue;
      const std::uint32_t want = x / 2 < 7 && y / 2 < 5 ? bitmap.At(x / 2, y / 2) : 0x00c800u;
      ASSERT_EQ(c.At(400 + x, 300 + y), want) << x << "," << y;
    }
}

TEST_F(QtPlatformTest, LinesArePaintedInTheirColourAcrossTheForm) {
  plat::Form& f = Make("Lines", {600, 400, 40, 20});
  // The lines begin left of the form and end far beyond its right edge, so they must be clipped
  // and not shortened: the checks below read the first and the last column too. Row 8 lies between
  // the lines and must stay white.
  f.AddLine({"Line1(2)", -9 * TPPX(), 5 * TPPY(), 700 * TPPX(), 5 * TPPY(), RGB(255, 0, 0), 1});
  f.AddLine({"Line1(3)", -3 * TPPX(), 12 * TPPY(), 700 * TPPX(), 12 * TPPY(), RGB(0, 0, 255), 3});
  // The system's text colour, as the desktop's palette has it.
  f.AddLine({"Line1(4)", -3 * TPPX(), 17 * TPPY(), 700 * TPPX(), 17 * TPPY(), plat::vbWindowText, 1});
  const std::uint32_t text = QApplication::palette().color(QPalette::Active, QPalette::WindowText).rgb() & 0xffffffu;
  // With a white text colour the third line could not be told from the form's background, and its
  // check would prove nothing.
  ASSERT_NE(text, 0xffffffu);
  ASSERT_NO_FATAL_FAILURE(ShowAndWait(f, 610, 405, 0xff0000));
  const e2e::Capture c = desk.Grab({600, 400, 40, 20});
  for (int x : {0, 20, 39}) {
    EXPECT_EQ(c.At(600 + x, 405), 0xff0000u) << x;
    EXPECT_EQ(c.At(600 + x, 412), 0x0000ffu) << x;
    EXPECT_EQ(c.At(600 + x, 417), text) << x;
    EXPECT_EQ(c.At(600 + x, 408), 0xffffffu) << x;
  }
}

TEST_F(QtPlatformTest, FormFontsMapToFacesThisDesktopHas) {
  const std::vector<std::pair<std::string, QString>> cases = {
      {"ＭＳ Ｐ明朝", "IPAPMincho"}, {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}};
  plat::Form& f = Make("Fonts", {0, 0, 100, 100});
  for (const auto& [face, want] : cases) f.AddLabel({face, "熊さんと相撲", 0, 0, 1000, 300, {face, 9.75, true}});
  const QWidget* w = QWidget::find(WId(f.hwnd()));
  ASSERT_NE(w, nullptr);
  for (const auto& [face, want] : cases) {
    // The labels are told apart by the family they asked for, which QFont keeps as given;
    // QFontInfo below names the face really used. The first label is just a start value: if no
    // family matched, the comparison would be made with that one.
    const auto* label = w->findChild<QLabel*>();
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->font().family() == QString::fromStdString(face)) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(QFontInfo(label->font()).family(), want) << face;
  }
  // Japanese text in the Mincho face comes from the face itself.
  QFont mincho(QString::fromStdString("ＭＳ Ｐ明朝"));
  // Drawing text would hide a missing glyph, as Qt then borrows one from another font. QRawFont
  // stands for a single face and does not borrow.
  EXPECT_TRUE(QRawFont::fromFont(mincho).supportsCharacter(QChar(u'熊')));
}

TEST_F(QtPlatformTest, RndIsUniformOnTheHalfOpenUnitInterval) {
  p->Randomize();
  double sum = 0;
  int low = 0;
  for (int i = 0; i < 20000; ++i) {
    const double r = p->Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    low += r < 0.25;
  }
  // The margins are wide enough for any seed. Over 20000 draws the mean strays by about 0.002 and
  // the share below a quarter by about 0.003, so 0.02 is more than six times either.
  EXPECT_NEAR(sum / 20000, 0.5, 0.02);
  EXPECT_NEAR(low / 20000.0, 0.25, 0.02);
}

#ifdef DOSUKOI_EXE
TEST(ProgramWithoutDisplay, SaysSoInOneLineAndExitsWithStatusTwo) {
  const auto [status, text] = e2e::RunShellForErrors(std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + DOSUKOI_EXE);
  EXPECT_EQ(status, 2);
  ASSERT_FALSE(text.empty());
  // The first newline is also the last character: exactly one line, and a finished one. Text
  // without a newline fails too, since find then returns npos.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_NE(text.find("DISPLAY"), std::string::npos) << text;
}
#endif

}  // namespace

// --- the direct Xlib calls ---------------------------------------------------
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

void WarpPointer(const e2e::Desktop& d, int x, int y) {
  // With no source window the move is unconditional, and with the root as destination x and y are
  // absolute screen positions. The XSync returns once the server has moved the pointer.
  XWarpPointer(d.display(), 0, d.root(), 0, 0, 0, 0, x, y);
  XSync(d.display(), False);
}

// Reads at most 256 items; a longer property is cut off there without notice. A property that is
// missing, has another type than the one asked for, or is not of format 32 gives an empty vector.
std::vector<long> Longs(const e2e::Desktop& d, Window w, const char* property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d.display(), w, XInternAtom(d.display(), property, False), 0, 256, False, type, &actual,
                         &format, &n, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 data as an array of long, even where a long has 64 bits, so n
    // counts longs and the cast must not be to a 32-bit type.
    if (format == 32) out.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
    XFree(data);
  }
  return out;
}

std::vector<std::string> AtomList(const e2e::Desktop& d, HWND w, const char* property) {
  std::vector<std::string> names;
  for (long a : Longs(d, w, property, XA_ATOM)) {
    if (char* name = XGetAtomName(d.display(), Atom(a))) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

std::vector<long> CardinalList(const e2e::Desktop& d, HWND w, const char* property) {
  return Longs(d, w, property, XA_CARDINAL);
}

// The property's type is not one of the predefined atoms, so any type is accepted.
std::vector<long> MotifHints(const e2e::Desktop& d, HWND w) { return Longs(d, w, "_MOTIF_WM_HINTS", AnyPropertyType); }

bool WindowManagerRunning(const e2e::Desktop& d) {
  // A window manager that follows the EWMH standard announces itself with this property on the
  // root window.
  return !Longs(d, d.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

HWND TakeSelection(const e2e::Desktop& d, const char* selection) {
  // A tiny window that is never mapped, just to own the selection. InputOnly demands the depth and
  // border width of zero given here. The caller has to destroy it to give the selection up.
  const Window owner = XCreateWindow(d.display(), d.root(), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XSetSelectionOwner(d.display(), XInternAtom(d.display(), selection, False), owner, CurrentTime);
  // Once this returns the server has changed the owner, so the caller need wait only for the
  // platform's reaction.
  XSync(d.display(), False);
  return owner;
}

std::uint32_t WindowPixel(const e2e::Desktop& d, HWND w, int x, int y) {
  XImage* image = XGetImage(d.display(), w, x, y, 1, 1, AllPlanes, ZPixmap);
  // A failed read gives a value that is neither of the two the tests look for, 0 and 0xffff0000,
  // so it cannot pass for a transparent or a painted pixel.
  if (image == nullptr) return 0xdeadbeef;
  const auto pixel = std::uint32_t(XGetPixel(image, 0, 0));
  XDestroyImage(image);
  return pixel;
}

std::vector<std::vector<long>> PanelStruts(const e2e::Desktop& d) {
  std::vector<std::vector<long>> out;
  // The whole tree is walked, not just the root's children, because a window manager may have put
  // the panel's window inside a frame, and the property stays on the inner window.
  std::vector<Window> todo{d.root()};
  while (!todo.empty()) {
    const Window w = todo.back();
    todo.pop_back();
    // The property is defined as twelve values; a list of any other length is passed over, so
    // callers may index the first four without a check.
    if (auto s = Longs(d, w, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL); s.size() == 12) out.push_back(s);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d.display(), w, &root, &parent, &children, &n)) {
      // A window without children leaves the pointer null and n zero, and the insert then adds
      // nothing. A list that does come back is Xlib's memory and is freed after copying.
      todo.insert(todo.end(), children, children + n);
      if (children != nullptr) XFree(children);
    }
  }
  return out;
}

}  // namespace
