// The game's windows under Wine, found from the X side: Wine sets no
// WM_WINDOW_ROLE, so they are told apart by class and geometry.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "platform/region.h"
#include "sprites/outlines.h"
#include "stage_placement.h"

namespace wine_e2e {

// A window of the program: Wine names its windows' class after the file.
inline bool IsGames(const e2e::Desktop& desk, e2e::WindowId w) {
  static const std::string file = std::filesystem::path(DOSUKOI_WIN_EXE).filename().string();
  return desk.StringProperty(w, "WM_CLASS").rfind(file, 0) == 0;
}

// The one window of the game with exactly this geometry; nothing when there
// is none or more than one.
inline std::optional<e2e::WindowId> FindAt(const e2e::Desktop& desk, const e2e::Rect& r) {
  std::optional<e2e::WindowId> found;
  for (e2e::WindowId w : desk.AllWindows()) {
    if (!IsGames(desk, w) || desk.Geometry(w) != r) continue;
    if (found) return std::nullopt;
    found = w;
  }
  return found;
}

// The window is in front: its frame holds the keyboard focus (neither None
// nor PointerRoot). Wine hands the focus to a new window a moment after it
// maps.
inline bool HasKeyboard(const e2e::Desktop& desk, e2e::WindowId w) {
  const e2e::WindowId focus = desk.KeyboardFocus();
  return focus > 1 && desk.TopLevel(focus) == desk.TopLevel(w);
}

// dosukoi.exe started on the desktop, its stage found: the ring, the message
// box, the bear and the bout's set-up window, each by where it stands.
class StageFixture : public testing::Test {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    desk.MouseMove(5, 5);
    Start();
  }

  void TearDown() override {
    // The server takes every process of the prefix with it.
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-k"});
    e2e::Run({DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, "wineserver", "-w"});
    if (game) game->Kill();
  }

  void Start() {
    using namespace std::chrono_literals;
    game = std::make_unique<e2e::Program>(DOSUKOI_WINE_ENV,
                                          std::vector<std::string>{"--prefix", DOSUKOI_WINE_PREFIX, DOSUKOI_WIN_EXE});
    // A 96 dpi screen: a game pixel is a screen pixel.
    const std::map<std::string, e2e::Rect> at =
        e2e::ExpectedStageRects(0, desk.Screen().width, desk.WorkArea().bottom());
    ringAt = at.at("FrmBase");
    mboxAt = at.at("FrmMbox");
    const e2e::Rect bearAt = at.at("frmCom");
    const e2e::Rect dispAt = at.at("FrmDisp");
    const bool found = e2e::WaitUntil(
        [&] {
          ring = FindAt(desk, ringAt);
          mbox = FindAt(desk, mboxAt);
          bear = FindAt(desk, bearAt);
          disp = FindAt(desk, dispAt);
          return disp && ring && mbox && bear && desk.Viewable(*ring) && desk.Viewable(*mbox);
        },
        60s);
    ASSERT_TRUE(found) << "the stage never came up";
    stage.clear();
    for (e2e::WindowId w : desk.AllWindows())
      if (IsGames(desk, w)) stage.insert(w);
  }

  // The game's viewable menus: popups that are not the stage's windows, nor
  // the one-pixel window that holds the keyboard while a menu is open.
  std::vector<e2e::WindowId> Menus() const {
    std::vector<e2e::WindowId> out;
    for (e2e::WindowId w : desk.ViewablePopups())
      if (IsGames(desk, w) && desk.Geometry(w).width > 1 && stage.count(w) == 0) out.push_back(w);
    return out;
  }

  // An opaque pixel near the ring's left end, clear of the wrestlers.
  std::pair<int, int> RingPixel() const {
    const plat::Region shape = [] {
      std::vector<plat::RECT> rects;
      for (const e2e::Rect& r : e2e::OutlineRects(0)) rects.push_back({r.x, r.y, r.right(), r.bottom()});
      return plat::Region::FromRects(rects);
    }();
    const int y = ringAt.height - 4;
    for (int x = 0; x < ringAt.width; ++x)
      if (shape.Contains(x, y) && shape.Contains(x + 2, y)) return {ringAt.x + x + 2, ringAt.y + y};
    return {ringAt.x + ringAt.width / 2, ringAt.y + y};
  }

  std::optional<e2e::WindowId> VersionBox() const {
    for (e2e::WindowId w : desk.AllWindows())
      if (IsGames(desk, w) && desk.Viewable(w) && desk.StringProperty(w, "_NET_WM_NAME") == "バージョン情報") return w;
    return std::nullopt;
  }

  void ClickMbox() { desk.ClickAt(mboxAt.x + 10, mboxAt.y + 5, 1); }

  e2e::Desktop desk;
  std::unique_ptr<e2e::Program> game;
  e2e::Rect ringAt, mboxAt;
  std::optional<e2e::WindowId> ring, mbox, bear, disp;
  std::set<e2e::WindowId> stage;  // every window of the game before any menu
};

}  // namespace wine_e2e
