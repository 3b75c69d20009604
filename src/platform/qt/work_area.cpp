#include "platform/qt/work_area.h"

#include <algorithm>
#include <optional>

namespace plat::x11 {
namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::int64_t Area(const RECT& r) { return Empty(r) ? 0 : std::int64_t(r.right - r.left) * (r.bottom - r.top); }

// The span [from, to) overlaps [lo, hi).
bool Overlaps(std::int64_t from, std::int64_t to, std::int64_t lo, std::int64_t hi) { return from < hi && to > lo; }

// A strut's span along an edge reaches the span [lo, hi) by more than its
// end: i3bar ends its strip one past its output, on the next one's first
// column.
bool Reaches(std::int64_t from, std::int64_t to, std::int64_t lo, std::int64_t hi) {
  return std::min(to, hi) - std::max(from, lo) > 1;
}

std::int32_t Clamp(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

struct Strut {
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  // The spans along each edge, end exclusive.
  std::int64_t ly0 = 0, ly1 = 0, ry0 = 0, ry1 = 0, tx0 = 0, tx1 = 0, bx0 = 0, bx1 = 0;
};

// Partial struts give inclusive start and end coordinates; the legacy one
// spans the whole edge.
std::optional<Strut> StrutOf(const DockWindow& dock, int rootW, int rootH) {
  if (dock.strutPartial.size() >= 12) {
    const auto& s = dock.strutPartial;
    return Strut{s[0], s[1], s[2], s[3], s[4], s[5] + 1, s[6], s[7] + 1, s[8], s[9] + 1, s[10], s[11] + 1};
  }
  if (dock.strut.size() >= 4) {
    const auto& s = dock.strut;
    return Strut{s[0], s[1], s[2], s[3], 0, rootH, 0, rootH, 0, rootW, 0, rootW};
  }
  return std::nullopt;
}

enum class Side { Left, Right, Top, Bottom };

// An inner edge that falls inside the monitor cuts the area from that side;
// true when one did.
bool Cut(RECT& area, const RECT& m, Side side, std::int64_t edge) {
  const bool isX = side == Side::Left || side == Side::Right;
  const std::int64_t lo = isX ? m.left : m.top, hi = isX ? m.right : m.bottom;
  if (edge <= lo || edge >= hi) return false;
  switch (side) {
    case Side::Left: area.left = std::max(area.left, Clamp(edge)); break;
    case Side::Right: area.right = std::min(area.right, Clamp(edge)); break;
    case Side::Top: area.top = std::max(area.top, Clamp(edge)); break;
    case Side::Bottom: area.bottom = std::min(area.bottom, Clamp(edge)); break;
  }
  return true;
}

// Cuts area by the strips a strut reserves on the monitor m, measured from
// the root's edges; true when one lies on m. The strut's height wins over
// the window's: a window taller than its strut draws a shadow or a margin
// on its inner side.
bool CutByStrut(RECT& area, const RECT& m, const Strut& s, int rootW, int rootH) {
  bool cut = false;
  if (s.left > 0 && Reaches(s.ly0, s.ly1, m.top, m.bottom)) cut |= Cut(area, m, Side::Left, s.left);
  if (s.right > 0 && Reaches(s.ry0, s.ry1, m.top, m.bottom)) cut |= Cut(area, m, Side::Right, rootW - s.right);
  if (s.top > 0 && Reaches(s.tx0, s.tx1, m.left, m.right)) cut |= Cut(area, m, Side::Top, s.top);
  if (s.bottom > 0 && Reaches(s.bx0, s.bx1, m.left, m.right)) cut |= Cut(area, m, Side::Bottom, rootH - s.bottom);
  return cut;
}

// A manager that stacks its docks (i3) puts a dock on the monitor short of
// the edge its strut is measured from. There the strip is the strut measured
// from the window's outer edge, but no farther in than the window reaches.
bool CutByPlacedStrut(RECT& area, const RECT& m, const Strut& s, const RECT& r) {
  if (Empty(Intersect(r, m))) return false;
  bool cut = false;
  if (s.left > 0 && r.left > m.left) cut |= Cut(area, m, Side::Left, std::min<std::int64_t>(r.right, r.left + s.left));
  if (s.right > 0 && r.right < m.right)
    cut |= Cut(area, m, Side::Right, std::max<std::int64_t>(r.left, r.right - s.right));
  if (s.top > 0 && r.top > m.top) cut |= Cut(area, m, Side::Top, std::min<std::int64_t>(r.bottom, r.top + s.top));
  if (s.bottom > 0 && r.bottom < m.bottom)
    cut |= Cut(area, m, Side::Bottom, std::max<std::int64_t>(r.top, r.bottom - s.bottom));
  return cut;
}

// A published work area agrees when it lies inside the docks' area and
// trims at most an eighth of the monitor from any side.
bool Agrees(const RECT& published, const RECT& docks, const RECT& m) {
  if (Empty(published) || !Inside(published, docks)) return false;
  const std::int32_t dx = (m.right - m.left) / 8, dy = (m.bottom - m.top) / 8;
  return published.left - docks.left <= dx && docks.right - published.right <= dx && published.top - docks.top <= dy &&
         docks.bottom - published.bottom <= dy;
}

}  // namespace

RECT PrimaryMonitor(const DesktopState& desktop) {
  const RECT root{0, 0, desktop.rootWidth, desktop.rootHeight};
  const Monitor* chosen = nullptr;
  for (const Monitor& m : desktop.monitors) {
    if (Empty(Intersect(m.rect, root))) continue;
    if (chosen == nullptr || (m.primary && !chosen->primary)) chosen = &m;
  }
  return chosen != nullptr ? Intersect(chosen->rect, root) : root;
}

WorkArea ComputeWorkArea(const DesktopState& desktop, int stageColumnPx) {
  const RECT m = PrimaryMonitor(desktop);
  WorkArea out{m, m, WorkAreaSource::Monitor};
  if (Empty(m)) return out;

  RECT area = m;
  const std::int32_t middle = m.left + (m.right - m.left) / 2;
  const std::int32_t columnLeft = middle - stageColumnPx / 2, columnRight = columnLeft + stageColumnPx;
  for (const DockWindow& dock : desktop.docks) {
    if (!dock.viewable) continue;
    const RECT& r = dock.rect;
    bool reserves = false;
    if (const auto strut = StrutOf(dock, desktop.rootWidth, desktop.rootHeight)) {
      reserves = CutByStrut(area, m, *strut, desktop.rootWidth, desktop.rootHeight);
      reserves = CutByPlacedStrut(area, m, *strut, r) || reserves;
    }
    // Only a dock that reserves nothing here is held by its window's top.
    if (!reserves && dock.dockType && r.bottom >= m.bottom && r.top > m.top && r.top < m.bottom &&
        Overlaps(r.left, r.right, std::max(columnLeft, m.left), std::min(columnRight, m.right)))
      area.bottom = std::min(area.bottom, r.top);
  }
  if (Empty(area)) return out;
  if (!(area == m)) out = {m, area, WorkAreaSource::Docks};

  // The manager's per-monitor figure: the one that lies on this monitor.
  const RECT* gtk = nullptr;
  for (const RECT& r : desktop.gtkWorkAreas) {
    if (Inside(r, m) && (gtk == nullptr || Area(r) > Area(*gtk))) gtk = &r;
  }
  if (gtk != nullptr) {
    if (Agrees(*gtk, area, m)) out = {m, *gtk, WorkAreaSource::GtkWorkAreas};
  } else if (desktop.netWorkArea && desktop.monitors.size() <= 1 && Agrees(*desktop.netWorkArea, area, m)) {
    out = {m, *desktop.netWorkArea, WorkAreaSource::NetWorkArea};
  }
  return out;
}

}  // namespace plat::x11
