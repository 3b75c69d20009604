// The icons installed for application menus (assets/icons/*.png), against
// the text sources they are generated from.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pixmap.h"
#include "png.h"

namespace {

// Checks icon PNGs from both ends. One path decodes a file back to ARGB with a small reader that
// shares no code with the encoder and compares it pixel by pixel with the enlarged drawing; the
// other encodes the drawing again and compares bytes. The encoder tests send in-memory drawings
// through the same reader, so they need no asset files. White in a drawing stands for transparency
// throughout.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A file that cannot be opened yields an empty string, which the decoder then rejects at its
// signature check.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A parse error is recorded without ending the test, because a fatal assertion cannot be used in a
// function that returns a value.
pixmap::Pixmap Source(const std::string& name) {
  const pixmap::ParseResult r = pixmap::Parse(ReadFile(std::string(DOSUKOI_SOURCE_DIR) + "/assets/src/" + name));
  EXPECT_TRUE(r.ok()) << name << ": " << r.error;
  return r.pixmap;
}

// ARGB pixels of a palette PNG as the encoder writes it (8 bits, no
// interlace, filter None); nothing for anything else or a damaged file.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

// PNG integers are big-endian. Each char goes through uint8_t first, since a signed char such as
// 0x89 would otherwise extend its sign over the higher bytes. The caller must make sure that four
// bytes exist at the offset.
std::uint32_t Get32(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

std::optional<Decoded> DecodePalettePng(const std::string& file) {
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Decoded d;
  std::string palette, alpha, packed;
  bool ended = false;
  // A chunk is 12 bytes plus its data: length, type and CRC take 4 bytes each. Bytes after IEND
  // are not looked at.
  for (std::size_t at = 8; at + 12 <= file.size() && !ended;) {
    const std::uint32_t length = Get32(file, at);
    // Must come before the reads below, which take the data and the CRC behind it on the strength
    // of this length.
    if (at + 12 + length > file.size()) return std::nullopt;
    const std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, length);
    // The CRC covers type and data but not the length field. For the 13 data bytes of IHDR it runs
    // over 17 bytes from at + 4, and the stored value is at at + 21.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(length + 4));
    if (Get32(file, at + 8 + length) != crc) return std::nullopt;
    if (type == "IHDR") {
      // The explicit count of 5 keeps the zero bytes; built from the bare literal, the string
      // would end after the second byte.
      if (data.size() != 13 || data.substr(8) != std::string("\x08\x03\x00\x00\x00", 5)) return std::nullopt;
      d.width = int(Get32(data, 0));
      d.height = int(Get32(data, 4));
    } else if (type == "PLTE") {
      palette = data;
    } else if (type == "tRNS") {
      alpha = data;
    } else if (type == "IDAT") {
      // The image data is one zlib stream that may be split over several IDAT chunks, so it is
      // joined before being unpacked.
      packed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // Each row starts with a filter byte, then one palette index per pixel: a 3 by 2 image unpacks
  // to 2 * 4 = 8 bytes.
  const std::size_t stride = std::size_t(d.width) + 1;
  std::vector<Bytef> rows(stride * std::size_t(d.height));
  // Holds the buffer's capacity going in and the unpacked length coming out, so comparing it
  // afterwards catches too short an image.
  uLongf size = uLongf(rows.size());
  // The width is still 0 if no IHDR was found, so this also refuses a file without one.
  if (!ended || d.width <= 0 || palette.empty() ||
      uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
      size != rows.size())
    return std::nullopt;
  for (int y = 0; y < d.height; ++y) {
    if (rows[std::size_t(y) * stride] != 0) return std::nullopt;
    for (int x = 0; x < d.width; ++x) {
      const std::size_t i = rows[std::size_t(y) * stride + 1 + std::size_t(x)];
      // Tests the last of the entry's three bytes. With 3 colours (9 bytes), index 2 reaches byte
      // 8 and passes, while index 3 would reach byte 11 and is refused.
      if (3 * i + 2 >= palette.size()) return std::nullopt;
      // tRNS may be shorter than the palette; entries beyond its end are opaque.
      const std::uint32_t a = i < alpha.size() ? std::uint8_t(alpha[i]) : 255;
      d.argb.push_back(a << 24 | std::uint32_t(std::uint8_t(palette[3 * i])) << 16 |
                       std::uint32_t(std::uint8_t(palette[3 * i + 1])) << 8 | std::uint8_t(palette[3 * i + 2]));
    }
  }
  return d;
}

TEST(MenuIcons, ComeInEveryHicolorSizeMenusUse) {
  std::set<int> sizes;
  for (const png::IconSize& s : png::kIconSizes) sizes.insert(s.px);
  // Comparing sets makes an extra size fail as well as a missing one, whatever the order of the
  // table.
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
}

TEST(MenuIcons, AreTheirArtScaledByWholeFactorsWithWhiteTransparent) {
  for (const png::IconSize& s : png::kIconSizes) {
    SCOPED_TRACE(png::IconName(s.px));
    const pixmap::Pixmap art = Source(s.source);
    const auto icon = DecodePalettePng(ReadFile(std::string(DOSUKOI_SOURCE_DIR) + "/assets/" + png::IconName(s.px)));
    ASSERT_TRUE(icon) << "missing or not a palette PNG; run: ninja regen_assets";
    ASSERT_EQ(icon->width, s.px);
    ASSERT_EQ(icon->height, s.px);
    // Counts every mismatch, though just the first five are reported one by one, to keep the
    // output readable when a whole icon is off.
    int wrong = 0;
    for (int y = 0; y < s.px; ++y)
      for (int x = 0; x < s.px; ++x) {
        // Integer division maps a block of factor by factor pixels to one art pixel: at factor 2,
        // columns 6 and 7 both read art column 3.
        const std::uint32_t c = art.bitmap.At(x / s.factor, y / s.factor);
        const std::uint32_t expected = c == kWhite ? 0u : 0xFF000000u | c;
        const std::uint32_t actual = icon->argb[std::size_t(y * s.px + x)];
        // Fully transparent pixels may have any colour.
        if ((expected >> 24 == 0 ? actual >> 24 != 0 : actual != expected) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual << ", not " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Stricter than the pixel comparison: a different palette order or compression fails here even if
// the picture looks the same.
TEST(MenuIcons, AreExactlyWhatTheirSourcesGenerate) {
  for (const png::IconSize& s : png::kIconSizes) {
    const std::vector<std::uint8_t> generated = png::Encode(png::ScaleUp(Source(s.source), s.factor));
    // An empty result would equal the empty string read for a missing icon, so it is ruled out
    // before the comparison.
    ASSERT_FALSE(generated.empty()) << s.source;
    EXPECT_EQ(ReadFile(std::string(DOSUKOI_SOURCE_DIR) + "/assets/" + png::IconName(s.px)),
              std::string(generated.begin(), generated.end()))
        << "assets/" << png::IconName(s.px) << " is stale; run: ninja regen_assets";
  }
}

// The small drawing stands for the same figure: the boy's hair, face and red
// apron, in the program icon's colours only.
TEST(MenuIcons, SixteenPixelDrawingShowsTheBoyInTheIconColours) {
  const pixmap::Pixmap small = Source("icon16.txt"), large = Source("icon.txt");
  // The size has to be settled first, as the symmetry loop reads columns up to 15 and rows up to
  // 15.
  ASSERT_EQ(small.bitmap.width, 16);
  ASSERT_EQ(small.bitmap.height, 16);
  const std::set<std::uint32_t> used(small.bitmap.pixels.begin(), small.bitmap.pixels.end());
  const std::set<std::uint32_t> allowed(large.bitmap.pixels.begin(), large.bitmap.pixels.end());
  for (std::uint32_t c : used) EXPECT_TRUE(allowed.count(c)) << "colour " << std::hex << c;
  EXPECT_TRUE(used.count(0x000000) && used.count(0xFFE1D2) && used.count(0xFF0000));
  // Mirror-symmetric where the large art is, apart from the hair's shine.
  for (int y = 3; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(small.bitmap.At(x, y), small.bitmap.At(15 - x, y)) << x << "," << y;
}

TEST(PngEncoder, KeepsEveryPaletteColourAndOnlyWhiteTransparent) {
  const pixmap::ParseResult r = pixmap::Parse(
      "size 3 2\ndepth 8\ncolour . 255 255 255\ncolour K 0 0 0\ncolour R 255 0 0\n"
      "pixels\n.KR\nRK.\n");
  ASSERT_TRUE(r.ok()) << r.error;
  // Factor 1 covers the unscaled case, 2 and 5 an even and an odd enlargement.
  for (int factor : {1, 2, 5}) {
    const std::vector<std::uint8_t> file = png::Encode(png::ScaleUp(r.pixmap, factor));
    const auto d = DecodePalettePng(std::string(file.begin(), file.end()));
    ASSERT_TRUE(d) << "factor " << factor;
    EXPECT_EQ(d->width, 3 * factor);
    EXPECT_EQ(d->height, 2 * factor);
    // The two rows of the drawing, .KR and RK., as ARGB. At factor 5, pixel (7, 3) falls in row 0,
    // column 1, and must be opaque black.
    constexpr std::uint32_t kArgb[2][3] = {{0, 0xFF000000, 0xFFFF0000}, {0xFFFF0000, 0xFF000000, 0}};
    for (int y = 0; y < d->height; ++y)
      for (int x = 0; x < d->width; ++x) {
        const std::uint32_t expected = kArgb[y / factor][x / factor];
        const std::uint32_t actual = d->argb[std::size_t(y * d->width + x)];
        EXPECT_TRUE(expected == 0 ? actual >> 24 == 0 : actual == expected)
            << x << "," << y << " factor " << factor << ": " << std::hex << actual << " for " << expected;
      }
  }
}

TEST(PngEncoder, RefusesAPixelOutsideTheLegend) {
  pixmap::ParseResult r = pixmap::Parse("size 1 1\ndepth 8\ncolour K 0 0 0\npixels\nK\n");
  ASSERT_TRUE(r.ok()) << r.error;
  // Changed after parsing, so that the pixel holds a colour with no legend entry while the rest of
  // the pixmap stays valid. The encoder reports this by returning no bytes.
  r.pixmap.bitmap.pixels[0] = 0x123456;
  EXPECT_TRUE(png::Encode(r.pixmap).empty());
}

}  // namespace
