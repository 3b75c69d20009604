// Developer tool for the pose pictures and the icon.
//
//   asset_tool gen <src dir> <out dir>     text sources -> BMP files and the
//                                          installed icons (icons/*.png)
//   asset_tool check <src dir> <assets dir> the BMPs and icons match their
//                                          sources and every pose is white
//                                          exactly outside its outline
//   asset_tool sheet <assets dir> <out.png> all pictures at 8x on a checker
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pixmap.h"
#include "platform/bmp.h"
#include "png.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"

#ifdef DOSUKOI_TOOL_QT
#include <QColor>
#include <QImage>
#include <QPainter>
#endif

namespace {

// Bitmap pixels hold 0x00RRGGBB with no alpha, so pure white can be tested as a plain integer.
// CheckOutline takes it to mean outside the pose, ToImage to mean transparent.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Binary mode keeps line ends and zero bytes as stored, which the byte comparisons in Update and
// Check rely on. An empty file is a success with an empty string; when the file cannot be opened,
// out is left as it was.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Every failure is reported here with its path, so callers only count it. The map is moved to out
// only after a complete parse.
bool Load(const std::string& path, pixmap::Pixmap& out) {
  std::string text;
  if (!ReadFile(path, text)) {
    std::fprintf(stderr, "%s: cannot read\n", path.c_str());
    return false;
  }
  pixmap::ParseResult r = pixmap::Parse(text);
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error.c_str());
    return false;
  }
  out = std::move(r.pixmap);
  return true;
}

bool Load(const std::string& srcDir, int picture, pixmap::Pixmap& out) {
  return Load(srcDir + "/" + pixmap::SourceName(picture), out);
}

// Writes the file unless it already holds exactly these bytes, so that an
// unchanged picture does not make the embedding step rerun.
bool Update(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string old;
  // A file that cannot be read counts as changed, so a first run creates it.
  if (ReadFile(path, old) && old == std::string(bytes.begin(), bytes.end())) return true;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // One test serves both steps: a stream that failed to open also refuses the write and stays
  // failed.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

// The icons of every size, or an empty list after a failure it reports.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Icons(const std::string& srcDir) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> icons;
  for (const png::IconSize& s : png::kIconSizes) {
    pixmap::Pixmap art;
    if (!Load(srcDir + "/" + s.source, art)) return {};
    // The scaled art must match the icon size exactly in both directions, which also forces it to
    // be square: 16-pixel art at factor 3 gives 48, 32-pixel art at factor 4 gives 128.
    if (art.bitmap.width * s.factor != s.px || art.bitmap.height * s.factor != s.px) {
      std::fprintf(stderr, "%s: %dx%d does not make %d pixels at %dx\n", s.source, art.bitmap.width, art.bitmap.height,
                   s.px, s.factor);
      // One bad icon discards the whole list. kIconSizes has entries, so an empty result can only
      // mean failure, and callers test for just that.
      return {};
    }
    std::vector<std::uint8_t> file = png::Encode(png::ScaleUp(art, s.factor));
    if (file.empty()) {
      std::fprintf(stderr, "%s: cannot encode\n", s.source);
      return {};
    }
    icons.emplace_back(png::IconName(s.px), std::move(file));
  }
  return icons;
}

// A failed picture is counted and the loop goes on, so one run reports every bad source. The BMP
// files go straight into outDir, which must exist beforehand.
int Gen(const std::string& srcDir, const std::string& outDir) {
  int failures = 0;
  for (int i = 0; i < pixmap::kPictureCount; ++i) {
    pixmap::Pixmap map;
    if (!Load(srcDir, i, map)) {
      ++failures;
      continue;
    }
    if (!Update(outDir + "/" + pixmap::BmpName(i), pixmap::ToBmp(map))) ++failures;
  }
  const auto icons = Icons(srcDir);
  if (icons.empty()) ++failures;
  std::error_code ec;
  // The error code overload does not throw. If the directory cannot be made, the Update calls
  // below fail and are counted.
  std::filesystem::create_directories(outDir + "/icons", ec);
  for (const auto& [name, bytes] : icons)
    if (!Update(outDir + "/" + name, bytes)) ++failures;
  return failures == 0 ? 0 : 1;
}

// Reports every pixel whose whiteness disagrees with the outline.
int CheckOutline(int pose, const plat::Bitmap& bmp) {
  const sprites::RgnOutline& rec = sprites::RgnOutlines[pose];
  std::vector<bool> inside(bmp.pixels.size(), false);
  for (std::uint32_t i = 0; i < rec.rdh.nCount; ++i) {
    // Right and bottom are exclusive: left 2 and right 5 cover columns 2, 3 and 4. Parts beyond
    // the bitmap are clipped, as they have no place in the mask.
    const plat::RECT& r = rec.rects[i];
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (x >= 0 && y >= 0 && x < bmp.width && y < bmp.height) inside[std::size_t(y * bmp.width + x)] = true;
  }
  int bad = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const bool white = bmp.At(x, y) == kWhite;
      // White and inside must be opposites, so equality is the error: both true is a hole in the
      // figure, both false is paint outside it.
      if (white == inside[std::size_t(y * bmp.width + x)]) {
        std::fprintf(stderr, "pose %d: pixel %d,%d is %s\n", pose, x, y,
                     white ? "white inside the outline" : "coloured outside the outline");
        ++bad;
      }
    }
  return bad;
}

// Rebuilds each file in memory and compares bytes; nothing is written.
int Check(const std::string& srcDir, const std::string& assetsDir) {
  sprites::RGN_LoadData();
  int failures = 0;
  for (int i = 0; i < pixmap::kPictureCount; ++i) {
    pixmap::Pixmap map;
    if (!Load(srcDir, i, map)) {
      ++failures;
      continue;
    }
    const std::vector<std::uint8_t> bmp = pixmap::ToBmp(map);
    std::string committed;
    const std::string path = assetsDir + "/" + pixmap::BmpName(i);
    // A stale BMP does not end the turn: the checks below use the map from the source, so both
    // kinds of problem show up in one run.
    if (!ReadFile(path, committed) || committed != std::string(bmp.begin(), bmp.end())) {
      std::fprintf(stderr, "%s: differs from its source; run asset_tool gen\n", path.c_str());
      ++failures;
    }
    // Pictures numbered kPoseCount or above get the byte comparison alone.
    if (i < sprites::kPoseCount) {
      const sprites::PoseInfo& info = sprites::kPoses[std::size_t(i)];
      if (map.bitmap.width != info.widthPx || map.bitmap.height != info.heightPx || map.depth != info.bitsPerPixel) {
        std::fprintf(stderr, "pose %d: %dx%d, %d bits; the catalogue says %dx%d, %d bits\n", i, map.bitmap.width,
                     map.bitmap.height, map.depth, info.widthPx, info.heightPx, info.bitsPerPixel);
        ++failures;
        // With the wrong size, the outline check could report a flood of pixels that all stem from
        // this one error, so it is skipped.
        continue;
      }
      // Each wrong pixel adds one, so failures is no count of pictures; only zero or not matters.
      failures += CheckOutline(i, map.bitmap);
    }
  }
  const auto icons = Icons(srcDir);
  if (icons.empty()) ++failures;
  for (const auto& [name, bytes] : icons) {
    std::string committed;
    if (!ReadFile(assetsDir + "/" + name, committed) || committed != std::string(bytes.begin(), bytes.end())) {
      std::fprintf(stderr, "%s/%s: differs from its source; run asset_tool gen\n", assetsDir.c_str(), name.c_str());
      ++failures;
    }
  }
  if (failures == 0) std::printf("all %d pictures and %zu icons match\n", pixmap::kPictureCount, icons.size());
  return failures == 0 ? 0 : 1;
}

#ifdef DOSUKOI_TOOL_QT
bool Decode(const std::string& path, plat::Bitmap& out) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return false;
  auto bmp = plat::DecodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!bmp) return false;
  out = std::move(*bmp);
  return true;
}

// Pure white is left out, so the checker shows wherever the desktop would.
QImage ToImage(const plat::Bitmap& bmp) {
  QImage img(bmp.width, bmp.height, QImage::Format_ARGB32);
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint32_t c = bmp.At(x, y);
      // 0 is fully transparent; other colours need an opaque alpha added, so 0x102030 becomes
      // 0xFF102030.
      img.setPixel(x, y, c == kWhite ? 0u : (0xFF000000u | c));
    }
  return img;
}

// Works in two passes over the same layout, first measuring and then drawing. The first picture
// that cannot be decoded ends the run, since the layout indexes images by picture number.
int Sheet(const std::string& assetsDir, const std::string& outPath) {
  constexpr int kScale = 8, kGap = 16;
  std::vector<QImage> images;
  for (int i = 0; i < pixmap::kPictureCount; ++i) {
    plat::Bitmap bmp;
    if (!Decode(assetsDir + "/" + pixmap::BmpName(i), bmp)) {
      std::fprintf(stderr, "%s: cannot decode\n", pixmap::BmpName(i).c_str());
      return 1;
    }
    images.push_back(ToImage(bmp));
  }
  // Row one: the boy; row two: the bear, the face-off and the icon; row
  // three: the ring and the gauge.
  const std::vector<std::vector<int>> layout = {{1, 2, 3, 4, 6, 5}, {8, 9, 10, 11, 12, 13}, {0, 7}};
  // Each row starts with one gap and adds another after every picture: two pictures 10 pixels wide
  // need 16 + 2 * (80 + 16) = 208. The widest row sets the sheet width, and the tallest picture of
  // a row its height.
  int sheetW = 0, sheetH = kGap;
  for (const auto& row : layout) {
    int w = kGap, h = 0;
    for (int i : row) {
      w += images[std::size_t(i)].width() * kScale + kGap;
      h = std::max(h, images[std::size_t(i)].height() * kScale);
    }
    sheetW = std::max(sheetW, w);
    sheetH += h + kGap;
  }
  QImage sheet(sheetW, sheetH, QImage::Format_ARGB32);
  // A new QImage has undefined contents, so the gaps need this fill.
  sheet.fill(QColor(90, 110, 140));
  QPainter p(&sheet);
  int top = kGap;
  for (const auto& row : layout) {
    int left = kGap, h = 0;
    for (int i : row) {
      const QImage& img = images[std::size_t(i)];
      const QRect box(left, top, img.width() * kScale, img.height() * kScale);
      // The checker goes down first, one square per art pixel, and shows through where the picture
      // is transparent.
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          p.fillRect(box.x() + x * kScale, box.y() + y * kScale, kScale, kScale,
                     (x + y) % 2 ? QColor(150, 200, 150) : QColor(110, 160, 110));
      // Drawing into the larger box does the scaling. Without the smooth transform hint, pixels
      // stay sharp blocks.
      p.drawImage(box, img);
      left += box.width() + kGap;
      h = std::max(h, box.height());
    }
    top += h + kGap;
  }
  // Painting has to end before the image is saved.
  p.end();
  if (!sheet.save(QString::fromStdString(outPath), "PNG")) {
    std::fprintf(stderr, "%s: cannot write\n", outPath.c_str());
    return 1;
  }
  return 0;
}

#endif

int Usage() {
  std::fprintf(stderr,
               "usage: asset_tool gen <src dir> <out dir>\n"
               "       asset_tool check <src dir> <assets dir>\n"
#ifdef DOSUKOI_TOOL_QT
               "       asset_tool sheet <assets dir> <out.png>\n"
#endif
  );
  // 2 marks a wrong call, apart from the 1 of a failed run.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "gen") return Gen(argv[2], argv[3]);
  if (cmd == "check") return Check(argv[2], argv[3]);
#ifdef DOSUKOI_TOOL_QT
  if (cmd == "sheet") return Sheet(argv[2], argv[3]);
#endif
  // Unknown commands end here, and so does "sheet" in a build without Qt.
  return Usage();
}
