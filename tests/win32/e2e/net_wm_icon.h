// The icon a window shows its window manager (_NET_WM_ICON), read from the X
// server; kept apart so that Xlib's macros stay out of the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop.h"

namespace e2e {

struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // row by row
};

// The first image of the window's _NET_WM_ICON; empty when it has none.
Icon NetWmIcon(const Desktop& desk, WindowId w);

}  // namespace e2e
