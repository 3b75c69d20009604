/*
 * Builds palette PNG files in memory and enlarges maps by whole factors. Encode turns each pixel
 * into its legend index, packs the rows with zlib and wraps the parts in chunks. ScaleUp runs
 * before it for the larger icons and keeps the legend, so the enlarged pixels still find their
 * entries.
 */
#include "png.h"

#include <zlib.h>

#include <algorithm>

namespace png {
namespace {

constexpr std::uint32_t kTransparent = 0xFFFFFF;

// PNG numbers are big-endian: 32 is written as 00 00 00 20.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char type[5], const std::vector<std::uint8_t>& data) {
  Put32(out, std::uint32_t(data.size()));
  // Taken after the length is written, because the checksum covers the type and the data but not
  // the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  Put32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> Encode(const pixmap::Pixmap& map) {
  const plat::Bitmap& bmp = map.bitmap;
  // Each index is stored in one byte, hence at most 256 colours.
  if (map.legend.empty() || map.legend.size() > 256 || bmp.width <= 0 || bmp.height <= 0) return {};

  std::vector<std::uint8_t> rows;
  rows.reserve(std::size_t(bmp.height) * (std::size_t(bmp.width) + 1));
  for (int y = 0; y < bmp.height; ++y) {
    rows.push_back(0);  // filter type None: the art repeats, deflate finds that well enough
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint32_t c = bmp.At(x, y);
      const auto it =
          std::find_if(map.legend.begin(), map.legend.end(), [c](const pixmap::Colour& l) { return l.rgb == c; });
      if (it == map.legend.end()) return {};
      rows.push_back(std::uint8_t(it - map.legend.begin()));
    }
  }
  // Holds the room available before compress2 and the bytes used after it, so the buffer is cut to
  // fit.
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  Put32(header, std::uint32_t(bmp.width));
  Put32(header, std::uint32_t(bmp.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, adaptive filters, no interlace
  std::vector<std::uint8_t> palette, alpha;
  for (const pixmap::Colour& l : map.legend) {
    palette.insert(palette.end(), {std::uint8_t(l.rgb >> 16), std::uint8_t(l.rgb >> 8), std::uint8_t(l.rgb)});
    // Only white gets alpha 0. A legend of white, black, red gives 0, 255, 255, cut below to a
    // single 0; without white nothing is left and tRNS is omitted.
    alpha.push_back(l.rgb == kTransparent ? 0 : 255);
  }
  // Trailing opaque entries may be left out of tRNS.
  while (!alpha.empty() && alpha.back() == 255) alpha.pop_back();

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The order is fixed by the format: IHDR first, PLTE before tRNS, both before IDAT, and IEND
  // last.
  Chunk(out, "IHDR", header);
  Chunk(out, "PLTE", palette);
  if (!alpha.empty()) Chunk(out, "tRNS", alpha);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

pixmap::Pixmap ScaleUp(const pixmap::Pixmap& map, int factor) {
  // The copy brings the legend and depth along; only size and pixels are replaced. Integer
  // division then picks the source pixel: at factor 3, columns 3 to 5 all read column 1. The
  // factor must be at least 1.
  pixmap::Pixmap out = map;
  plat::Bitmap& b = out.bitmap;
  b.width = map.bitmap.width * factor;
  b.height = map.bitmap.height * factor;
  b.pixels.assign(std::size_t(b.width) * std::size_t(b.height), 0);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] = map.bitmap.At(x / factor, y / factor);
  return out;
}

std::string IconName(int px) { return "icons/dosukoi-" + std::to_string(px) + ".png"; }

}  // namespace png
