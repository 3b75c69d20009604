// What wakes the program's watch on the desktop (x11_desktop.h): a dock
// that comes after start-up, changes its strut, moves or hides is followed
// on every desktop; under a manager that lists its docks (openbox), an
// ordinary window's title, user time, moves and an override-redirect popup
// send the watch no event at all. And a burst of dock changes makes one
// reading of the desktop for every settling time it spans, which ends where
// a fresh reading does.
//
// Runs in-process: the watch's events are handled only when a test asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "desktop.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/x11_desktop.h"

namespace {

using namespace std::chrono_literals;
using e2e::Rect;
using e2e::WindowId;

// Xlib's macros clash with GoogleTest: its uses are at the end.
WindowId CreateDock(const e2e::Desktop& d, Rect r, long strutBottom, bool typeNow);
void SetDockType(const e2e::Desktop& d, WindowId w);
void SetStrutBottom(const e2e::Desktop& d, WindowId w, long bottom);
void MoveResize(const e2e::Desktop& d, WindowId w, Rect r);
void Map(const e2e::Desktop& d, WindowId w, bool map);
void SetTitle(const e2e::Desktop& d, WindowId w, const std::string& title);
void SetUserTime(const e2e::Desktop& d, WindowId w, long time);
WindowId CreatePopup(const e2e::Desktop& d, Rect r);
std::vector<long> FrameExtents(const e2e::Desktop& d, WindowId w);

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "desktop_watch_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
}

std::string Wm() {
  const char* wm = std::getenv("DOSUKOI_WM");
  return wm != nullptr && *wm != '\0' ? wm : "openbox";
}

class DesktopWatchOnAnyDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    watch = plat::x11::DesktopWatch::Open();
    ASSERT_NE(watch, nullptr);
    watch->Read();
    Drain();
  }
  void TearDown() override {
    for (WindowId w : made) desk.Destroy(w);
    desk.Sync();
  }
  // Every event the server has sent so far; true when one asks for a reading.
  bool Drain() {
    watch->Sync();
    return watch->TakeEvents();
  }
  // Waits for an event that asks for a reading (the manager acts on its own time).
  bool WaitForReading() {
    return e2e::WaitUntil([&] { return Drain(); }, 5s);
  }
  // Waits until the manager has done with what came before (an earlier
  // test's windows going): 300 ms without an event that asks for a reading.
  void Settle() {
    auto quietSince = std::chrono::steady_clock::now();
    e2e::WaitUntil(
        [&] {
          if (Drain()) quietSince = std::chrono::steady_clock::now();
          return std::chrono::steady_clock::now() - quietSince >= 300ms;
        },
        5s);
  }
  const plat::x11::DockWindow* Dock(const plat::x11::DesktopState& s, Rect r) {
    for (const auto& dock : s.docks) {
      if (dock.rect.left == r.x && dock.rect.top == r.y && dock.rect.right == r.right() &&
          dock.rect.bottom == r.bottom())
        return &dock;
    }
    return nullptr;
  }
  WindowId Made(WindowId w) {
    made.push_back(w);
    return w;
  }

  e2e::Desktop desk;
  std::unique_ptr<plat::x11::DesktopWatch> watch;
  std::vector<WindowId> made;
};

TEST_F(DesktopWatchOnAnyDesktop, DockComingAfterStartIsFollowedThroughItsChanges) {
  const Rect screen = desk.Screen();
  const Rect first{0, screen.bottom() - 40, screen.width, 40};
  const WindowId dock = Made(CreateDock(desk, first, 40, true));
  Map(desk, dock, true);
  ASSERT_TRUE(WaitForReading()) << "the dock's arrival asked for no reading";
  auto s = watch->Read();
  const auto* seen = Dock(s, first);
  ASSERT_NE(seen, nullptr) << "the reading has no dock at " << first;
  EXPECT_TRUE(seen->viewable);
  ASSERT_EQ(seen->strutPartial.size(), 12u);
  EXPECT_EQ(seen->strutPartial[3], 40);
  Drain();

  SetStrutBottom(desk, dock, 60);
  ASSERT_TRUE(WaitForReading()) << "the strut's change asked for no reading";
  s = watch->Read();
  ASSERT_NE(seen = Dock(s, first), nullptr);
  ASSERT_EQ(seen->strutPartial.size(), 12u);
  EXPECT_EQ(seen->strutPartial[3], 60);
  Drain();

  const Rect moved{0, screen.bottom() - 100, screen.width, 100};
  MoveResize(desk, dock, moved);
  ASSERT_TRUE(WaitForReading()) << "the dock's move asked for no reading";
  s = watch->Read();
  ASSERT_NE(Dock(s, moved), nullptr) << "the reading has no dock at " << moved;
  Drain();

  Map(desk, dock, false);
  ASSERT_TRUE(WaitForReading()) << "the dock hiding asked for no reading";
  s = watch->Read();
  const auto* hidden = Dock(s, moved);
  EXPECT_TRUE(hidden == nullptr || !hidden->viewable) << "the hidden dock still shows in the reading";
}

// Without a manager (or one that keeps docks out of its list), a window
// may become a dock after it is mapped.
TEST_F(DesktopWatchOnAnyDesktop, WindowTypedDockAfterMappingIsFollowedWithoutAListingManager) {
  if (Wm() == "openbox" || Wm() == "xfce" || Wm() == "monitors")
    GTEST_SKIP() << Wm() << " lists its docks, which set their type before mapping";
  const Rect screen = desk.Screen();
  const Rect r{0, screen.bottom() - 40, screen.width, 40};
  const WindowId w = Made(CreateDock(desk, r, 0, false));
  Map(desk, w, true);
  ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(w); }, 5s));
  Drain();
  watch->Read();
  Drain();
  SetDockType(desk, w);
  ASSERT_TRUE(WaitForReading()) << "the type set after mapping asked for no reading";
  const auto s = watch->Read();
  // A tiling manager has given the window a place of its own.
  const auto* seen = Dock(s, desk.Geometry(w));
  ASSERT_NE(seen, nullptr) << "the reading has no dock at " << desk.Geometry(w);
  EXPECT_TRUE(seen->dockType);
}

TEST_F(DesktopWatchOnAnyDesktop, OrdinaryWindowsSendNoEventUnderAManagerThatListsItsDocks) {
  if (Wm() != "openbox") GTEST_SKIP() << "needs openbox, which lists its docks";
  Settle();
  const WindowId w = Made(desk.CreateNormalWindow({100, 100, 200, 120}, 0x808080, "ordinary"));
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const auto list = desk.ClientList();
        return std::find(list.begin(), list.end(), w) != list.end() && desk.Viewable(w);
      },
      5s));
  EXPECT_FALSE(Drain()) << "an ordinary window's arrival asked for a reading";
  const WindowId popup = Made(CreatePopup(desk, {300, 300, 120, 20}));
  // The manager activates the new window in its own time, and the root's
  // _NET_ACTIVE_WINDOW reaches the watch as every root property does: wait
  // until no event at all has come for 300 ms.
  long before = watch->EventsTaken();
  auto quietSince = std::chrono::steady_clock::now();
  e2e::WaitUntil(
      [&] {
        Drain();
        if (watch->EventsTaken() != before) {
          before = watch->EventsTaken();
          quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince >= 300ms;
      },
      5s);

  for (int i = 0; i < 50; ++i) {
    SetTitle(desk, w, "title " + std::to_string(i));
    SetUserTime(desk, w, 1000 + i);
    MoveResize(desk, w, {100 + i, 100 + i, 200, 120});
    Map(desk, popup, i % 2 == 0);
  }
  Map(desk, popup, false);
  // The manager has moved the frame to the last place asked (its top left
  // corner, the window inside by the frame's extents): it has handled every
  // request.
  const auto extents = FrameExtents(desk, w);  // left, right, top, bottom
  ASSERT_EQ(extents.size(), 4u);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return desk.Geometry(w).x == 149 + extents[0] && desk.Geometry(w).y == 149 + extents[2]; }, 5s))
      << "the window is at " << desk.Geometry(w);
  EXPECT_FALSE(Drain());
  EXPECT_EQ(watch->EventsTaken(), before) << "ordinary windows' changes reached the watch";
}

// Changes that come within the settling time make one reading, and the
// platform ends where a fresh reading puts it.
TEST_F(DesktopWatchOnAnyDesktop, BurstOfDockChangesMakesFewReadingsEndingAsAFreshOne) {
  if (Wm() != "openbox") GTEST_SKIP() << "needs openbox and its panel";
  plat::qt::QtPlatform p;
  const Rect screen = desk.Screen();
  const Rect r{0, screen.bottom() - 40, screen.width, 40};
  const WindowId dock = Made(CreateDock(desk, r, 40, true));
  Map(desk, dock, true);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        p.DoEvents();
        return p.Screen().workAreaPx.bottom == screen.bottom() - 40;
      },
      5s))
      << "the dock's strut never reached the screen";

  const int before = p.DesktopReadings();
  const auto start = std::chrono::steady_clock::now();
  constexpr int kChanges = 8;
  for (int i = 1; i <= kChanges; ++i) {
    SetStrutBottom(desk, dock, 40 + 5 * i);
    desk.Sync();
    p.DoEvents();
  }
  const auto burst = std::chrono::steady_clock::now() - start;
  const int last = screen.bottom() - 40 - 5 * kChanges;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        p.DoEvents();
        return p.Screen().workAreaPx.bottom == last;
      },
      5s))
      << "the last strut never reached the screen: " << p.Screen().workAreaPx.bottom;
  // One reading for every settling time the burst spans, one more for the
  // manager's _NET_WORKAREA that may follow the last strut after them, and
  // always fewer than one a change.
  const auto windows = 1 + burst / std::chrono::milliseconds(plat::qt::kDesktopSettleMs);
  EXPECT_GE(p.DesktopReadings() - before, 1);
  EXPECT_LE(p.DesktopReadings() - before, std::min<long>(windows + 1, kChanges - 1))
      << "the burst took " << std::chrono::duration<double, std::milli>(burst).count() << " ms";

  auto fresh = plat::x11::DesktopWatch::Open();
  const auto area = plat::x11::ComputeWorkArea(fresh->Read(), 160);
  EXPECT_EQ(p.Screen().workAreaPx, area.area);
}

}  // namespace

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

void SetDockType(const e2e::Desktop& d, WindowId w) {
  const Atom dock = XInternAtom(d.display(), "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d.display(), w, XInternAtom(d.display(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  d.Sync();
}

void SetStrutBottom(const e2e::Desktop& d, WindowId w, long bottom) {
  const long partial[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, 4095};
  XChangeProperty(d.display(), w, XInternAtom(d.display(), "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
  d.Sync();
}

WindowId CreateDock(const e2e::Desktop& d, Rect r, long strutBottom, bool typeNow) {
  XSetWindowAttributes a{};
  a.background_pixel = 0x404040;
  const Window w = XCreateWindow(d.display(), d.root(), r.x, r.y, unsigned(r.width), unsigned(r.height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = r.x, hints.y = r.y, hints.width = r.width, hints.height = r.height;
  XSetWMNormalHints(d.display(), w, &hints);
  if (typeNow) SetDockType(d, w);
  if (strutBottom > 0) SetStrutBottom(d, w, strutBottom);
  d.Sync();
  return w;
}

void MoveResize(const e2e::Desktop& d, WindowId w, Rect r) {
  XMoveResizeWindow(d.display(), w, r.x, r.y, unsigned(r.width), unsigned(r.height));
  d.Sync();
}

void Map(const e2e::Desktop& d, WindowId w, bool map) {
  if (map) {
    XMapWindow(d.display(), w);
  } else {
    XUnmapWindow(d.display(), w);
  }
  d.Sync();
}

void SetTitle(const e2e::Desktop& d, WindowId w, const std::string& title) {
  XStoreName(d.display(), w, title.c_str());
  XChangeProperty(d.display(), w, XInternAtom(d.display(), "_NET_WM_NAME", False),
                  XInternAtom(d.display(), "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  d.Sync();
}

void SetUserTime(const e2e::Desktop& d, WindowId w, long time) {
  XChangeProperty(d.display(), w, XInternAtom(d.display(), "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&time), 1);
  d.Sync();
}

WindowId CreatePopup(const e2e::Desktop& d, Rect r) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0xffffe0;
  const Window w = XCreateWindow(d.display(), d.root(), r.x, r.y, unsigned(r.width), unsigned(r.height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  d.Sync();
  return w;
}

}  // namespace

namespace {

std::vector<long> FrameExtents(const e2e::Desktop& d, WindowId w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* v = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d.display(), w, XInternAtom(d.display(), "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &n, &after, &v) == Success &&
      v != nullptr) {
    if (format == 32) out.assign(reinterpret_cast<const long*>(v), reinterpret_cast<const long*>(v) + n);
    XFree(v);
  }
  return out;
}

}  // namespace
