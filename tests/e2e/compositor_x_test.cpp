// What a compositor shows of the stage and of the confetti, read from its
// own output: the sprites' outline pixels and nothing else. A Wayland
// compositor's XWayland may ignore the X shape, and a compositing window
// manager may draw shadows around opaque windows; the windows' alpha channel
// must cut them and keep the shadows away. Every pixel outside the outlines
// must read as it did before the program started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "confetti/rgn_snow.h"
#include "desktop.h"
#include "outline_rects.h"
#include "platform/bmp.h"
#include "platform/qt/qt_platform.h"
#include "screenshot.h"
#include "sprites/outlines.h"
#include "sprites/pose.h"
#include "sprites/poses.h"

namespace {

using e2e::Rect;
using namespace std::chrono_literals;

std::string Hex(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x", c);
  return buf;
}

// A window as it should show: opaque inside its outline (relative to
// rect), where it shows its picture when it has one, or its colour.
struct Shown {
  std::string name;
  Rect rect;
  std::vector<Rect> outline;
  std::optional<plat::Bitmap> picture;
  std::optional<std::uint32_t> colour;
  bool Covers(int x, int y) const {
    return rect.Contains(x, y) && std::any_of(outline.begin(), outline.end(),
                                              [&](const Rect& r) { return r.Contains(x - rect.x, y - rect.y); });
  }
  std::optional<std::uint32_t> Expected(int x, int y) const {
    if (picture) return picture->At(x - rect.x, y - rect.y);
    return colour;
  }
};

// mutter shades its own background and, where it repaints part of it, may
// round a channel one step differently; a shadow darkens far more.
constexpr int kShadeTolerance = 2;

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
  return most;
}

// Compares a screenshot with what should show: the reference wherever no
// window's outline covers a pixel, the window's own pixel where exactly one
// does (where several do, their stacking is the compositor's). Returns a
// description of the mismatches; empty when there is none.
std::string Mismatches(const e2e::Capture& shot, const e2e::Capture& reference, const std::vector<Shown>& shown,
                       const Rect& area) {
  int outside = 0, inside = 0, checkedInside = 0;
  std::string first;
  auto note = [&](int x, int y, std::uint32_t want, const std::string& where) {
    if (!first.empty()) return;
    std::ostringstream s;
    s << "first at " << x << ',' << y << ' ' << where << ": " << Hex(shot.At(x, y)) << " instead of " << Hex(want);
    first = s.str();
  };
  for (int y = area.y; y < area.bottom(); ++y) {
    for (int x = area.x; x < area.right(); ++x) {
      const Shown* by = nullptr;
      int covers = 0;
      for (const Shown& s : shown) {
        if (s.Covers(x, y)) {
          by = &s;
          ++covers;
        }
      }
      if (covers == 0) {
        if (ChannelDistance(shot.At(x, y), reference.At(x, y)) > kShadeTolerance) {
          ++outside;
          note(x, y, reference.At(x, y), "outside every outline");
        }
      } else if (covers == 1) {
        const auto want = by->Expected(x, y);
        if (!want) continue;
        ++checkedInside;
        if (shot.At(x, y) != *want) {
          ++inside;
          note(x, y, *want, "inside " + by->name);
        }
      }
    }
  }
  if (outside == 0 && inside == 0 && checkedInside > 0) return {};
  std::ostringstream s;
  s << outside << " pixels outside the outlines changed, " << inside << " of " << checkedInside
    << " inside show the wrong colour; " << first;
  return s.str();
}

class CompositorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::HasInputDevice()) desk.MouseMove(2, 2);  // out of the way of the screenshots
    // A compositing window manager composites once it owns the selection.
    const std::string wm = e2e::WindowManager();
    if (wm == "mutter" || wm == "marco" || wm == "xfwm4") {
      ASSERT_TRUE(e2e::WaitUntil([&] { return desk.SelectionOwner("_NET_WM_CM_S0") != 0; }, 30s))
          << wm << " never took the compositing manager selection";
    }
    ASSERT_TRUE(CompositorPaints()) << "a window of the test's own never showed on the screen";
    reference = SteadyScreen();
    ASSERT_TRUE(reference) << "the desktop never held still";
  }

  static void SetUpTestSuite() {
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc_, argv_);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  // Shows a small window of its own and waits until the screen shows it,
  // then gone again: after that the compositor paints the desktop as it
  // will behind the program (mutter paints a background of its own once it
  // has started).
  bool CompositorPaints() const {
    constexpr std::uint32_t kProbe = 0xff00ff;
    const Rect at{desk.WorkArea().x + 8, desk.WorkArea().y + 8, 24, 24};
    auto shows = [&] {
      QCoreApplication::processEvents();
      return e2e::ScreenShot(desk).At(at.x + 12, at.y + 12) == kProbe;
    };
    bool shown = false;
    {
      QWidget probe(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
      probe.setGeometry(at.x, at.y, at.width, at.height);
      QPalette palette = probe.palette();
      palette.setColor(QPalette::Window, QColor(QRgb(kProbe)));
      probe.setPalette(palette);
      probe.setAutoFillBackground(true);
      probe.show();
      shown = e2e::WaitUntil(shows, 20s);
    }
    return shown && e2e::WaitUntil([&] { return !shows(); }, 10s);
  }

  // A screenshot that three in a row agree on: the compositor is done with
  // what it had to paint.
  std::optional<e2e::Capture> SteadyScreen() const {
    std::optional<e2e::Capture> last;
    int same = 0;
    e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          e2e::Capture shot = e2e::ScreenShot(desk);
          same = last && Equal(*last, shot) ? same + 1 : 0;
          last = std::move(shot);
          return same >= 2;
        },
        20s);
    if (same < 2) return std::nullopt;
    return last;
  }

  static bool Equal(const e2e::Capture& a, const e2e::Capture& b) {
    if (!(a.area() == b.area())) return false;
    for (int y = a.area().y; y < a.area().bottom(); ++y)
      for (int x = a.area().x; x < a.area().right(); ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  }

  // Waits until the screen shows what it should; returns the last mismatch.
  std::string WaitForScreen(const std::vector<Shown>& shown, const Rect& area,
                            std::chrono::milliseconds timeout = 15s) const {
    std::string problem = "no screenshot";
    std::optional<e2e::Capture> last;
    e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          last = e2e::ScreenShot(desk);
          problem = Mismatches(*last, *reference, shown, area);
          return problem.empty();
        },
        timeout);
    if (!problem.empty() && last) {
      // What the screen showed, for a look at the failure.
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
      const std::string path = std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/" + test->test_suite_name() + "." +
                               test->name() + "-" + e2e::WindowManager() + ".ppm";
      if (e2e::WritePpm(*last, path)) problem += " (screen saved in " + path + ")";
    }
    return problem;
  }

  // Unloaded forms' widgets go with the next pumps.
  static void DeleteUnloaded() {
    e2e::WaitUntil(
        [] {
          QCoreApplication::processEvents();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return false;
        },
        200ms);
  }

  e2e::Desktop desk;
  std::optional<e2e::Capture> reference;

 private:
  static inline int argc_ = 1;
  static inline char arg0_[] = "e2e_tests";
  static inline char* argv_[] = {arg0_, nullptr};
  static inline QApplication* app_ = nullptr;
};

// The stage after start-up on a compositing desktop.
class StageOnCompositor : public CompositorFixture {
 protected:
  void SetUp() override {
    CompositorFixture::SetUp();
    if (HasFatalFailure()) return;
    sprites::RGN_LoadData();
    game = std::make_unique<e2e::Program>(DOSUKOI_EXE);
    ASSERT_TRUE(desk.WaitForViewable("FrmMbox", 20s)) << "the stage never appeared";
  }
  void TearDown() override {
    if (game) {
      EXPECT_TRUE(game->Running()) << "the game ended during the test, status " << game->ExitStatus();
      game->Kill();
    }
  }
  std::unique_ptr<e2e::Program> game;
};

TEST_F(StageOnCompositor, SpritesShowTheirOutlinesPixelsAndNothingAroundThem) {
  // What stands after start-up: the ring, the gauge, the boy and the message
  // box (a plain rectangle, its text not checked). The bear and the face-off
  // figure are hidden, so their place shows the desktop.
  struct Sprite {
    const char* role;
    int pose;  // -1: the message box
  };
  constexpr std::array<Sprite, 4> kShown{{{"FrmBase", 0}, {"frmPow", 7}, {"frmPlayer", 6}, {"FrmMbox", -1}}};
  std::vector<Shown> shown;
  for (const Sprite& s : kShown) {
    const auto w = desk.WaitForViewable(s.role, 5s);
    ASSERT_TRUE(w) << s.role << " is not shown";
    Shown one{s.role, desk.Geometry(*w), {}, {}, {}};
    if (s.pose >= 0) {
      one.outline = e2e::OutlineRects(s.pose);
      const auto bytes = assets::PoseBmp(s.pose);
      one.picture = plat::DecodeBmp(bytes.data(), bytes.size());
      ASSERT_TRUE(one.picture) << s.role;
    } else {
      one.outline = {{0, 0, one.rect.width, one.rect.height}};
    }
    shown.push_back(std::move(one));
  }
  // A panel's pixels (its clock) may change; the stage stands in the work area.
  const std::string problem = WaitForScreen(shown, desk.WorkArea());
  EXPECT_TRUE(problem.empty()) << problem;
}

// A sprite window of this process, dressed in one pose after another while
// it is shown, as the bout does: of each earlier pose nothing may be left.
class PoseOnCompositor : public CompositorFixture {
 protected:
  void SetUp() override {
    CompositorFixture::SetUp();
    platform = std::make_unique<plat::qt::QtPlatform>();
    sprites::RGN_LoadData();
  }
  std::unique_ptr<plat::qt::QtPlatform> platform;
};

TEST_F(PoseOnCompositor, EachPoseLeavesNothingOfTheOneBefore) {
  sprites::frm_RGN_Picture store;
  const sprites::PoseContext c{*platform, store, "compositor_x_test"};
  auto form = platform->CreateForm({.name = "frmPlayer", .caption = "Form1"});
  constexpr int kAll = sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE;
  sprites::RGN_SetPose(c, sprites::kBoyReady, *form, kAll);
  const double tpp = platform->Screen().twipsPerPixelX;
  form->Move(400 * tpp, 300 * tpp);
  form->Show();
  // Same size and a new outline; larger; smaller again; an empty corner.
  for (int pose : {sprites::kBoyPushing, sprites::kBoyOnBack, sprites::kBoyReady, sprites::kBoyFaceDown}) {
    SCOPED_TRACE(pose);
    sprites::RGN_SetPose(c, pose, *form, kAll);
    const auto bytes = assets::PoseBmp(pose);
    Shown shown{"pose " + std::to_string(pose),
                desk.Geometry(e2e::WindowId(form->hwnd())),
                e2e::OutlineRects(pose),
                plat::DecodeBmp(bytes.data(), bytes.size()),
                {}};
    ASSERT_TRUE(shown.picture);
    const std::string problem = WaitForScreen({shown}, desk.WorkArea());
    EXPECT_TRUE(problem.empty()) << problem;
  }
  form->Unload();
  DeleteUnloaded();
  EXPECT_EQ(platform->LiveRegionCount(), 0);
}

// Confetti windows made in this process, through the Qt platform.
class ConfettiOnCompositor : public CompositorFixture {
 protected:
  void SetUp() override {
    CompositorFixture::SetUp();
    platform = std::make_unique<plat::qt::QtPlatform>();
  }
  void TearDown() override {
    snows.clear();
    DeleteUnloaded();
  }

  // The window's region as the program holds it; under a compositing
  // manager its bounding shape is the whole window.
  std::vector<Rect> RegionRects(plat::HWND hwnd) const {
    std::vector<Rect> rects;
    if (const plat::Region* region = platform->WindowRegion(hwnd)) {
      for (const plat::RECT& r : region->Rects()) rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    return rects;
  }

  std::unique_ptr<plat::qt::QtPlatform> platform;
  std::vector<std::unique_ptr<confetti::cRGNSnow>> snows;
};

// The windows' regions are the flakes and the pile (the confetti tests
// prove that); here the compositor must show exactly those shapes.
TEST_F(ConfettiOnCompositor, FlakesAndPilesShowOnlyTheirShapes) {
  struct Colour {
    plat::COLORREF colorref;
    std::uint32_t rgb;
  };
  constexpr std::array<Colour, 3> kColours{
      {{plat::RGB(255, 0, 0), 0xff0000}, {plat::RGB(0, 255, 0), 0x00ff00}, {plat::RGB(0, 0, 255), 0x0000ff}}};
  const Rect area{300, 200, 320, 200};
  const double tpp = platform->Screen().twipsPerPixelX;
  for (const Colour& c : kColours) {
    snows.push_back(std::make_unique<confetti::cRGNSnow>(*platform));
    snows.back()->RGNSnowInit(area.x * tpp, area.y * tpp, area.width * tpp, area.height * tpp, 30, c.colorref, -8, -150,
                              true, true);
  }
  // A step at the celebration's pace: a compositor given a burst of shape
  // changes with no pause may keep an earlier one.
  const auto step = [&] {
    QCoreApplication::processEvents();
    for (auto& s : snows) s->RGNSnowMove();
    platform->Sleep(40);
  };
  // Long enough for round flakes to have piled up at the bottom.
  for (int i = 0; i < 80; ++i) step();

  // mutter now and then shows a window through the shapes of an earlier step
  // until the next change, though the window holds the right pixels; the
  // confetti never stands still in a celebration, so a few more steps may
  // bring the screen right. A fault of the windows' own shows at every step.
  constexpr int kSteps = 4;
  std::string problem;
  for (int attempt = 0; attempt < kSteps; ++attempt) {
    if (attempt > 0) step();
    std::vector<Shown> shown;
    for (std::size_t k = 0; k < snows.size(); ++k) {
      for (const plat::Form* form : {snows[k]->FlakeWindow(), snows[k]->PileWindow()}) {
        ASSERT_NE(form, nullptr);
        const auto w = e2e::WindowId(form->hwnd());
        ASSERT_TRUE(e2e::WaitUntil(
            [&] {
              QCoreApplication::processEvents();
              return desk.Viewable(w);
            },
            5s));
        shown.push_back(
            {"confetti " + Hex(kColours[k].rgb), desk.Geometry(w), RegionRects(form->hwnd()), {}, kColours[k].rgb});
      }
    }
    problem = WaitForScreen(shown, desk.WorkArea(), attempt + 1 < kSteps ? 3s : 15s);
    if (problem.empty()) break;
  }
  EXPECT_TRUE(problem.empty()) << problem;

  for (auto& s : snows) s->RGNSnowEnd();
  EXPECT_EQ(platform->LiveRegionCount(), 0);
}

}  // namespace
