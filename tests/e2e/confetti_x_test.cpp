// Confetti on a real X server, in this process through the Qt platform: each
// flake window is shaped to its flakes, shows its colour inside them and the
// desktop between them, has no taskbar or pager entry, takes no input, and
// is gone after the end; and a click on a flake over the message box ends
// the celebration of the whole stage.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "confetti/rgn_snow.h"
#include "desktop.h"
#include "platform/numbers.h"
#include "platform/qt/qt_platform.h"
#include "platform/region.h"
#include "stage/game.h"
#include "stage/stage.h"

namespace {

using namespace std::chrono_literals;
using plat::Region;

constexpr std::uint32_t kDesktopColour = 0x3a6ea5;

struct Colour {
  plat::COLORREF colorref;
  std::uint32_t rgb;  // as the screen reads back
};
constexpr std::array<Colour, 3> kColours{{
    {plat::RGB(255, 0, 0), 0xff0000},
    {plat::RGB(0, 255, 0), 0x00ff00},
    {plat::RGB(0, 0, 255), 0x0000ff},
}};

// The flake's pixel rectangle by the shape rule.
plat::RECT FlakeRect(const confetti::SnowFlake& f, double tpp) {
  const double span = f.nFlakeSize + 1.0;
  const std::int32_t div = plat::RoundEven(tpp);
  return {plat::RoundEven(f.sgX / tpp), plat::RoundEven(f.sgY / tpp), plat::RoundEven(f.sgX + tpp * span) / div,
          plat::RoundEven(f.sgY + tpp * span) / div};
}

// What of an object's flakes shows: their union inside the window.
Region Flakes(const confetti::cRGNSnow& snow, double tpp, int width, int height, bool round = false) {
  Region all;
  for (const confetti::SnowFlake& f : snow.Flakes()) {
    const plat::RECT rc = FlakeRect(f, tpp);
    all = Region::Combine(all, round ? Region::FromEllipse(rc) : Region::FromRect(rc), plat::RGN_OR);
  }
  return Region::Combine(all, Region::FromRect({0, 0, width, height}), plat::RGN_AND);
}

Region FromX(const std::vector<e2e::Rect>& rects, int width, int height) {
  std::vector<plat::RECT> out;
  for (const e2e::Rect& r : rects) out.push_back({r.x, r.y, r.right(), r.bottom()});
  return Region::Combine(Region::FromRects(out), Region::FromRect({0, 0, width, height}), plat::RGN_AND);
}

class ConfettiOnDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc_, argv_);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  void SetUp() override {
    if (e2e::HasInputDevice()) desk.MouseMove(2, 2);  // out of the way of the screenshots
    platform = std::make_unique<plat::qt::QtPlatform>();
    tpp = platform->Screen().twipsPerPixelX;
  }

  void TearDown() override {
    snows.clear();
    Pump(200ms);
  }

  // Lets Qt deliver what is pending (paints, deferred deletes) for a while.
  static void Pump(std::chrono::milliseconds ms) {
    e2e::WaitUntil(
        [] {
          QCoreApplication::processEvents();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return false;
        },
        ms);
  }

  // Objects over a rectangle in pixels, moved in turn as the celebration does.
  void Start(e2e::Rect where, double nSize, double nSpeed, bool round = false, bool pile = false) {
    area_ = where;
    for (const Colour& c : kColours) {
      snows.push_back(std::make_unique<confetti::cRGNSnow>(*platform));
      snows.back()->RGNSnowInit(area_.x * tpp, area_.y * tpp, area_.width * tpp, area_.height * tpp, 30, c.colorref,
                                nSize, nSpeed, round, pile);
    }
  }
  void Move(int rounds) {
    for (int i = 0; i < rounds; ++i)
      for (auto& s : snows) s->RGNSnowMove();
  }
  e2e::WindowId FlakeWindow(std::size_t k) const { return e2e::WindowId(snows[k]->FlakeWindow()->hwnd()); }

  // What shows of one window: its pixels inside the area, and its colour.
  struct Shown {
    Region region;
    std::uint32_t rgb;
  };

  // The flake windows of every object.
  std::vector<Shown> FlakesShown(bool round = false) const {
    std::vector<Shown> shown;
    for (std::size_t k = 0; k < snows.size(); ++k)
      shown.push_back({Flakes(*snows[k], tpp, area_.width, area_.height, round), kColours[k].rgb});
    return shown;
  }

  // Every pixel of the area shows the colour of the windows that cover it,
  // or the desktop where none does; pixels that windows of different colours
  // cover are left out (their stacking is the window manager's). Returns the
  // number of mismatches and counts the pixels that showed each colour.
  int CheckPixels(const std::vector<Shown>& shown, std::map<std::uint32_t, int>& coloured, std::string& first) const {
    const e2e::Capture cap = desk.Grab(area_);
    coloured.clear();
    int bad = 0;
    for (int y = 0; y < area_.height; ++y) {
      for (int x = 0; x < area_.width; ++x) {
        std::uint32_t want = kDesktopColour;
        bool mixed = false;
        for (const Shown& s : shown) {
          if (!s.region.Contains(x, y)) continue;
          mixed = mixed || (want != kDesktopColour && want != s.rgb);
          want = s.rgb;
        }
        if (mixed) continue;
        const std::uint32_t got = cap.At(area_.x + x, area_.y + y);
        if (got == want) {
          ++coloured[got];
          continue;
        }
        if (bad++ == 0) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "pixel %d,%d of the area is %06x, not %06x", x, y, got, want);
          first = buf;
        }
      }
    }
    return bad;
  }

  // Waits until the screen shows exactly these windows over the desktop;
  // returns the pixels that showed each colour.
  std::map<std::uint32_t, int> ExpectOnScreen(const std::vector<Shown>& shown) {
    std::map<std::uint32_t, int> coloured;
    std::string first;
    int bad = 0;
    e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          desk.Sync();
          bad = CheckPixels(shown, coloured, first);
          return bad == 0;
        },
        5s);
    EXPECT_EQ(bad, 0) << first;
    return coloured;
  }
  void ExpectEveryColourShows(const std::vector<Shown>& shown) {
    std::map<std::uint32_t, int> coloured = ExpectOnScreen(shown);
    for (const Colour& c : kColours) EXPECT_GT(coloured[c.rgb], 0) << std::hex << c.rgb << " does not show";
  }

  // Flakes of each object that lie wholly inside the area.
  int FlakesInside(const confetti::cRGNSnow& snow) const {
    int n = 0;
    for (const confetti::SnowFlake& f : snow.Flakes()) {
      const plat::RECT rc = FlakeRect(f, tpp);
      n += rc.left >= 0 && rc.top >= 0 && rc.right <= area_.width && rc.bottom <= area_.height && rc.left < rc.right;
    }
    return n;
  }

  static inline int argc_ = 1;
  static inline char name_[] = "confetti_x_test";
  static inline char* argv_[] = {name_, nullptr};
  static inline QApplication* app_ = nullptr;

  e2e::Desktop desk;
  std::unique_ptr<plat::qt::QtPlatform> platform;
  double tpp = 15;
  e2e::Rect area_;
  std::vector<std::unique_ptr<confetti::cRGNSnow>> snows;
};

TEST_F(ConfettiOnDesktop, FlakeWindowsAreShapedColouredAndGoneAfterTheEnd) {
  const e2e::Rect where{200, 100, 600, 400};
  Start(where, -8, -150);
  Move(40);

  for (std::size_t k = 0; k < snows.size(); ++k) {
    SCOPED_TRACE(k);
    const e2e::WindowId w = FlakeWindow(k);
    const auto mine = desk.FindByRole("frmRGNCommon");
    ASSERT_NE(std::find(mine.begin(), mine.end(), w), mine.end()) << "the flake window is a frmRGNCommon";
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          return desk.Viewable(w) && desk.Geometry(w) == where;
        },
        5s))
        << "shown over the area: " << desk.Geometry(w);
    EXPECT_EQ(FromX(desk.ShapeRectangles(w, e2e::ShapeKind::Bounding), area_.width, area_.height),
              Flakes(*snows[k], tpp, area_.width, area_.height))
        << "its shape is its flakes";
    const auto state = desk.NetWmState(w);
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_PAGER"));
  }
  ExpectEveryColourShows(FlakesShown());

  for (auto& s : snows) s->RGNSnowEnd();
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        Pump(20ms);
        return desk.FindByRole("frmRGNCommon").empty();
      },
      5s))
      << "the windows are gone";
  EXPECT_EQ(platform->LiveRegionCount(), 0);
  ExpectOnScreen({});  // the desktop everywhere
}

TEST_F(ConfettiOnDesktop, RoundFlakesAndThePileShowOnTheDesktop) {
  const e2e::Rect where{300, 200, 300, 150};
  Start(where, -8, -150, true, true);
  Move(60);
  for (std::size_t k = 0; k < snows.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(snows[k]->PileWindow(), nullptr);
    const auto pileWindow = e2e::WindowId(snows[k]->PileWindow()->hwnd());
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          return desk.Viewable(pileWindow);
        },
        5s))
        << "after sixty moves every object has a pile";
    const Region* pile = platform->WindowRegion(plat::HWND(pileWindow));
    ASSERT_NE(pile, nullptr);
    const Region inside = Region::Combine(*pile, Region::FromRect({0, 0, area_.width, area_.height}), plat::RGN_AND);
    EXPECT_FALSE(inside.Empty());
    // The shapes reach the server once Qt's connection is flushed.
    const Region flakes = Flakes(*snows[k], tpp, area_.width, area_.height, true);
    const auto shapeOf = [&](e2e::WindowId w) {
      return FromX(desk.ShapeRectangles(w, e2e::ShapeKind::Bounding), area_.width, area_.height);
    };
    e2e::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          return shapeOf(pileWindow) == inside && shapeOf(FlakeWindow(k)) == flakes;
        },
        5s);
    EXPECT_EQ(shapeOf(pileWindow), inside);
    EXPECT_EQ(shapeOf(FlakeWindow(k)), flakes);
  }
  std::vector<Shown> shown = FlakesShown(true);
  for (std::size_t k = 0; k < snows.size(); ++k) {
    const Region* pile = platform->WindowRegion(snows[k]->PileWindow()->hwnd());
    shown.push_back({Region::Combine(*pile, Region::FromRect({0, 0, area_.width, area_.height}), plat::RGN_AND),
                     kColours[k].rgb});
  }
  ExpectEveryColourShows(shown);
  for (auto& s : snows) s->RGNSnowEnd();
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        Pump(20ms);
        return desk.FindByRole("frmRGNCommon").empty();
      },
      5s));
  EXPECT_EQ(platform->LiveRegionCount(), 0);
}

// Every shape change replaces only the bounding shape; the input shape
// stays empty, so a click on a flake goes to whatever lies beneath.
TEST_F(ConfettiOnDesktop, FlakeAndPileWindowsTakeNoInputThroughEveryShapeChange) {
  Start({300, 200, 300, 150}, -8, -150, false, true);
  int shaped = 0;
  for (int move = 0; move < 60; ++move) {
    Move(1);
    QCoreApplication::processEvents();
    desk.Sync();
    for (const auto& snow : snows) {
      for (const plat::Form* f : {snow->FlakeWindow(), snow->PileWindow()}) {
        if (f == nullptr) continue;
        const auto w = e2e::WindowId(f->hwnd());
        ASSERT_TRUE(desk.ShapeRectangles(w, e2e::ShapeKind::Input).empty()) << "input shape after move " << move;
        shaped += !desk.ShapeRectangles(w, e2e::ShapeKind::Bounding).empty();
      }
    }
  }
  EXPECT_GT(shaped, 0) << "no window ever had a shape";
  for (auto& s : snows) s->RGNSnowEnd();
}

// The celebration's own flakes over its own area (148 × 85 pixels, centred,
// standing on the work area's bottom) are spread over the area after a few
// hundred moves. Leaves a screenshot for the documentation.
//
// How many of an object's 30 flakes lie wholly inside is random: over 3,000
// seeds on the simulated desktop it was 14 on average and from 5 to 23, so a
// bound per object would fail one run in a few hundred. Of all 120, the
// average is 56 with a spread of about 5; a quarter is five spreads below.
TEST_F(ConfettiOnDesktop, CelebrationFlakesFallIntoTheirAreaInTheirColours) {
  const e2e::Rect work = desk.WorkArea();
  const e2e::Rect where{(desk.Screen().width - 148) / 2, work.bottom() - 85, 148, 85};
  Start(where, -5, -12);
  Move(400);
  int inside = 0;
  for (const auto& s : snows) inside += FlakesInside(*s);
  EXPECT_GE(inside, 30);
  ExpectEveryColourShows(FlakesShown());
  std::filesystem::create_directories(DOSUKOI_E2E_OUTPUT_DIR);
  EXPECT_TRUE(desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/confetti.png"));
  for (auto& s : snows) s->RGNSnowEnd();
}

// The whole stage in this process, ended in a clean sweep: while the
// confetti falls, a click on a pixel of a flake that lies over the message
// box reaches the message box and sets up the next match's first bout. The
// click is made under a server grab, so the flake is still there when the
// server delivers it.
TEST(CelebrationOnDesktop, AClickOnAFlakeOverTheMessageBoxEndsIt) {
  if (!e2e::HasInputDevice()) GTEST_SKIP() << "this desktop has no input device (weston's headless backend)";
  static int argc = 1;
  static char name[] = "confetti_x_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  e2e::Desktop desk;
  desk.MouseMove(2, 2);
  plat::qt::QtPlatform platform;
  auto game = std::make_unique<stage::Game>(platform);
  stage::Game& g = *game;
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
  const auto mbox = e2e::WindowId(g.FrmMbox.form->hwnd());

  std::optional<std::pair<int, int>> clicked;
  bool endedByIt = false;
  std::thread player([&] {
    e2e::Desktop eye;
    // A pixel at least one pixel inside a flake's rectangle and inside the
    // message box, which no other flake window of another colour covers.
    auto pick = [&]() -> std::optional<std::pair<int, int>> {
      const e2e::Rect box = eye.Geometry(mbox);
      for (e2e::WindowId w : eye.FindByRole("frmRGNCommon")) {
        if (!eye.Viewable(w)) continue;
        const e2e::Rect at = eye.Geometry(w);
        for (const e2e::Rect& r : eye.ShapeRectangles(w, e2e::ShapeKind::Bounding)) {
          if (r.width < 3 || r.height < 3) continue;
          const int x = at.x + r.x + r.width / 2, y = at.y + r.y + r.height / 2;
          if (box.Contains(x, y) && at.Contains(x, y)) return std::pair{x, y};
        }
      }
      return std::nullopt;
    };
    auto confettiGone = [&] {
      const auto all = eye.FindByRole("frmRGNCommon");
      return std::none_of(all.begin(), all.end(), [&](e2e::WindowId w) { return eye.Viewable(w); });
    };
    e2e::WaitUntil(
        [&] {
          clicked = eye.ClickUnderGrab(pick, 1);
          return clicked.has_value();
        },
        60s);
    endedByIt = clicked.has_value() && e2e::WaitUntil(confettiGone, 3s);
    // Otherwise end the celebration by clicks beside the flakes, so that the
    // test can fail instead of hanging.
    const e2e::Rect box = eye.Geometry(mbox);
    for (int i = 0; i < 20 && !confettiGone(); ++i) {
      eye.ClickUnderGrab([&] { return std::optional{std::pair{box.x + 1 + i, box.y + 1}}; }, 1);
      e2e::WaitUntil(confettiGone, 500ms);
    }
  });
  // A 3-0 match ending: the celebration runs until the message box is clicked.
  g.sMatchState = stage::MatchState::Play;
  g.nWins = 3;
  g.nLosses = 0;
  stage::EndMatch(g);
  player.join();
  ASSERT_TRUE(clicked) << "no flake ever lay over the message box";
  EXPECT_TRUE(endedByIt) << "the click on a flake at " << clicked->first << ',' << clicked->second
                         << " did not reach the message box";
  EXPECT_EQ(g.sMatchState, stage::MatchState::Wait);
  EXPECT_TRUE(g.colSnow.empty());
  EXPECT_TRUE(g.FrmDisp->Visible()) << "the next bout is not set up";
  EXPECT_EQ(g.FrmMbox.Label1->Caption(), "一回目");
  // The stage's windows go with the game, before other tests look for theirs.
  game.reset();
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return desk.FindByRole("FrmMbox").empty() && desk.FindByRole("FrmBase").empty();
      },
      5s));
}

}  // namespace
