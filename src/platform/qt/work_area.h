// The work area of an X11 desktop, computed from what the server says: the
// primary monitor less what the docks on it reserve. A pure function of a
// recorded desktop, so that it is tested without a server.
//
// The rule, in order:
//   1. The monitor is the primary RandR monitor (the first one when none is
//      primary; the whole root when there are none), clipped to the root.
//   2. Every viewable window's _NET_WM_STRUT_PARTIAL (else _NET_WM_STRUT)
//      strip whose inner edge falls inside the monitor, and that overlaps the
//      monitor along that edge, cuts the monitor from that side. A strip
//      that covers the whole monitor is another monitor's reservation. The
//      strut is measured from the root's edge, and its height wins over the
//      window's (a taller window draws a shadow on its inner side). A window
//      on the monitor whose outer edge stops short of the monitor's (a
//      manager that stacks its docks, as i3 does) reserves its strut from
//      that outer edge too, no farther in than the window reaches.
//   3. A viewable dock-type window that reserves nothing on the monitor by
//      2, reaches the monitor's bottom edge from inside it and overlaps the
//      stage's column holds the bottom at its top.
//   4. What the window manager publishes (_GTK_WORKAREAS_D<n>, or
//      _NET_WORKAREA on a single monitor) wins only when it agrees with 1-3:
//      it lies inside their area and trims at most an eighth of the monitor
//      from any side (the manager's own margins and bars). A larger or an
//      outward difference means it is stale or describes other monitors, and
//      the docks win: they are read afresh at every change, the manager's
//      figure is not.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace plat::x11 {

struct Monitor {
  RECT rect;  // on the root
  bool primary = false;
};

struct DockWindow {
  RECT rect;  // on the root
  bool viewable = false;
  bool dockType = false;                   // _NET_WM_WINDOW_TYPE_DOCK
  std::vector<std::int64_t> strutPartial;  // 12 values, or empty
  std::vector<std::int64_t> strut;         // 4 values, or empty
};

struct DesktopState {
  int rootWidth = 0, rootHeight = 0;
  std::vector<Monitor> monitors;    // empty without RandR
  std::vector<DockWindow> docks;    // windows with a strut or of dock type
  std::vector<RECT> gtkWorkAreas;   // the current desktop's, one per monitor
  std::optional<RECT> netWorkArea;  // the current desktop's
};

enum class WorkAreaSource { Monitor, Docks, GtkWorkAreas, NetWorkArea };

struct WorkArea {
  RECT monitor;
  RECT area;
  WorkAreaSource source = WorkAreaSource::Monitor;
};

RECT PrimaryMonitor(const DesktopState& desktop);
// stageColumnPx: the width of the stage, centred on the monitor.
WorkArea ComputeWorkArea(const DesktopState& desktop, int stageColumnPx);

}  // namespace plat::x11
