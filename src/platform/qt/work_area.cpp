#include "platform/qt/work_area.h"

#include <algorithm>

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

std::int32_t Clamp(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// Cuts area by the strips a strut reserves on the root, where they lie on
// the monitor m. Partial struts give inclusive start and end coordinates.
void CutByStrut(RECT& area, const RECT& m, const DockWindow& dock, int rootW, int rootH) {
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  std::int64_t ly0 = 0, ly1 = rootH, ry0 = 0, ry1 = rootH, tx0 = 0, tx1 = rootW, bx0 = 0, bx1 = rootW;
  if (dock.strutPartial.size() >= 12) {
    const auto& s = dock.strutPartial;
    left = s[0], right = s[1], top = s[2], bottom = s[3];
    ly0 = s[4], ly1 = s[5] + 1, ry0 = s[6], ry1 = s[7] + 1, tx0 = s[8], tx1 = s[9] + 1, bx0 = s[10], bx1 = s[11] + 1;
  } else if (dock.strut.size() >= 4) {
    left = dock.strut[0], right = dock.strut[1], top = dock.strut[2], bottom = dock.strut[3];
  } else {
    return;
  }
  if (left > 0 && left > m.left && left < m.right && Overlaps(ly0, ly1, m.top, m.bottom))
    area.left = std::max(area.left, Clamp(left));
  if (right > 0 && rootW - right > m.left && rootW - right < m.right && Overlaps(ry0, ry1, m.top, m.bottom))
    area.right = std::min(area.right, Clamp(rootW - right));
  if (top > 0 && top > m.top && top < m.bottom && Overlaps(tx0, tx1, m.left, m.right))
    area.top = std::max(area.top, Clamp(top));
  if (bottom > 0 && rootH - bottom > m.top && rootH - bottom < m.bottom && Overlaps(bx0, bx1, m.left, m.right))
    area.bottom = std::min(area.bottom, Clamp(rootH - bottom));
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
    CutByStrut(area, m, dock, desktop.rootWidth, desktop.rootHeight);
    const RECT& r = dock.rect;
    if (dock.dockType && r.bottom >= m.bottom && r.top > m.top && r.top < m.bottom &&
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
