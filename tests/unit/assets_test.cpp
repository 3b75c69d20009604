/*
 * Holds the built-in pictures to separate descriptions of them: the pose catalogue for size and
 * depth, the outline rectangles for which pixels are white, and the text sources on disk for the
 * exact bytes. Where pixels are needed they come from plat::DecodeBmp, and a pose's index also
 * selects its catalogue entry and its outline. The parser tests at the end need no files: they
 * build small sources, several from a shared header, and check either the resulting pixels or the
 * line number in the error text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "pixmap.h"
#include "platform/bmp.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// A picture that does not decode comes back as a value-initialised Bitmap instead of stopping the
// test, so a caller that goes on to index pixels has to check the width first.
plat::Bitmap DecodePose(int pose) {
  const auto bytes = assets::PoseBmp(pose);
  auto bmp = plat::DecodeBmp(bytes.data(), bytes.size());
  return bmp ? *bmp : plat::Bitmap{};
}

// Paints the outline's rectangles into a row-major mask of width × height, where pixel (x, y) is
// element y * width + x. Rectangles may overlap, since setting an element twice changes nothing.
std::vector<bool> OutlineMask(int pose, int width, int height) {
  // The outlines are loaded before the table is read, so the helper does not rely on another test
  // having done it.
  sprites::RGN_LoadData();
  const sprites::RgnOutline& rec = sprites::RgnOutlines[pose];
  std::vector<bool> inside(std::size_t(width * height), false);
  for (std::uint32_t i = 0; i < rec.rdh.nCount; ++i) {
    const plat::RECT& r = rec.rects[i];
    // Right and bottom are exclusive, and each rectangle is clipped to the picture so that the
    // index stays within the mask: left -2 and right 3 mark columns 0 to 2.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x) inside[std::size_t(y * width + x)] = true;
  }
  return inside;
}

std::string ReadSource(const std::string& name) {
  // Binary mode keeps line ends as they are on disk. A file that cannot be opened yields an empty
  // string, not an error.
  std::ifstream in(std::string(DOSUKOI_SOURCE_DIR) + "/assets/src/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PosePictures, DecodeToTheCatalogueSizeAndDepth) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE("pose " + std::to_string(k));
    const plat::Bitmap bmp = DecodePose(k);
    const sprites::PoseInfo& info = sprites::kPoses[std::size_t(k)];
    EXPECT_EQ(bmp.width, info.widthPx);
    EXPECT_EQ(bmp.height, info.heightPx);
    EXPECT_EQ(bmp.bitsPerPixel, info.bitsPerPixel);
  }
}

TEST(PosePictures, AreUncompressedBitmaps) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    const auto bytes = assets::PoseBmp(k);
    // The compression field fills bytes 30 to 33, so 34 bytes are the least that can be indexed
    // below.
    ASSERT_GE(bytes.size(), 34u) << "pose " << k;
    // The field is little-endian, put together byte by byte so that the result does not depend on
    // the machine's own byte order.
    const std::uint32_t compression = std::uint32_t(bytes[30]) | std::uint32_t(bytes[31]) << 8 |
                                      std::uint32_t(bytes[32]) << 16 | std::uint32_t(bytes[33]) << 24;
    EXPECT_EQ(compression, 0u) << "pose " << k;  // BI_RGB
  }
}

TEST(PosePictures, AreWhiteExactlyOutsideTheirOutline) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    const plat::Bitmap bmp = DecodePose(k);
    ASSERT_GT(bmp.width, 0) << "pose " << k;
    const std::vector<bool> inside = OutlineMask(k, bmp.width, bmp.height);
    int wrong = 0;
    for (int y = 0; y < bmp.height; ++y)
      for (int x = 0; x < bmp.width; ++x) {
        const bool white = bmp.At(x, y) == kWhite;
        // A pixel is wrong when both flags agree: white and inside, or coloured and outside. The
        // counter rises for each wrong pixel, but only the first five of a pose are printed; the
        // total is reported after the loops.
        if (white == inside[std::size_t(y * bmp.width + x)] && ++wrong <= 5)
          ADD_FAILURE() << "pose " << k << ", pixel " << x << "," << y
                        << (white ? " is white inside the outline" : " is coloured outside the outline");
      }
    EXPECT_EQ(wrong, 0) << "pose " << k;
  }
}

// The holes the figures surround: the desktop must show through them.
TEST(PosePictures, HaveTheNamedHolesWhite) {
  struct Hole {
    int pose, x, y;
  };
  const Hole holes[] = {
      {8, 12, 4}, {8, 12, 5}, {9, 12, 4}, {9, 12, 5}, {12, 31, 8}, {12, 31, 9},  // the bear's eye
      {2, 13, 30},                                                               // between the boy's feet
      {9, 18, 30},                                                               // between the bear's feet
  };
  for (const Hole& h : holes) {
    const plat::Bitmap bmp = DecodePose(h.pose);
    ASSERT_GT(bmp.width, h.x);
    EXPECT_EQ(bmp.At(h.x, h.y), kWhite) << "pose " << h.pose << ", pixel " << h.x << "," << h.y;
    // Surrounded: the pixels left and right of it belong to the figure.
    EXPECT_NE(bmp.At(h.x - 1, h.y), kWhite) << "pose " << h.pose;
    EXPECT_NE(bmp.At(h.x + 1, h.y), kWhite) << "pose " << h.pose;
  }
}

TEST(PosePictures, UseOnlyThePictureColours) {
  const std::set<std::uint32_t> allowed = {
      0xFFFFFF, 0x000000, 0xFFE1D2 /* skin */, 0xFF0000, 0x800000, 0xFFFF00, 0xC0C0C0, 0x808080, 0x808000,
  };
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    const plat::Bitmap bmp = DecodePose(k);
    for (std::uint32_t c : bmp.pixels) {
      if (!allowed.count(c)) {
        ADD_FAILURE() << "pose " << k << " uses colour " << std::hex << c;
        // One stray colour is enough per pose; going on would report the same colour for pixel
        // after pixel.
        break;
      }
    }
  }
}

TEST(ProgramIcon, Is32By32In16ColoursShowingTheBoy) {
  const auto bytes = assets::IconBmp();
  const auto bmp = plat::DecodeBmp(bytes.data(), bytes.size());
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->width, 32);
  EXPECT_EQ(bmp->height, 32);
  EXPECT_EQ(bmp->bitsPerPixel, 4);
  // The set keeps one entry per distinct colour, so the test asks whether a colour occurs at all,
  // not where or how often.
  const std::set<std::uint32_t> colours(bmp->pixels.begin(), bmp->pixels.end());
  // The boy: hair, skin and his red apron.
  EXPECT_TRUE(colours.count(0x000000) && colours.count(0xFFE1D2) && colours.count(0xFF0000));
}

TEST(PictureSources, GenerateExactlyTheBuiltInBitmaps) {
  for (int i = 0; i < pixmap::kPictureCount; ++i) {
    SCOPED_TRACE(pixmap::SourceName(i));
    const std::string text = ReadSource(pixmap::SourceName(i));
    // Tells a missing source file, which reads as empty text, apart from one that is present but
    // does not parse.
    ASSERT_FALSE(text.empty());
    const pixmap::ParseResult r = pixmap::Parse(text);
    ASSERT_TRUE(r.ok()) << r.error;
    const std::vector<std::uint8_t> generated = pixmap::ToBmp(r.pixmap);
    // Picture numbers below kPoseCount are poses; the icon comes after them.
    const auto built = i < sprites::kPoseCount ? assets::PoseBmp(i) : assets::IconBmp();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte arrays, so the message
    // names just the stale file.
    EXPECT_TRUE(std::vector<std::uint8_t>(built.begin(), built.end()) == generated)
        << "assets/" << pixmap::BmpName(i) << " is stale; run: ninja regen_assets";
  }
}

constexpr char kHeader[] =
    "# two colours\n"
    "size 3 2\n"
    "depth 8\n"
    "colour . 255 255 255  white\n"
    "colour K 0 0 0\n";

TEST(PixmapParser, ReadsRowsTopDownThroughTheLegend) {
  // The same picture goes through each depth, since the depth must change the file's layout but
  // not its colours.
  for (const char* depth : {"4", "8", "24"}) {
    std::string text = kHeader;
    text.replace(text.find("depth 8"), 7, std::string("depth ") + depth);
    const pixmap::ParseResult r = pixmap::Parse(text + "pixels\n.K.\nKK.\n");
    ASSERT_TRUE(r.ok()) << r.error;
    // Row ".K." gives white, black, white and row "KK." gives black, black, white, with the top
    // row first.
    EXPECT_EQ(r.pixmap.bitmap.pixels, (std::vector<std::uint32_t>{kWhite, 0, kWhite, 0, 0, kWhite}));
    const std::vector<std::uint8_t> file = pixmap::ToBmp(r.pixmap);
    const auto back = plat::DecodeBmp(file.data(), file.size());
    ASSERT_TRUE(back) << "depth " << depth;
    EXPECT_EQ(back->bitsPerPixel, std::stoi(depth));
    EXPECT_EQ(back->pixels, r.pixmap.bitmap.pixels) << "depth " << depth;
  }
}

TEST(PixmapParser, RejectsMalformedSourcesNamingTheLine) {
  // An empty error marks a source that must be accepted; otherwise the text is a fragment that the
  // parser's message has to contain.
  struct Case {
    std::string text, error;
  };
  const std::string h = kHeader;
  const Case cases[] = {
      {h + "pixels\n.K.\nKK\n", "line 8:"},                               // short row
      {h + "pixels\n.K.\nKKKK\n", "line 8:"},                             // long row
      {h + "pixels\n.K.\n", "rows"},                                      // missing row
      {h + "pixels\n.K.\nKK.\n...\n", "line 9:"},                         // extra row
      {h + "pixels\n.Z.\nKK.\n", "line 7: character 'Z'"},                // not in the legend
      {h + "colour K 1 2 3\npixels\n", "line 6:"},                        // symbol twice
      {h + "colour k 0 0 0\npixels\n", "line 6:"},                        // colour twice
      {h + "colour R 256 0 0\npixels\n", "line 6:"},                      // out of range
      {"size 2 1\ndepth 16\n", "line 2:"},                                // no such depth
      {"size 1 1\ndepth 24\npixels\n.\n", "line 3:"},                     // no legend
      {"size 0 1\n", "line 1:"},                                          // empty picture
      {"sise 1 1\n", "line 1:"},                                          // unknown keyword
      {h + "colour A 1 1 1\ncolour B 2 2 2\ncolour C 3 3 3\n"            //
           "pixels\n...\n...\n" , ""},                                    // accepted
  };
  for (const Case& c : cases) {
    const pixmap::ParseResult r = pixmap::Parse(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.text << "\n-> " << r.error;
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << "\n-> '" << r.error << "'";
    }
  }
}

TEST(PixmapParser, RejectsMoreColoursThanThePaletteHolds) {
  std::string text = "size 17 1\ndepth 4\n";
  std::string row;
  for (int i = 0; i < 17; ++i) {
    const char sym = char('a' + i);
    text += std::string("colour ") + sym + " " + std::to_string(i) + " 0 0\n";
    row += sym;
  }
  const pixmap::ParseResult r = pixmap::Parse(text + "pixels\n" + row + "\n");
  EXPECT_NE(r.error.find("line 20:"), std::string::npos) << r.error;
}

}  // namespace
