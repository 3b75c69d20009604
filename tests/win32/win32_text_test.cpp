// Japanese texts render as Japanese: every character of the texts the forms
// and the menu show is drawn, in the font the platform asks for or the
// system's menu font, as a glyph of its own and not as the box of a missing
// one.
#include "platform/win32/win32_fonts.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include "gdi_text.h"
#include "platform/identity.h"

#include <string>
#include <vector>

namespace {

// The pixels of one character drawn black on white in a 64 × 64 bitmap.
std::vector<std::uint32_t> Render(HFONT font, wchar_t c) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<std::uint32_t> pixels = gdi_text::Render(dc, c, 64);
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixels;
}

void ExpectJapaneseGlyphs(HFONT font, const std::wstring& text) {
  // A character of the private use area: no font has it.
  const std::vector<std::uint32_t> missing = Render(font, L'\xE000');
  for (wchar_t c : text) {
    if (c == L' ') continue;
    const std::vector<std::uint32_t> glyph = Render(font, c);
    EXPECT_GT(gdi_text::Ink(glyph), 0) << "U+" << std::hex << int(c) << " draws nothing";
    EXPECT_NE(glyph, missing) << "U+" << std::hex << int(c) << " draws the missing-glyph box";
  }
}

struct FormText {
  const char* name;
  plat::Font font;
  const wchar_t* text;
};

// The version box's title: the program's, from the build.
const wchar_t* Title() noexcept {
  static const std::wstring title = plat::win32::Wide(plat::kAppTitle);
  return title.c_str();
}

class FormTextRendering : public testing::TestWithParam<FormText> {};

TEST_P(FormTextRendering, DrawsEveryCharacterAsAGlyphOfItsOwn) {
  HFONT font = plat::win32::CreateFormFont(GetParam().font, 1);
  ASSERT_NE(font, nullptr);
  ExpectJapaneseGlyphs(font, GetParam().text);
  ::DeleteObject(font);
}

std::string CaseName(const testing::TestParamInfo<FormText>& c) { return c.param.name; }

// The message box's label and the version box's texts, in their fonts.
INSTANTIATE_TEST_SUITE_P(
    Labels, FormTextRendering,
    testing::Values(
        FormText{"MessageBox", {"ＭＳ Ｐ明朝", 9.75, true}, L"熊さんと相撲一回目はっけよいのこった！栗之助の勝ち"},
        FormText{"VersionBoxTitle", {"ＭＳ Ｐ明朝", 11.25, true}, Title()},
        FormText{"VersionBoxHint", {"ＭＳ Ｐ明朝", 9, false}, L"マウス左右で押し、上下で投げ！"}),
    CaseName);

TEST(MenuTextRendering, TheSystemMenuFontDrawsTheMenusJapanese) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  ASSERT_NE(font, nullptr);
  ExpectJapaneseGlyphs(font, L"今の成績勝負バージョン情報終了");
  ::DeleteObject(font);
}

}  // namespace
