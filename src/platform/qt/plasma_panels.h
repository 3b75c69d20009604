// Plasma's panels as its shell draws them, on a Plasma Wayland session,
// where the X server sees no panel at all: only the work area KWin
// publishes, which leaves out a panel's thickness and nothing more.
//
// Plasma 6's default bottom panel floats: it is drawn kFloatingGapPx above
// the screen's edge, so its drawn top lies that much above the bottom of
// KWin's work area (on a 1280 × 800 screen a 44-row panel is drawn at rows
// 748–791 and the work area ends at 756). What stands on the work area
// stands on the panel's top rows. Plasma tells a client where its panels
// are and whether they float in its own configuration, which it rewrites
// whenever they change (plasmashellrc and the desktop's applets file, in
// the user's configuration directory); reading those files asks nothing of
// the running shell.
//
// The rule, after the work area's own (work_area.h): a panel of Plasma's
// along the bottom edge of its first screen (the primary), shown all the
// time, is drawn thickness rows tall, kFloatingGapPx above the screen's
// bottom when it floats and on it when it does not. The work area's bottom
// is held at that drawn top where it lies lower. A panel that stops floating
// (the user's setting) is drawn on the edge again, and the stage follows it
// down. Thickness and gap are Plasma's logical pixels, taken as X's pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::x11 {

// Plasma's gap below a floating panel (its largeSpacing at the default font).
constexpr int kFloatingGapPx = 8;
// Plasma's thickness of a panel that has none in its configuration.
constexpr int kDefaultPanelThickness = 44;

struct PlasmaPanel {
  int id = 0;
  int location = 0;  // Plasma's edge: 3 top, 4 bottom, 5 left, 6 right
  int screen = -1;   // Plasma's screen number, 0 the primary
  int thickness = kDefaultPanelThickness;
  bool floating = false;
  int visibility = 0;  // 0 always shown; else auto-hidden or behind windows
};

// The panels named in the desktop's applets file, with what plasmashellrc
// says of each.
std::vector<PlasmaPanel> ParsePlasmaPanels(const std::string& appletsrc, const std::string& plasmashellrc);

// area (inside monitor, the primary screen) held above the drawn top of
// every panel of the rule.
RECT HoldAbovePlasmaPanels(const RECT& monitor, const RECT& area, const std::vector<PlasmaPanel>& panels);

}  // namespace plat::x11
