// Plasma's panels read from its configuration as Plasma 6.3 writes it, and
// the work area held above a floating panel's drawn top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/plasma_panels.h"

namespace {

using plat::RECT;
using plat::x11::HoldAbovePlasmaPanels;
using plat::x11::ParsePlasmaPanels;
using plat::x11::PlasmaPanel;

// A new user's desktop: the folder view, the bottom panel (containment 2)
// and the system tray's containment, which is no panel.
const std::string kApplets = R"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][1]
activityId=5d3c7f8b
formfactor=0
lastScreen=0
location=0
plugin=org.kde.plasma.folder

[Containments][2]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][2][Applets][15]
immutability=1
plugin=org.kde.plasma.digitalclock

[Containments][8]
formfactor=2
lastScreen=-1
location=4
plugin=org.kde.plasma.private.systemtray
)";

// The number in "Panel 2" ties these groups to containment 2 above. The floating flag stands in
// the panel's own group, the thickness in its Defaults subgroup.
const std::string kShell = R"([PlasmaViews][Panel 2]
floating=1

[PlasmaViews][Panel 2][Defaults]
thickness=44

[Updates]
performed=/usr/share/plasma/shells/org.kde.plasma.desktop/contents/updates/unlock_widgets.js
)";

// Changes the first occurrence only, in a copy. A text that is not found makes
// std::string::replace throw, so a case cannot quietly run on unchanged input.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(PlasmaPanels, ANewUsersDesktopHasOneFloatingBottomPanelOnThePrimaryScreen) {
  // The tray's containment has location 4 as well, so the location alone does not make a panel;
  // its plugin differs.
  const std::vector<PlasmaPanel> panels = ParsePlasmaPanels(kApplets, kShell);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].id, 2);
  EXPECT_EQ(panels[0].location, 4);
  EXPECT_EQ(panels[0].screen, 0);
  EXPECT_EQ(panels[0].thickness, 44);
  EXPECT_TRUE(panels[0].floating);
  // The configuration has no panelVisibility line, so 0 is what an absent one reads as.
  EXPECT_EQ(panels[0].visibility, 0);
}

TEST(PlasmaPanels, WhatTheWorkAreaKeepsAboveThePanel) {
  const RECT monitor{0, 0, 1280, 800};
  // 800 - 44 = 756.
  const RECT kwin{0, 0, 1280, 756};  // what KWin publishes: the thickness alone
  struct Case {
    const char* name;
    std::string applets, shell;
    RECT area;
    int bottom;
  };
  // A floating panel's drawn top lies 8 pixels above its thickness: 800 - 44 - 8 = 748. With the
  // user's 60 it is 800 - 60 - 8 = 732, although Defaults still says 44: the panel's own group
  // wins. The area is only ever raised, so a bottom already at 700 stays. Panels at the top, on
  // another screen or hidden leave the bottom as it was given.
  const std::vector<Case> cases = {
      {"floating: on the drawn top, the gap and the thickness above the edge", kApplets, kShell, kwin, 748},
      {"not floating: on the edge's panel, where KWin's area ends", kApplets,
       Replace(kShell, "floating=1", "floating=0"), kwin, 756},
      {"a thickness of the user's own", kApplets, Replace(kShell, "floating=1", "floating=1\nthickness=60"),
       RECT{0, 0, 1280, 740}, 732},
      {"no thickness at all: Plasma's default", kApplets, Replace(kShell, "thickness=44", ""), kwin, 748},
      {"a panel along the top",
       Replace(kApplets, "location=4\nplugin=org.kde.panel", "location=3\nplugin=org.kde.panel"), kShell,
       RECT{0, 44, 1280, 800}, 800},
      {"on another screen", Replace(kApplets, "lastScreen=0\nlocation=4", "lastScreen=1\nlocation=4"), kShell, kwin,
       756},
      {"hidden until the pointer comes", kApplets, Replace(kShell, "floating=1", "floating=1\npanelVisibility=1"),
       monitor, 800},
      {"an area already higher (another bar above)", kApplets, kShell, RECT{0, 0, 1280, 700}, 700},
      {"no configuration: nothing changes", "", "", kwin, 756},
  };
  for (const Case& c : cases) {
    const RECT held = HoldAbovePlasmaPanels(monitor, c.area, ParsePlasmaPanels(c.applets, c.shell));
    EXPECT_EQ(held.bottom, c.bottom) << c.name;
    // Only the bottom may move; the other three edges must come back as they went in.
    EXPECT_EQ(held.top, c.area.top) << c.name;
    EXPECT_EQ(held.left, c.area.left) << c.name;
    EXPECT_EQ(held.right, c.area.right) << c.name;
  }
}

}  // namespace
