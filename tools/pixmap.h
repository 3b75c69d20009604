// Text pixel maps: the editable sources of the pose pictures and the icon.
//
//   # comment lines anywhere before "pixels"
//   size <width> <height>
//   depth <4 | 8 | 24>                 bits per pixel of the generated BMP
//   colour <char> <r> <g> <b> [note]   one line per colour; for 4 and 8
//                                      bits the palette, in this order
//   pixels
//   <height lines of exactly width legend characters>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace pixmap {

struct Colour {
  char symbol;
  std::uint32_t rgb;  // 0x00RRGGBB
};

struct Pixmap {
  int depth = 0;
  std::vector<Colour> legend;
  plat::Bitmap bitmap;  // bitsPerPixel == depth
};

struct ParseResult {
  Pixmap pixmap;
  std::string error;  // empty on success; else "line N: what is wrong"
  bool ok() const { return error.empty(); }
};

ParseResult Parse(std::string_view text);

// The uncompressed BMP file of the map: its depth, its legend as palette.
std::vector<std::uint8_t> ToBmp(const Pixmap& map);

// The source file names, relative to the source directory, and the BMP file
// names, relative to assets/: pose00 to pose12, then the icon.
constexpr int kPictureCount = 14;
std::string SourceName(int picture);
std::string BmpName(int picture);

}  // namespace pixmap
