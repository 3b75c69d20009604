// PNG files of the installed icons: 8-bit palette images, the pure white of
// the art made transparent, as the window shapes make it on the desktop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixmap.h"

namespace png {

// A palette PNG of the map: the legend is the palette, in order, and white
// (0xFFFFFF) is fully transparent. Empty if the map has no legend or a pixel
// is not in it.
std::vector<std::uint8_t> Encode(const pixmap::Pixmap& map);

// The map with every pixel made a factor x factor block: no new colours, no
// blur.
pixmap::Pixmap ScaleUp(const pixmap::Pixmap& map, int factor);

// The sizes application menus ask of the hicolor theme. 32 and its multiples
// are the 32-pixel art; 16 is drawn on its own, and 48, which is no whole
// multiple of 32, is the 16-pixel drawing at three times.
struct IconSize {
  int px;
  const char* source;  // in assets/src
  int factor;
};
inline constexpr IconSize kIconSizes[] = {
    {16, "icon16.txt", 1}, {32, "icon.txt", 1},  {48, "icon16.txt", 3},
    {64, "icon.txt", 2},   {128, "icon.txt", 4}, {256, "icon.txt", 8},
};

// The file name of an icon, relative to assets/: icons/dosukoi-<px>.png.
std::string IconName(int px);

}  // namespace png
