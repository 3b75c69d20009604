// A set of pixels kept as y-x banded rectangles, the form in which both the
// window system and the region data blocks hold it.
//
// Invariant (checked by Valid()):
//   - rectangles are non-empty and sorted by top, then by left;
//   - rectangles with the same top have the same bottom and form one band;
//   - bands do not overlap; within a band rectangles neither overlap nor
//     touch (at least one pixel apart);
//   - two bands that touch vertically never have the same list of left and
//     right edges (they would have been merged).
//
//      +----+    +--+      band 0
//      +----+----+--+--+   band 1
//      |               |
//      +---------------+
//
// With this invariant two regions hold the same pixels exactly when their
// rectangle lists are equal, so comparing regions is comparing lists.
#pragma once

#include <vector>

#include "platform/types.h"

namespace plat {

class Region {
 public:
  Region() = default;
  static Region FromRect(const RECT& r);  // empty when r is empty
  // The same into out, in the storage out already has.
  static void FromRect(const RECT& r, Region& out);
  // The ellipse inscribed in r, rasterised row by row at pixel centres.
  static Region FromEllipse(const RECT& r);
  // From any list of rectangles, overlapping or not, in any order.
  static Region FromRects(const std::vector<RECT>& rects);

  const std::vector<RECT>& Rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  RECT Bounds() const;  // all zero when empty
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Kind() const;
  bool Contains(int x, int y) const;
  bool Valid() const;

  // mode is RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY (returns a).
  static Region Combine(const Region& a, const Region& b, int mode);
  // The same into out, which may be a or b. Reuses storage, so that a region
  // grown one rectangle at a time allocates nothing once it has room.
  static void Combine(const Region& a, const Region& b, int mode, Region& out);

  friend bool operator==(const Region&, const Region&) = default;

 private:
  std::vector<RECT> rects_;
};

}  // namespace plat
