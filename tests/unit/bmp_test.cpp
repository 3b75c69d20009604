// The bitmap codec: what it writes, what it reads back, and that no file,
// however broken, makes it read outside the buffer.
#include "platform/bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using plat::Bitmap;
using plat::DecodeBmp;
using plat::EncodeBmp;

// Copies the bytes out because header fields sit at offsets such as 2 and 10, which are not
// aligned for a 32-bit read. The value is taken in the machine's byte order, and the caller must
// make sure that four bytes exist at that offset.
std::uint32_t U32At(const std::vector<std::uint8_t>& f, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}
std::uint16_t U16At(const std::vector<std::uint8_t>& f, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, f.data() + at, 2);
  return v;
}
// Overwrites in place and never grows the file, so the field must already lie inside it.
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) { std::memcpy(f.data() + at, &v, 4); }
void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) { std::memcpy(f.data() + at, &v, 2); }

std::optional<Bitmap> Decode(const std::vector<std::uint8_t>& f) { return DecodeBmp(f.data(), f.size()); }

// The colours are the same on every run. The multiplier is odd, so the entries stay distinct
// modulo 2^24, and a decoded colour identifies its palette index. Entry 0 is 0x102030 and entry 1
// is 0x4A7F4D. A longer palette begins with the entries of a shorter one.
std::vector<std::uint32_t> Palette(std::size_t n) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::uint32_t((i * 0x3A5F1Du + 0x102030u) & 0xFFFFFFu));
  return out;
}

// A picture of random pixels drawn from the palette (or any colour for 24 bits).
Bitmap RandomBitmap(int w, int h, int bits, const std::vector<std::uint32_t>& palette, std::mt19937& rng) {
  Bitmap b{w, h, bits, {}};
  // At 24 bits the palette is not touched and may be empty; at the other depths an empty one would
  // make the remainder divide by zero.
  for (int i = 0; i < w * h; ++i)
    b.pixels.push_back(bits == 24 ? rng() & 0xFFFFFFu : palette[rng() % palette.size()]);
  return b;
}

TEST(Bmp, RoundTripKeepsEveryPixelAtEachDepthAndWidth) {
  std::mt19937 rng(3);
  // The 4 and 8 bit depths are tried with a full palette and with a short one, because the number
  // of colours moves the start of the pixels. At 24 bits there is no palette, so the count is 0.
  const struct {
    int bits;
    std::size_t colours;
  } depths[] = {{4, 16}, {4, 3}, {8, 256}, {8, 17}, {24, 0}};
  for (auto d : depths) {
    const auto palette = Palette(d.colours);
    // Widths 1 to 9 cover every row padding for every depth.
    for (int w = 1; w <= 9; ++w) {
      for (int h : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << d.bits << " bits, " << d.colours << " colours, " << w << "x" << h);
        const Bitmap b = RandomBitmap(w, h, d.bits, palette, rng);
        const auto file = EncodeBmp(b, d.bits, palette);
        ASSERT_FALSE(file.empty());
        // Rows are padded to whole 32-bit units. Seven pixels of 4 bits are 28 bits and take 4
        // bytes; nine are 36 bits and take 8.
        const std::size_t stride = ((std::size_t(w) * std::size_t(d.bits) + 31) / 32) * 4;
        // The file header of 14 bytes and the info header of 40 come first, then four bytes per
        // palette entry: three colours put the pixels at 54 + 12 = 66.
        const std::size_t offBits = 54 + (d.bits == 24 ? 0 : d.colours * 4);
        EXPECT_EQ(file.size(), offBits + stride * std::size_t(h));
        const auto back = Decode(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, h);
        EXPECT_EQ(back->bitsPerPixel, d.bits);
        EXPECT_EQ(back->pixels, b.pixels);
      }
    }
  }
}

TEST(Bmp, EncodedHeaderIsABottomUpUncompressedBitmap) {
  const auto palette = Palette(5);
  std::mt19937 rng(1);
  // Width 7 is not a multiple of four, so padding shows in the sizes: rows of 8 bytes, 24 bytes of
  // pixels, and 54 + 20 + 24 = 98 bytes in all.
  const auto file = EncodeBmp(RandomBitmap(7, 3, 8, palette, rng), 8, palette);
  ASSERT_GE(file.size(), 54u + 20u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32At(file, 2), file.size());             // bfSize
  EXPECT_EQ(U32At(file, 10), 54u + 20u);              // bfOffBits
  EXPECT_EQ(U32At(file, 14), 40u);                    // biSize
  EXPECT_EQ(std::int32_t(U32At(file, 22)), 3);        // positive height: bottom-up
  EXPECT_EQ(U16At(file, 26), 1);                      // planes
  EXPECT_EQ(U16At(file, 28), 8);                      // bits
  EXPECT_EQ(U32At(file, 30), 0u);                     // BI_RGB
  EXPECT_EQ(U32At(file, 34), 8u * 3u);                // image bytes
  EXPECT_EQ(U32At(file, 38), 2835u);                  // 72 dpi
  EXPECT_EQ(U32At(file, 42), 2835u);
  EXPECT_EQ(U32At(file, 46), 5u);                     // biClrUsed: the palette's size
  // Palette entries are blue, green, red, zero.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::size_t at = 54 + i * 4;
    EXPECT_EQ(file[at], std::uint8_t(palette[i]));
    EXPECT_EQ(file[at + 1], std::uint8_t(palette[i] >> 8));
    EXPECT_EQ(file[at + 2], std::uint8_t(palette[i] >> 16));
    EXPECT_EQ(file[at + 3], 0);
  }
}

TEST(Bmp, RowsAreStoredBottomUpAndFourBitPixelsHighNibbleFirst) {
  // 3 × 2, 4 bits: top row indices 1 2 3, bottom row 4 5 6.
  const auto palette = Palette(7);
  Bitmap b{3, 2, 4, {palette[1], palette[2], palette[3], palette[4], palette[5], palette[6]}};
  const auto file = EncodeBmp(b, 4, palette);
  const std::size_t off = U32At(file, 10);
  const std::vector<std::uint8_t> rows(file.begin() + std::ptrdiff_t(off), file.end());
  // Three pixels of 4 bits fill a byte and a half, the spare low nibble is zero, and two more
  // bytes pad the row to four. The bottom row, 4 5 6, comes first as 45 60.
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0}));
}

TEST(Bmp, TwentyFourBitPixelsAreBlueGreenRed) {
  // The channels differ from one another, so a swapped order would show. Red is 0x11, the highest
  // byte of the value and the last one in the file.
  Bitmap b{1, 1, 24, {0x112233}};
  const auto file = EncodeBmp(b, 24);
  const std::size_t off = U32At(file, 10);
  EXPECT_EQ(off, 54u);
  EXPECT_EQ(U32At(file, 46), 0u);
  EXPECT_EQ(file[off], 0x33);
  EXPECT_EQ(file[off + 1], 0x22);
  EXPECT_EQ(file[off + 2], 0x11);
}

// The file as the encoder wrote it, turned top-down (negative height, rows
// in reading order): both orders are common.
std::vector<std::uint8_t> TopDown(const std::vector<std::uint8_t>& file, int w, int h, int bits) {
  auto out = file;
  // The height is a signed field; the cast stores -h in two's complement.
  Put32(out, 22, std::uint32_t(-h));
  const std::size_t off = U32At(file, 10);
  const std::size_t stride = ((std::size_t(w) * std::size_t(bits) + 31) / 32) * 4;
  // Row r is taken from row h - 1 - r of the untouched input, not from the copy being written,
  // where earlier rows have already been replaced.
  for (int r = 0; r < h; ++r)
    std::memcpy(out.data() + off + std::size_t(r) * stride, file.data() + off + std::size_t(h - 1 - r) * stride,
                stride);
  return out;
}

TEST(Bmp, TopDownFilesDecodeToTheSamePicture) {
  std::mt19937 rng(11);
  for (int bits : {4, 8, 24}) {
    // Without palette entries the 24-bit file starts its pixels at byte 54, while the others start
    // at 54 + 36 = 90.
    const auto palette = Palette(bits == 24 ? 0 : 9);
    const Bitmap b = RandomBitmap(5, 4, bits, palette, rng);
    const auto back = Decode(TopDown(EncodeBmp(b, bits, palette), 5, 4, bits));
    ASSERT_TRUE(back.has_value()) << bits;
    EXPECT_EQ(back->pixels, b.pixels) << bits;
  }
}

TEST(Bmp, PaletteOfFullSizeIsAssumedWhenTheCountIsZero) {
  const auto palette = Palette(16);
  std::mt19937 rng(5);
  const Bitmap b = RandomBitmap(6, 2, 4, palette, rng);
  auto file = EncodeBmp(b, 4, palette);
  // The zero stands for 16 colours at 4 bits, and the file really holds 16 entries, so the palette
  // and the pixel offset still agree.
  Put32(file, 46, 0);
  const auto back = Decode(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixels, b.pixels);
}

TEST(Bmp, LongerInfoHeadersAreRead) {
  // Image editors often write the 108- or 124-byte successors of the header.
  const auto palette = Palette(6);
  std::mt19937 rng(4);
  const Bitmap b = RandomBitmap(3, 3, 8, palette, rng);
  const auto file = EncodeBmp(b, 8, palette);
  for (std::uint32_t infoSize : {108u, 124u}) {
    auto f = file;
    // The extra header bytes, 68 or 84 of them, go in after the first 40 and push the palette and
    // the pixels back. The header size, the pixel offset and the file size must all follow, or the
    // file would be rejected as inconsistent.
    f.insert(f.begin() + 54, infoSize - 40, 0);
    Put32(f, 14, infoSize);
    Put32(f, 10, U32At(file, 10) + infoSize - 40);
    Put32(f, 2, std::uint32_t(f.size()));
    const auto back = Decode(f);
    ASSERT_TRUE(back.has_value()) << infoSize;
    EXPECT_EQ(back->pixels, b.pixels);
  }
}

TEST(Bmp, EveryTruncationIsRejected) {
  std::mt19937 rng(8);
  for (int bits : {4, 8, 24}) {
    const auto palette = Palette(bits == 24 ? 0 : 12);
    const auto file = EncodeBmp(RandomBitmap(5, 3, bits, palette, rng), bits, palette);
    // Runs from no bytes up to one byte short of the whole file, so cuts fall in the headers, in
    // the palette where there is one, and in the pixels.
    for (std::size_t n = 0; n < file.size(); ++n) {
      // A copy of exactly n bytes, so a sanitizer sees any read beyond it.
      const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
      EXPECT_FALSE(DecodeBmp(cut.data(), cut.size()).has_value()) << bits << " bits, " << n << " bytes";
    }
    EXPECT_FALSE(DecodeBmp(nullptr, 0).has_value());
  }
}

TEST(Bmp, InconsistentOrUnsupportedFilesAreRejected) {
  const auto palette = Palette(4);
  std::mt19937 rng(2);
  const auto good = EncodeBmp(RandomBitmap(4, 4, 8, palette, rng), 8, palette);
  // The unpatched file must decode; otherwise the rejections below would prove nothing about the
  // field each case changes.
  ASSERT_TRUE(Decode(good).has_value());
  // One field to overwrite: its byte offset, the new value and how many bytes of it to store. The
  // good file has four colours and 4 × 4 pixels, so its pixels start at 54 + 16 = 70 and it is 86
  // bytes long. An offset of 62 falls inside the palette, and 200 colours would need the palette
  // to reach byte 854.
  struct Case {
    const char* why;
    std::size_t at;
    std::uint32_t value;
    int width;  // bytes written: 1, 2 or 4
  } cases[] = {
      {"not BM", 0, 'X', 1},
      {"file size beyond the data", 2, std::uint32_t(good.size() + 1), 4},
      {"pixels start beyond the file", 10, std::uint32_t(good.size()), 4},
      {"pixels start inside the palette", 10, 54 + 8, 4},
      {"core header", 14, 12, 4},
      {"header size beyond the file", 14, 0x7FFFFFFF, 4},
      {"zero width", 18, 0, 4},
      {"negative width", 18, std::uint32_t(-4), 4},
      {"zero height", 22, 0, 4},
      {"huge width", 18, 0x40000000, 4},
      {"huge height", 22, 0x40000000, 4},
      {"two planes", 26, 2, 2},
      {"1 bit", 28, 1, 2},
      {"16 bits", 28, 16, 2},
      {"32 bits", 28, 32, 2},
      {"RLE8", 30, 1, 4},
      {"bit fields", 30, 3, 4},
      {"more colours than the depth allows", 46, 257, 4},
      {"palette beyond the file", 46, 200, 4},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so one field at a time is wrong.
    auto f = good;
    if (c.width == 1) f[c.at] = std::uint8_t(c.value);
    if (c.width == 2) Put16(f, c.at, std::uint16_t(c.value));
    if (c.width == 4) Put32(f, c.at, c.value);
    EXPECT_FALSE(Decode(f).has_value()) << c.why;
  }
}

TEST(Bmp, PixelIndexBeyondThePaletteIsRejected) {
  const auto palette = Palette(4);
  Bitmap b{2, 1, 8, {palette[0], palette[3]}};
  auto file = EncodeBmp(b, 8, palette);
  // The two pixels are one byte each at the start of the row, so + 1 is the second of them.
  file[U32At(file, 10) + 1] = 4;  // the palette has only 0..3
  EXPECT_FALSE(Decode(file).has_value());
}

TEST(Bmp, EncoderRefusesWhatItCannotWriteFaithfully) {
  const auto palette = Palette(4);
  // Valid at 8 bits, as the last expectation confirms; several refusals below reuse it with one
  // argument changed.
  const Bitmap ok{2, 1, 8, {palette[0], palette[1]}};
  EXPECT_TRUE(EncodeBmp(Bitmap{2, 1, 8, {palette[0], 0xABCDEF}}, 8, palette).empty()) << "colour not in palette";
  EXPECT_TRUE(EncodeBmp(ok, 8, {}).empty()) << "no palette";
  // Palette(17) begins with the same entries as Palette(4), so both colours of the picture are in
  // it and only its length can be the reason.
  EXPECT_TRUE(EncodeBmp(ok, 4, Palette(17)).empty()) << "palette too large for 4 bits";
  EXPECT_TRUE(EncodeBmp(ok, 16, palette).empty()) << "unsupported depth";
  EXPECT_TRUE(EncodeBmp(Bitmap{2, 2, 8, {palette[0]}}, 8, palette).empty()) << "pixel count does not match";
  EXPECT_TRUE(EncodeBmp(Bitmap{0, 0, 24, {}}, 24).empty()) << "no pixels";
  EXPECT_FALSE(EncodeBmp(ok, 8, palette).empty());
}

TEST(Bmp, RandomCorruptionNeverCrashesAndValidResultsAreWellFormed) {
  std::mt19937 rng(17);
  const auto palette = Palette(16);
  // The generator is seeded with a constant, so a failing round comes up again on the next run.
  // The file has 54 bytes of headers, 64 of palette and 7 rows of 8 bytes: 174 in all.
  const auto base = EncodeBmp(RandomBitmap(9, 7, 4, palette, rng), 4, palette);
  for (int round = 0; round < 3000; ++round) {
    auto f = base;
    const int flips = 1 + int(rng() % 4);
    // Changes stay within the first 70 bytes, the headers and the first four palette entries,
    // where a wrong value affects how the rest is read. A byte may be hit twice or be given its
    // old value.
    for (int i = 0; i < flips; ++i) f[rng() % 70] = std::uint8_t(rng());
    // Cuts off 0 to 7 bytes, so the sizes in the header may disagree with the data even where no
    // header byte changed.
    f.resize(f.size() - rng() % 8);
    const auto b = Decode(f);
    // Either outcome is allowed. What counts is that an accepted picture has positive sides and
    // exactly as many pixels as they call for.
    if (b) {
      EXPECT_EQ(b->pixels.size(), std::size_t(b->width) * std::size_t(b->height));
      EXPECT_GT(b->width, 0);
      EXPECT_GT(b->height, 0);
    }
  }
}

}  // namespace
