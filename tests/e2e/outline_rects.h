// The outline of a pose as the X server lists a window's shape rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop.h"
#include "sprites/outlines.h"

namespace e2e {

// RGN_LoadData must have run.
inline std::vector<Rect> OutlineRects(int pose) {
  const auto& record = sprites::RgnOutlines[pose];
  std::vector<Rect> rects;
  for (std::uint32_t i = 0; i < record.rdh.nCount; ++i) {
    const auto& r = record.rects[i];
    rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return rects;
}

// The first of the candidate poses whose outline is w's bounding shape; -1
// when none is.
inline int PoseOf(const Desktop& desk, WindowId w, const std::vector<int>& candidates) {
  const auto shape = desk.ShapeRectangles(w, ShapeKind::Bounding);
  for (int pose : candidates) {
    if (shape == OutlineRects(pose)) return pose;
  }
  return -1;
}

}  // namespace e2e
