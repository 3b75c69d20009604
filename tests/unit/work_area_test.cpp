// The X11 work area on recorded desktops: monitors, docks with and without
// struts, and what window managers publish, fresh or stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/work_area.h"

namespace {

using plat::RECT;
using plat::x11::DesktopState;
using plat::x11::DockWindow;
using plat::x11::Monitor;
using plat::x11::WorkAreaSource;

// Width handed to ComputeWorkArea for the stage's column, which the expected areas place in the
// middle of the monitor. On a 1280 wide monitor it covers x from (1280 - 160) / 2 = 560 up to but
// not including 720; the docks without struts below are placed against those two numbers, so
// changing the width means recomputing them.
constexpr int kColumn = 160;

// A panel along the bottom of the root reserving `height` over [x0, x1].
DockWindow BottomPanel(int rootH, int x0, int x1, int height, int strutBottom) {
  DockWindow d;
  // Strut ranges count their last pixel and a RECT's right edge does not, hence x1 + 1. The
  // window's top lies where the strut ends, measured from the root's bottom: rootH 1080 with
  // strutBottom 310 and height 30 gives rows 770 to 800, a panel at the foot of an 800 high
  // monitor.
  d.rect = {x0, rootH - strutBottom, x1 + 1, rootH - strutBottom + height};
  d.viewable = true;
  d.dockType = true;
  // The order is left, right, top, bottom, then a first and last pixel for each of those edges in
  // turn; the bottom edge's range is the final pair.
  d.strutPartial = {0, 0, 0, strutBottom, 0, 0, 0, 0, 0, 0, x0, x1};
  return d;
}

// Leaves both strut fields at their defaults, so a case that uses the result unchanged tests a
// dock known by its window alone.
DockWindow Dock(RECT rect, bool viewable = true) {
  DockWindow d;
  d.rect = rect;
  d.viewable = viewable;
  d.dockType = true;
  return d;
}

// A dock at rect reserving `bottom` (or `top`) over [x0, x1], wherever the
// window manager put the window.
DockWindow BottomDock(RECT rect, int bottom, int x0, int x1) {
  DockWindow d = Dock(rect);
  // The strut is independent of rect here, unlike in BottomPanel, so a case can make the two
  // disagree: shadows, stacked docks, a window partly off the screen.
  d.strutPartial = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, x0, x1};
  return d;
}
DockWindow TopDock(RECT rect, int top, int x0, int x1) {
  DockWindow d = Dock(rect);
  d.strutPartial = {0, 0, top, 0, 0, 0, 0, 0, x0, x1, 0, 0};
  return d;
}

// The values are the root's width and height, then the monitors, each with its primary flag; the
// empty braces mean no docks and no published work areas.
DesktopState OneMonitor(int w, int h) { return {w, h, {{{0, 0, w, h}, true}}, {}, {}, {}}; }
DesktopState SideBySide(bool primaryRight) {
  return {2560, 800, {{{0, 0, 1280, 800}, !primaryRight}, {{1280, 0, 2560, 800}, primaryRight}}, {}, {}, {}};
}
// 1280 x 800 on the left, 1920 x 1080 on the right.
DesktopState DifferentHeights(bool primaryTall) {
  // The root is as tall as the taller monitor, so the left one ends 280 rows above the root's
  // bottom. A 30 pixel panel there needs a strut of 280 + 30 = 310 when it is measured from the
  // root.
  return {3200, 1080, {{{0, 0, 1280, 800}, !primaryTall}, {{1280, 0, 3200, 1080}, primaryTall}}, {}, {}, {}};
}

// Takes the desktop by value and returns the changed copy, so a case can be written as one
// expression inside the initializer list and shares nothing with the others.
template <typename F>
DesktopState With(DesktopState s, F change) {
  change(s);
  return s;
}

// One desktop and what must come of it: monitor is the expected primary after clipping to the
// root, area the expected work area, and source tells which evidence decided. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct Case {
  std::string name;
  DesktopState desktop;
  RECT monitor, area;
  WorkAreaSource source;
};

// Lets googletest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

std::vector<Case> Cases() {
  // The usual panel for cases about published work areas: it ends the area at 770. Lambdas that
  // call it may capture by reference because With runs them at once, while this local still
  // exists.
  const auto panel = [](DesktopState& s) { s.docks.push_back(BottomPanel(800, 0, 1279, 30, 30)); };
  return {
      {"OneMonitorWithoutDocksIsTheWholeMonitor",
       OneMonitor(1280, 800),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"WithoutRandrTheWholeRoot",
       {1280, 800, {}, {}, {}, {}},
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"WithoutAPrimaryTheFirstMonitor",
       {2560, 800, {{{1280, 0, 2560, 800}, false}, {{0, 0, 1280, 800}, false}}, {}, {}, {}},
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      {"AMonitorBeyondTheRootIsClipped",
       {1280, 800, {{{0, 0, 1920, 1080}, true}}, {}, {}, {}},
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"BottomPanelStrut",
       With(OneMonitor(1280, 800), panel),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      {"TheLegacyStrutSpansTheWholeEdge",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              DockWindow d = Dock({0, 770, 1280, 800});
              // Four values without a range: left, right, top, bottom. The area ends at 800 - 30 =
              // 770 across the full width.
              d.strut = {0, 0, 0, 30};
              s.docks.push_back(d);
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      {"APartialStrutWinsOverTheLegacyOne",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              DockWindow d = BottomPanel(800, 0, 1279, 30, 30);
              // The two struts differ on purpose: the legacy one would end the area at 800 - 90 =
              // 710, the partial one at 770.
              d.strut = {0, 0, 0, 90};
              s.docks.push_back(d);
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      {"AnUnmappedPanelReservesNothing",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(800, 0, 1279, 30, 30));
              s.docks.back().viewable = false;
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"TopPanelLeavesTheBottom",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              DockWindow d = Dock({0, 0, 1280, 30});
              // The top strut is the third value and its range the fifth pair, so the area's top
              // moves to 30 while its bottom stays at 800.
              d.strutPartial = {0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
              s.docks.push_back(d);
            }),
       {0, 0, 1280, 800},
       {0, 30, 1280, 800},
       WorkAreaSource::Docks},
      {"AgreeingNetWorkAreaOnOneMonitor",
       With(OneMonitor(1280, 800),
            [&](DesktopState& s) {
              panel(s);
              // Docks alone would give the same rectangle; the case fixes that an agreeing
              // published area is named as the source.
              s.netWorkArea = RECT{0, 0, 1280, 770};
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::NetWorkArea},
      {"NetWorkAreaWithTheManagersOwnMargin",
       With(OneMonitor(1280, 800),
            [&](DesktopState& s) {
              panel(s);
              // Ten rows tighter than the dock's 770. The published area may take more than the
              // docks account for, and then it wins.
              s.netWorkArea = RECT{0, 0, 1280, 760};
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 760},
       WorkAreaSource::NetWorkArea},
      {"NetWorkAreaWithoutDocksOfAManagerWithAnInternalBar",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.netWorkArea = RECT{0, 0, 1280, 780};
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 780},
       WorkAreaSource::NetWorkArea},
      {"StaleNetWorkAreaOfASmallerScreen",
       With(OneMonitor(1920, 1080),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(1080, 0, 1919, 30, 30));
              // This rectangle fits inside the new monitor and stays clear of the panel, so being
              // smaller is not enough for it to be believed. The expected bottom is 1080 - 30 =
              // 1050, from the dock.
              s.netWorkArea = RECT{0, 0, 1280, 770};
            }),
       {0, 0, 1920, 1080},
       {0, 0, 1920, 1050},
       WorkAreaSource::Docks},
      {"StaleNetWorkAreaOfALargerScreen",
       With(OneMonitor(1024, 768),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(768, 0, 1023, 30, 30));
              // Reaches x 1280 on a root 1024 wide, so it cannot describe this desktop; the panel
              // gives 768 - 30 = 738.
              s.netWorkArea = RECT{0, 0, 1280, 770};
            }),
       {0, 0, 1024, 768},
       {0, 0, 1024, 738},
       WorkAreaSource::Docks},
      {"NetWorkAreaThatIgnoresADockWithoutStrut",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(Dock({480, 752, 800, 800}));
              // The published area runs to 800, over a dock whose top is at 752. The visible dock
              // has to win, or the stage would stand behind it.
              s.netWorkArea = RECT{0, 0, 1280, 800};
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 752},
       WorkAreaSource::Docks},
      {"NetWorkAreaOfTwoMonitorsIsNotUsed",
       With(SideBySide(true),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(800, 1280, 2559, 30, 30));
              // One rectangle spans both monitors and cannot tell whose margin it holds. Its 760
              // would cut ten rows too many from the primary, where the panel gives 770.
              s.netWorkArea = RECT{0, 0, 2560, 760};
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 770},
       WorkAreaSource::Docks},
      {"PrimaryOnTheRightWithItsPanel",
       With(SideBySide(true), [](DesktopState& s) { s.docks.push_back(BottomPanel(800, 1280, 2559, 30, 30)); }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 770},
       WorkAreaSource::Docks},
      {"PrimaryOnTheLeftWithItsPanel",
       With(SideBySide(false), [](DesktopState& s) { s.docks.push_back(BottomPanel(800, 0, 1279, 30, 30)); }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      {"APanelOnTheOtherMonitorReservesNothingHere",
       With(SideBySide(true), [](DesktopState& s) { s.docks.push_back(BottomPanel(800, 0, 1279, 30, 30)); }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      {"ALeftPanelOnTheOtherMonitorReservesNothingHere",
       With(SideBySide(true),
            [](DesktopState& s) {
              DockWindow d = Dock({0, 0, 40, 800});
              // Reserves x 0 to 40 from the root's left edge, for rows 0 to 799. Those rows also
              // exist on the primary, so matching the range alone is not enough: the strip must
              // reach past x 1280 to count.
              d.strutPartial = {40, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0};
              s.docks.push_back(d);
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      {"ARightPanelOnThePrimaryCutsItsRight",
       With(SideBySide(true),
            [](DesktopState& s) {
              DockWindow d = Dock({2520, 0, 2560, 800});
              // Measured from the root's right edge: 2560 - 40 = 2520.
              d.strutPartial = {0, 40, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0};
              s.docks.push_back(d);
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2520, 800},
       WorkAreaSource::Docks},
      {"ShorterPrimaryBesideATallerMonitor",
       With(DifferentHeights(false),
            [](DesktopState& s) {
              // The strut of 310 reaches from the root's bottom at 1080 up to 770, leaving 30 rows
              // of the 800 high primary reserved. The second panel's columns start at 1280 and
              // must not matter.
              s.docks.push_back(BottomPanel(1080, 0, 1279, 30, 310));
              s.docks.push_back(BottomPanel(1080, 1280, 3199, 30, 30));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      {"TallerPrimaryBesideAShorterMonitor",
       With(DifferentHeights(true),
            [](DesktopState& s) {
              // Its 310 would lift the taller primary's bottom to 770 if the column range were
              // ignored; the primary's own panel gives 1080 - 30 = 1050.
              s.docks.push_back(BottomPanel(1080, 0, 1279, 30, 310));
              s.docks.push_back(BottomPanel(1080, 1280, 3199, 30, 30));
            }),
       {1280, 0, 3200, 1080},
       {1280, 0, 3200, 1050},
       WorkAreaSource::Docks},
      {"ADockWithoutStrutUnderTheStageHoldsItUp",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(Dock({480, 752, 800, 800}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 752},
       WorkAreaSource::Docks},
      {"ADockWithoutStrutUnderTheColumnsEdgeHoldsItUp",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // The right edge is exclusive, so 561 covers pixel 560, the column's first. With 560
              // in the next case the dock merely touches the column and holds nothing up.
              s.docks.push_back(Dock({0, 752, 561, 800}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 752},
       WorkAreaSource::Docks},
      {"ADockWithoutStrutBesideTheStageDoesNot",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(Dock({0, 752, 560, 800}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"AnUnmappedDockDoesNot",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(Dock({480, 752, 800, 800}, false));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"ADockSlidOffTheMonitorDoesNot",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // The top equals the monitor's bottom edge, which is exclusive, so no row of the
              // dock shows.
              s.docks.push_back(Dock({480, 800, 800, 848}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"ADockMostlySlidOffHoldsItAtWhatShows",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // Three rows, 797 to 799, still show, and the area ends above them.
              s.docks.push_back(Dock({480, 797, 800, 845}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 797},
       WorkAreaSource::Docks},
      {"ADockAboveTheBottomEdgeDoesNot",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // Ends at 748, leaving 52 free rows below it. Without a strut, a dock that does not
              // reach the monitor's bottom is expected to leave the area alone.
              s.docks.push_back(Dock({480, 700, 800, 748}));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"ADockOnTheOtherMonitorDoesNot",
       With(SideBySide(true),
            [](DesktopState& s) {
              // The primary's column lies around its own middle, x 1840 to 2000, and this dock is
              // on the left monitor.
              s.docks.push_back(Dock({480, 752, 800, 800}));
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      {"ANormalWindowWithoutStrutDoesNot",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(Dock({480, 752, 800, 800}));
              // The rectangle is the one that holds the stage up at 752 above; only the window
              // type differs, so the type decides when there is no strut.
              s.docks.back().dockType = false;
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      {"GtkWorkAreaOfThePrimaryWithAnInternalTopBar",
       With(SideBySide(true),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(800, 1280, 2559, 30, 30));
              // One rectangle per monitor, the primary's being the second. Its top of 27 matches
              // no dock and is still kept, while its bottom agrees with the panel's 770.
              s.gtkWorkAreas = {{0, 0, 1280, 800}, {1280, 27, 2560, 770}};
            }),
       {1280, 0, 2560, 800},
       {1280, 27, 2560, 770},
       WorkAreaSource::GtkWorkAreas},
      {"StaleGtkWorkAreaBelowAPanel",
       With(SideBySide(true),
            [](DesktopState& s) {
              s.docks.push_back(BottomPanel(800, 1280, 2559, 30, 30));
              // The primary's rectangle runs to 800, through the panel that starts at 770, so it
              // is passed over for the docks.
              s.gtkWorkAreas = {{0, 0, 1280, 800}, {1280, 0, 2560, 800}};
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 770},
       WorkAreaSource::Docks},
      {"StruttingEverythingAwayLeavesTheMonitor",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              DockWindow top = Dock({0, 0, 1280, 500});
              top.strutPartial = {0, 0, 500, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
              s.docks.push_back(top);
              // The struts cross: the top one ends at 500 and this one starts at 800 - 400 = 400.
              // No area is left, and the whole monitor is expected instead of an inverted
              // rectangle.
              s.docks.push_back(BottomPanel(800, 0, 1279, 400, 400));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 800},
       WorkAreaSource::Monitor},
      // Budgie's panel: a 41-pixel window whose top 5 rows are a shadow,
      // reserving 36.
      {"AShadowedPanelStandsOnItsStrutNotItsShadow",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // The area ends at 800 - 36 = 764; the window's top at 759 would count the shadow
              // too.
              s.docks.push_back(BottomDock({0, 759, 1280, 800}, 36, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 764},
       WorkAreaSource::Docks},
      {"AShadowedPanelAgreesWithTheManagersWorkArea",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(BottomDock({0, 759, 1280, 800}, 36, 0, 1279));
              // Both published areas match the dock's 764, so the case also fixes their order: the
              // per-monitor one is named before the single one.
              s.gtkWorkAreas = {{0, 0, 1280, 764}};
              s.netWorkArea = RECT{0, 0, 1280, 764};
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 764},
       WorkAreaSource::GtkWorkAreas},
      {"AShadowedPanelOnAShorterPrimary",
       With(DifferentHeights(false),
            [](DesktopState& s) {
              // 280 rows below the primary plus 36 make 316, and 1080 - 316 = 764.
              s.docks.push_back(BottomDock({0, 759, 1280, 800}, 1080 - 800 + 36, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 764},
       WorkAreaSource::Docks},
      {"AShadowedPanelOnTheOtherMonitorReservesNothingHere",
       With(SideBySide(true),
            [](DesktopState& s) {
              s.docks.push_back(BottomDock({0, 759, 1280, 800}, 36, 0, 1279));
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      // A strut of zeros reserves nothing: the window's top holds the stage.
      {"AZeroStrutDockMostlySlidOffHoldsItAtWhatShows",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(BottomDock({480, 797, 800, 845}, 0, 0, 0));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 797},
       WorkAreaSource::Docks},
      {"ASlidOffDockThatKeepsItsStrutStillReservesIt",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // The window's top is at 797, but the strut still asks for 30 rows from the bottom,
              // giving 770. The higher of the two counts here.
              s.docks.push_back(BottomDock({0, 797, 1280, 827}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      // A strut measured from its monitor's edge instead of the root's lies
      // off a shorter primary: the dock's window still holds the stage.
      {"AMonitorRelativeStrutOnAShorterPrimary",
       With(DifferentHeights(false),
            [](DesktopState& s) {
              // From the root's bottom the strut starts at 1080 - 30 = 1050, below the primary's
              // last row, so the window's top at 770 has to serve.
              s.docks.push_back(BottomDock({0, 770, 1280, 800}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 770},
       WorkAreaSource::Docks},
      // i3 stacks its docks in its dock area, in the order they came, and
      // publishes no work area; i3bar's strip ends one past its output.
      {"I3StacksI3barAboveTint2",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // From the root's bottom this strut reaches 780 and the other 770, both too low.
              // Measured from its own window's bottom it gives 770 - 20 = 750, the top of the
              // stack.
              s.docks.push_back(BottomDock({0, 750, 1280, 770}, 20, 0, 1280));
              s.docks.push_back(BottomDock({0, 770, 1280, 800}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 750},
       WorkAreaSource::Docks},
      {"I3StacksTint2AboveI3bar",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(BottomDock({0, 780, 1280, 800}, 20, 0, 1280));
              s.docks.push_back(BottomDock({0, 750, 1280, 780}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 750},
       WorkAreaSource::Docks},
      {"I3StacksAShadowedPanelOnTop",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // Measured from the window's bottom, 750 - 36 = 714; the window's top at 709 is
              // shadow again.
              s.docks.push_back(BottomDock({0, 709, 1280, 750}, 36, 0, 1279));
              s.docks.push_back(BottomDock({0, 750, 1280, 770}, 20, 0, 1280));
              s.docks.push_back(BottomDock({0, 770, 1280, 800}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 714},
       WorkAreaSource::Docks},
      {"I3StacksTopDocks",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              s.docks.push_back(TopDock({0, 0, 1280, 20}, 20, 0, 1280));
              // The same stacking from above: the window starts at 20, and 20 + 30 = 50.
              s.docks.push_back(TopDock({0, 20, 1280, 50}, 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 50, 1280, 800},
       WorkAreaSource::Docks},
      // i3bar reserves from its output's edge, which is not the root's.
      {"I3StacksDocksOnAShorterPrimary",
       With(DifferentHeights(false),
            [](DesktopState& s) {
              s.docks.push_back(BottomDock({0, 750, 1280, 770}, 20, 0, 1280));
              s.docks.push_back(BottomDock({0, 770, 1280, 800}, 1080 - 800 + 30, 0, 1279));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 750},
       WorkAreaSource::Docks},
      {"I3sStackOnTheOtherMonitorReservesNothingHere",
       With(SideBySide(true),
            [](DesktopState& s) {
              // The range's last pixel, 1280, is the primary's first column. That one pixel of
              // overlap must not bring the left monitor's dock into the primary's area.
              s.docks.push_back(BottomDock({0, 750, 1280, 770}, 20, 0, 1280));
              s.docks.push_back(BottomDock({0, 770, 1280, 800}, 30, 0, 1279));
            }),
       {1280, 0, 2560, 800},
       {1280, 0, 2560, 800},
       WorkAreaSource::Monitor},
      // A dock floating above the edge whose strut takes in its margin: the
      // strut measured from the window goes no higher than the window.
      {"AFloatingDockWhoseStrutHoldsItsMargin",
       With(OneMonitor(1280, 800),
            [](DesktopState& s) {
              // The window's bottom less the strut is 790 - 60 = 730, above the window itself, so
              // the result is held at its top, 740. The root's bottom less the strut gives 740 as
              // well.
              s.docks.push_back(BottomDock({440, 740, 840, 790}, 60, 440, 839));
            }),
       {0, 0, 1280, 800},
       {0, 0, 1280, 740},
       WorkAreaSource::Docks},
  };
}

class WorkAreaOn : public testing::TestWithParam<Case> {};

TEST_P(WorkAreaOn, RecordedDesktop) {
  const Case& c = GetParam();
  const auto wa = plat::x11::ComputeWorkArea(c.desktop, kColumn);
  EXPECT_EQ(wa.monitor, c.monitor);
  EXPECT_EQ(wa.area, c.area) << "got " << wa.area.left << "," << wa.area.top << "," << wa.area.right << ","
                             << wa.area.bottom;
  // Compared as integers, so a failure prints plain numbers for the source.
  EXPECT_EQ(int(wa.source), int(c.source));
  // PrimaryMonitor, called on its own, must choose and clip the same monitor that ComputeWorkArea
  // worked on, also without RandR or a flagged primary.
  EXPECT_EQ(plat::x11::PrimaryMonitor(c.desktop), c.monitor);
}

// Cases() is evaluated when the tests are registered, and the lambda turns each case's name into
// the test's suffix, so one desktop can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(X11, WorkAreaOn, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
