/*
 * Turns the text form of a picture into a bitmap, and a parsed map into the bytes of a BMP file.
 * Parse makes one pass over the lines in two modes: keyword lines up to "pixels", then rows that
 * are checked and kept as views. Colours are filled in only after every row has passed, and the
 * first error ends the parse. The order of the legend matters beyond parsing, because ToBmp hands
 * it on as the palette.
 */
#include "pixmap.h"

#include <charconv>
#include <cstdio>

#include "platform/bmp.h"

namespace pixmap {
namespace {

// The words are views into the line, not copies. Runs of blanks give no empty words, so Parse may
// call front() on the first one.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole word must be a decimal number within lo and hi: "12x", "+5" and values too large for
// int are refused, and out then keeps its value.
bool Number(std::string_view word, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

std::string At(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

ParseResult Parse(std::string_view text) {
  ParseResult r;
  // Errors below use a comma expression that sets r.error and then returns r, so a failed result
  // may carry a partly filled map.
  Pixmap& m = r.pixmap;
  int width = 0, height = 0;
  bool inPixels = false;
  int lineNo = 0;
  // Maps a character to its legend index, -1 if undefined. Lookups cast to unsigned char, since a
  // plain char may be negative.
  std::vector<int> indexOf(256, -1);
  std::vector<std::string_view> rows;

  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline still counts; pos then passes the end and stops the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (inPixels) {
      // After the last row only empty lines may follow; even a single blank is an error.
      if (int(rows.size()) == height) {
        if (!line.empty()) return r.error = At(lineNo, "more rows than the height"), r;
        continue;
      }
      // Rows are not trimmed or searched for comments, so a trailing space makes a row too wide.
      if (int(line.size()) != width)
        return r.error = At(lineNo, "row is " + std::to_string(line.size()) + " wide, not " + std::to_string(width)), r;
      for (std::size_t x = 0; x < line.size(); ++x)
        if (indexOf[static_cast<unsigned char>(line[x])] < 0)
          return r.error = At(lineNo, std::string("character '") + line[x] + "' is not in the legend"), r;
      rows.push_back(line);
      continue;
    }

    const auto w = Words(line);
    if (w.empty() || w[0].front() == '#') continue;
    if (w[0] == "size") {
      if (w.size() != 3 || !Number(w[1], 1, 4096, width) || !Number(w[2], 1, 4096, height))
        return r.error = At(lineNo, "expected: size <width> <height>"), r;
    } else if (w[0] == "depth") {
      if (w.size() != 2 || !Number(w[1], 1, 24, m.depth) || (m.depth != 4 && m.depth != 8 && m.depth != 24))
        return r.error = At(lineNo, "expected: depth 4, 8 or 24"), r;
    } else if (w[0] == "colour") {
      int c[3];
      // Words after the fifth are the note and are ignored.
      if (w.size() < 5 || w[1].size() != 1 || w[1][0] == '#' || !Number(w[2], 0, 255, c[0]) ||
          !Number(w[3], 0, 255, c[1]) || !Number(w[4], 0, 255, c[2]))
        return r.error = At(lineNo, "expected: colour <char> <r> <g> <b>"), r;
      const char sym = w[1][0];
      // 255 128 0 becomes 0xFF8000.
      const std::uint32_t rgb = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]);
      if (indexOf[static_cast<unsigned char>(sym)] >= 0)
        return r.error = At(lineNo, std::string("character '") + sym + "' defined twice"), r;
      // Colours must be unique because png::Encode finds the palette entry by colour, not by
      // character.
      for (const Colour& other : m.legend)
        if (other.rgb == rgb)
          return r.error = At(lineNo, std::string("same colour as '") + other.symbol + "'"), r;
      indexOf[static_cast<unsigned char>(sym)] = int(m.legend.size());
      m.legend.push_back({sym, rgb});
    } else if (w[0] == "pixels") {
      // A size line sets both numbers or fails, so testing width covers height too.
      if (width == 0 || m.depth == 0 || m.legend.empty())
        return r.error = At(lineNo, "size, depth and colours must come before the pixels"), r;
      // 4 bits hold 16 colours and 8 bits 256; 24-bit pictures have no palette and no such limit.
      if (m.depth < 24 && m.legend.size() > (std::size_t(1) << m.depth))
        return r.error = At(lineNo, "more colours than " + std::to_string(m.depth) + " bits can hold"), r;
      inPixels = true;
    } else {
      return r.error = At(lineNo, "unknown keyword '" + std::string(w[0]) + "'"), r;
    }
  }
  if (!inPixels) return r.error = At(lineNo, "no pixels"), r;
  if (int(rows.size()) != height)
    return r.error = At(lineNo, std::to_string(rows.size()) + " rows, not " + std::to_string(height)), r;

  m.bitmap.width = width;
  m.bitmap.height = height;
  m.bitmap.bitsPerPixel = m.depth;
  m.bitmap.pixels.reserve(std::size_t(width) * std::size_t(height));
  for (std::string_view row : rows)
    for (char ch : row) m.bitmap.pixels.push_back(m.legend[std::size_t(indexOf[static_cast<unsigned char>(ch)])].rgb);
  return r;
}

std::vector<std::uint8_t> ToBmp(const Pixmap& map) {
  std::vector<std::uint32_t> palette;
  // For 24 bits the palette stays empty.
  if (map.depth < 24)
    for (const Colour& c : map.legend) palette.push_back(c.rgb);
  return plat::EncodeBmp(map.bitmap, map.depth, palette);
}

std::string SourceName(int picture) {
  std::string name = BmpName(picture);
  // Swaps the last three letters, so both names keep the same stem: pose07.bmp gives pose07.txt.
  return name.replace(name.size() - 3, 3, "txt");
}

std::string BmpName(int picture) {
  if (picture == kPictureCount - 1) return "icon.bmp";
  char name[16];
  std::snprintf(name, sizeof name, "pose%02d.bmp", picture);
  return name;
}

}  // namespace pixmap
