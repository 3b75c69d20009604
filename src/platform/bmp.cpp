/*
 * Converts between the bytes of a BMP file and a Bitmap whose rows run from the top. DecodeBmp
 * checks headers, palette and pixel extent against the buffer size before it touches a pixel, then
 * turns each pixel into 0x00RRGGBB. EncodeBmp goes the other way, writing headers, palette and
 * bottom-up rows in file order and finding palette indices through a hash map. Both take their row
 * length from Stride, so their padding agrees. A failure yields an empty optional or an empty
 * vector, not a partial picture.
 */
#include "platform/bmp.h"

#include <algorithm>
#include <unordered_map>

namespace plat {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dpi
// Far beyond any picture of this program; keeps a lying header from asking
// for gigabytes before the size checks below can refuse it.
constexpr std::int64_t kMaxSide = 1 << 15;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Builds the value byte by byte, low byte first, so the host's byte order and the pointer's
// alignment don't matter. Each byte is widened to unsigned before the shift, which keeps a high
// top byte from overflowing a signed int.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) { return std::int32_t(U32(p)); }

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// Bytes per stored row: whole bytes, padded to a multiple of four.
std::uint64_t Stride(std::uint64_t width, int bits) { return ((width * std::uint64_t(bits) + 31) / 32) * 4; }

}  // namespace

std::optional<Bitmap> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize) return std::nullopt;
  if (data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const std::uint32_t fileSize = U32(data + 2);
  const std::uint32_t offBits = U32(data + 10);
  // A file shorter than its own header says has been cut off.
  if (fileSize > size) return std::nullopt;

  const std::uint8_t* info = data + kFileHeaderSize;
  const std::uint32_t infoSize = U32(info);
  // BITMAPINFOHEADER or one of its longer successors (V4, V5).
  if (infoSize < kInfoHeaderSize || kFileHeaderSize + std::uint64_t(infoSize) > size) return std::nullopt;
  const std::int64_t width = I32(info + 4);
  // Held in 64 bits so that negating the lowest 32-bit height below cannot overflow.
  const std::int64_t rawHeight = I32(info + 8);
  const std::uint16_t planes = U16(info + 12);
  const int bits = U16(info + 14);
  const std::uint32_t compression = U32(info + 16);
  const std::uint32_t clrUsed = U32(info + 32);

  if (planes != 1 || compression != kBiRgb) return std::nullopt;
  if (bits != 4 && bits != 8 && bits != 24) return std::nullopt;
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  // These limits also bound the later products: a row is at most 98304 bytes and there are at most
  // 32768 rows, which 64-bit arithmetic holds easily.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;

  std::vector<std::uint32_t> palette;
  if (bits != 24) {
    const std::uint32_t maxColours = 1u << bits;
    // A zero count in the header means a full palette: 16 entries at 4 bits, 256 at 8.
    const std::uint32_t count = clrUsed == 0 ? maxColours : clrUsed;
    if (count > maxColours) return std::nullopt;
    const std::uint64_t palStart = kFileHeaderSize + std::uint64_t(infoSize);
    const std::uint64_t palEnd = palStart + std::uint64_t(count) * 4;
    // The palette must end inside the buffer and no later than the first pixel byte, so the two
    // cannot overlap.
    if (palEnd > size || palEnd > offBits) return std::nullopt;
    palette.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = data + palStart + std::uint64_t(i) * 4;
      palette.push_back((std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0]);
    }
  } else if (std::uint64_t(offBits) < kFileHeaderSize + std::uint64_t(infoSize)) {
    // A 24-bit file needs no palette, so its pixels only have to start after the headers.
    return std::nullopt;
  }

  // Five pixels at 24 bits take 15 bytes and are stored in 16; five at 4 bits take 3 and are
  // stored in 4.
  const std::uint64_t stride = Stride(std::uint64_t(width), bits);
  const std::uint64_t pixelBytes = stride * std::uint64_t(height);
  if (std::uint64_t(offBits) + pixelBytes > size) return std::nullopt;

  Bitmap bmp;
  bmp.width = int(width);
  bmp.height = int(height);
  bmp.bitsPerPixel = bits;
  bmp.pixels.resize(std::size_t(width) * std::size_t(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // Stored row 0 of a bottom-up picture 3 rows high goes to y = 2, the bottom of the Bitmap.
    const std::int64_t y = topDown ? row : height - 1 - row;
    const std::uint8_t* src = data + offBits + std::uint64_t(row) * stride;
    std::uint32_t* dst = bmp.pixels.data() + std::size_t(y) * std::size_t(width);
    for (std::int64_t x = 0; x < width; ++x) {
      if (bits == 24) {
        const std::uint8_t* p = src + x * 3;
        dst[x] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        continue;
      }
      // At 4 bits the left pixel of a pair sits in the high half of the byte: 0x2A gives index 2,
      // then index 10.
      const std::uint32_t index =
          bits == 8 ? src[x] : ((x % 2 == 0) ? std::uint32_t(src[x / 2] >> 4) : std::uint32_t(src[x / 2] & 0x0F));
      // A palette may hold fewer colours than the depth allows, so an index can still point past
      // its end; with 10 entries, index 10 is refused.
      if (index >= palette.size()) return std::nullopt;
      dst[x] = palette[index];
    }
  }
  return bmp;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, int bitsPerPixel, const std::vector<std::uint32_t>& palette) {
  if (bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return {};
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.pixels.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height))
    return {};

  std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
  if (bitsPerPixel != 24) {
    if (palette.empty() || palette.size() > (std::size_t(1) << bitsPerPixel)) return {};
    // The first of two equal entries wins, as a reader would find it.
    for (std::size_t i = palette.size(); i-- > 0;) indexOf[palette[i] & 0xFFFFFFu] = std::uint8_t(i);
  }

  const std::uint64_t stride = Stride(std::uint64_t(bitmap.width), bitsPerPixel);
  const std::uint32_t imageSize = std::uint32_t(stride * std::uint64_t(bitmap.height));
  const std::uint32_t paletteBytes = std::uint32_t(palette.size() * 4);
  // A palette passed along with 24 bits is ignored: it adds nothing to the offset and is not
  // written.
  const std::uint32_t offBits = std::uint32_t(kFileHeaderSize + kInfoHeaderSize) + (bitsPerPixel == 24 ? 0 : paletteBytes);

  std::vector<std::uint8_t> out;
  out.reserve(offBits + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + imageSize);
  Put32(out, 0);
  Put32(out, offBits);

  Put32(out, std::uint32_t(kInfoHeaderSize));
  Put32(out, std::uint32_t(bitmap.width));
  // A positive height marks the rows as bottom-up, which the row loop below must match.
  Put32(out, std::uint32_t(bitmap.height));
  Put16(out, 1);
  Put16(out, std::uint32_t(bitsPerPixel));
  Put32(out, kBiRgb);
  Put32(out, imageSize);
  Put32(out, std::uint32_t(kPixelsPerMetre));
  Put32(out, std::uint32_t(kPixelsPerMetre));
  // Gives the real number of entries, so a reader doesn't expect a full palette when fewer were
  // given.
  Put32(out, bitsPerPixel == 24 ? 0 : std::uint32_t(palette.size()));
  Put32(out, 0);

  if (bitsPerPixel != 24) {
    for (std::uint32_t c : palette) {
      // Entries are stored blue, green, red and a zero byte, the order in which DecodeBmp reads
      // them.
      out.push_back(std::uint8_t(c));
      out.push_back(std::uint8_t(c >> 8));
      out.push_back(std::uint8_t(c >> 16));
      out.push_back(0);
    }
  }

  for (int y = bitmap.height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    if (bitsPerPixel == 24) {
      for (int x = 0; x < bitmap.width; ++x) {
        const std::uint32_t c = bitmap.At(x, y);
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c >> 16));
      }
    } else {
      for (int x = 0; x < bitmap.width; ++x) {
        auto it = indexOf.find(bitmap.At(x, y) & 0xFFFFFFu);
        if (it == indexOf.end()) return {};  // a colour the palette lacks
        if (bitsPerPixel == 8) {
          out.push_back(it->second);
        } else if (x % 2 == 0) {
          // An even x starts a new byte with its index in the high half, and the odd x after it
          // fills the low half: indices 2 and 10 give 0x20, then 0x2A. With an odd width the last
          // low half stays zero.
          out.push_back(std::uint8_t(it->second << 4));
        } else {
          out.back() = std::uint8_t(out.back() | it->second);
        }
      }
    }
    // Fills the row with zero bytes up to the stride, counted from where this row began.
    out.resize(rowStart + stride, 0);
  }
  return out;
}

}  // namespace plat
