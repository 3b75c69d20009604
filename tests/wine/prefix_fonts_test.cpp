// The Wine prefix of the tests (scripts/wine-env.sh) stands in for a
// Japanese Windows: the faces the forms name, and "MS UI Gothic" where the
// system fonts link to for Japanese, resolve to installed free fonts of the
// same kind, and every Japanese text of the game renders as Japanese.
#include <windows.h>

#include <gtest/gtest.h>

#include "gdi_text.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring w(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::size_t(n > 0 ? n - 1 : 0));
  return s;
}

// A memory DC with a font of the given face selected, 13 pixels high (9.75 pt
// at 96 dpi, the message box's size).
class FontDc {
 public:
  FontDc(const std::string& face, BYTE charset) {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        NONANTIALIASED_QUALITY, DEFAULT_PITCH, Wide(face).c_str());
    old_ = SelectObject(dc_, font_);
  }
  ~FontDc() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;

  HDC dc() const { return dc_; }

  // The family of the font file the face was resolved to.
  std::string Family() const { return Utf8(gdi_text::Family(dc_).c_str()); }

  // Black-on-white pixels of one text: 1 where ink is.
  std::vector<std::uint8_t> Render(const std::wstring& text) const {
    constexpr int kW = 64, kH = 24;
    BITMAPINFO info = gdi_text::Dib32(kW, kH);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint8_t> ink;
    if (bitmap == nullptr) return ink;
    HGDIOBJ old = SelectObject(dc_, bitmap);
    RECT all{0, 0, kW, kH};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc_, RGB(0, 0, 0));
    SetBkMode(dc_, TRANSPARENT);
    TextOutW(dc_, 2, 2, text.c_str(), int(text.size()));
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < kW * kH; ++i) ink.push_back((px[i] & 0xffffffu) != 0xffffffu ? 1 : 0);
    SelectObject(dc_, old);
    DeleteObject(bitmap);
    return ink;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

int Count(const std::vector<std::uint8_t>& ink) {
  int n = 0;
  for (std::uint8_t v : ink) n += v;
  return n;
}

struct FaceCase {
  const char* face;
  BYTE charset;
  const char* family;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.face << " -> " << c.family; }

class NamedFace : public testing::TestWithParam<FaceCase> {};

TEST_P(NamedFace, ResolvesToTheInstalledFreeFontOfItsKind) {
  const FaceCase& c = GetParam();
  FontDc f(c.face, c.charset);
  EXPECT_EQ(f.Family(), c.family);
  EXPECT_EQ(GetTextCharset(f.dc()), c.charset);
}

INSTANTIATE_TEST_SUITE_P(WinePrefix, NamedFace,
                         testing::Values(FaceCase{"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, "IPAPMincho"},
                                         FaceCase{"Arial", ANSI_CHARSET, "Liberation Sans"},
                                         FaceCase{"Times New Roman", ANSI_CHARSET, "Liberation Serif"},
                                         FaceCase{"MS UI Gothic", SHIFTJIS_CHARSET, "IPAPMincho"}));

// Every text the game shows in its Japanese face.
const char* const kJapaneseTexts[] = {
    "どすこい栗之助",
    "熊さんと相撲",
    "はっけよい",
    "のこった！",
    "一回目",
    "二回目",
    "三回目",
    "栗之助の勝ち",
    "熊さんの勝ち",
    "栗之助全勝",
    "つよいぞ栗之助",
    " 1勝 2負",
    "〇勝〇負",
    "今の成績",
    "バージョン情報",
    "終了",
    "マウス左右で押し、上下で投げ！",
};

TEST(WinePrefixJapaneseFace, HasAGlyphForEveryCharacterOfTheGamesTexts) {
  FontDc f("ＭＳ Ｐ明朝", SHIFTJIS_CHARSET);
  for (const char* text : kJapaneseTexts) {
    SCOPED_TRACE(text);
    const std::wstring w = Wide(text);
    std::vector<WORD> glyphs(w.size());
    ASSERT_EQ(GetGlyphIndicesW(f.dc(), w.c_str(), int(w.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
              DWORD(w.size()));
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NE(glyphs[i], 0xffff) << "character " << i;
  }
}

// A missing glyph draws the same box for every character; real glyphs differ.
TEST(WinePrefixJapaneseFace, DrawsDifferentInkForDifferentCharacters) {
  FontDc f("ＭＳ Ｐ明朝", SHIFTJIS_CHARSET);
  const std::wstring chars = Wide("熊相撲勝負栗終了");
  std::vector<std::vector<std::uint8_t>> seen;
  for (wchar_t ch : chars) {
    const std::vector<std::uint8_t> ink = f.Render(std::wstring(1, ch));
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(Count(ink), 10);
    for (const auto& other : seen) EXPECT_NE(ink, other);
    seen.push_back(ink);
  }
}

}  // namespace
