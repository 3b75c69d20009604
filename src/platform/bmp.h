// Reading and writing uncompressed Windows bitmap files (BI_RGB, 8-bit
// palette or 24-bit), the format of the pose pictures and the icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace plat {

// Decodes an uncompressed 8-bit (palette) or 24-bit bitmap file, bottom-up or
// top-down; 4-bit palette files are read too (the icon). Returns nothing for
// anything else or for a truncated or inconsistent file.
std::optional<Bitmap> DecodeBmp(const std::uint8_t* data, std::size_t size);

// Encodes a bitmap as a bottom-up BI_RGB file of the given depth (4, 8 or
// 24). For 4 and 8 bits the palette is the given colours in order; every
// pixel must be one of them. Returns nothing for another depth, a missing or
// oversized palette, a pixel the palette lacks or an empty bitmap.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, int bitsPerPixel,
                                    const std::vector<std::uint32_t>& palette = {});

}  // namespace plat
