// The faces of the forms' labels on Windows: the named face where Windows has
// it, the Mincho the program carries where it has not, and in either every
// caption the game shows fits its label on one line. Suites ending in
// WithoutAnyMincho run in a Wine prefix with no font substitutes and no
// Mincho face at all (scripts/wine-env.sh --bare); the others in the
// ordinary prefix, whose font substitutes give "ＭＳ Ｐ明朝" as IPAPMincho.
#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include "gdi_text.h"
#include "stage/identity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using plat::win32::CreateFormFont;
using plat::win32::kEmbeddedMincho;
using plat::win32::Wide;

constexpr int kTwipsPerPixel = 15;
// The bitmap a character is drawn into, at twice a label's size.
constexpr int kGlyphBox = 48;

// A memory DC with a form font selected.
class FontDc {
 public:
  FontDc(const plat::Font& font, int scale) : dc_(CreateCompatibleDC(nullptr)), font_(CreateFormFont(font, scale)) {
    old_ = SelectObject(dc_, font_);
  }
  ~FontDc() {
    SelectObject(dc_, old_);
    ::DeleteObject(font_);
    DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;

  HDC dc() const { return dc_; }
  bool Valid() const { return dc_ != nullptr && font_ != nullptr; }
  std::wstring Face() const {
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, face);
    return face;
  }
  // The family of the font file GDI picked.
  std::wstring Family() const { return gdi_text::Family(dc_); }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_ = nullptr;
};

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The labels of the message box and the version box as the forms make them,
// with every caption the game gives them.
struct LabelCase {
  const char* name;
  const char* face;
  double points;
  bool bold;
  double widthTwips;
  bool border;
  std::vector<const char*> captions;

  plat::Font Font() const { return {face, points, bold}; }
  bool Mincho() const { return std::string(face) == "ＭＳ Ｐ明朝"; }
};

const std::vector<LabelCase>& GameLabels() {
  static const std::vector<LabelCase> labels = {
      {"FrmMbox.Label1",
       "ＭＳ Ｐ明朝",
       9.75,
       true,
       1575,
       true,
       {"熊さんと相撲", "一回目", "二回目", "三回目", "はっけよい", "のこった！", "栗之助の勝ち", "熊さんの勝ち",
        "栗之助全勝", "つよいぞ栗之助", " 3勝 0負", " 2勝 1負", " 1勝 2負", " 0勝 3負"}},
      {"FrmMbox.Label2", "Arial", 6.75, false, 375, false, {"Click!"}},
      {"frm_Version.Label3", "ＭＳ Ｐ明朝", 11.25, true, 2175, false, {stage::kAppTitle}},
      {"frm_Version.Label2(1)", "Times New Roman", 9.75, true, 1515, false, {stage::kVersionCaption}},
      {"frm_Version.Label1", "ＭＳ Ｐ明朝", 9, false, 2775, false, {"マウス左右で押し、上下で投げ！"}},
  };
  return labels;
}

// Every caption, measured in the face the label gets at each scale, is no
// wider than the label's text area and draws as one line there. Arial and
// Times New Roman come with every Windows, so a prefix without them measures
// the Mincho labels only.
void ExpectEveryCaptionFitsOnOneLine(bool minchoOnly) {
  for (const LabelCase& label : GameLabels()) {
    if (minchoOnly && !label.Mincho()) continue;
    for (int scale : {1, 2, 3}) {
      FontDc f(label.Font(), scale);
      ASSERT_TRUE(f.Valid());
      const int border = label.border ? scale : 0;
      const int width = int(std::lround(label.widthTwips / kTwipsPerPixel)) * scale - 2 * border;
      TEXTMETRICW tm{};
      ASSERT_TRUE(GetTextMetricsW(f.dc(), &tm));
      for (const char* caption : label.captions) {
        const std::wstring text = Wide(caption);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(f.dc(), text.c_str(), int(text.size()), &extent));
        ::RECT r{0, 0, width, 1000};
        DrawTextW(f.dc(), text.c_str(), int(text.size()), &r,
                  DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        EXPECT_LE(extent.cx, width) << label.name << " \"" << caption << "\" at scale " << scale << " in "
                                    << Utf8(f.Face());
        EXPECT_EQ(r.bottom, tm.tmHeight) << label.name << " \"" << caption << "\" wraps at scale " << scale << " in "
                                         << Utf8(f.Face());
      }
    }
  }
}

int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out) {
  reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(lf->lfFaceName);
  return 1;
}

std::vector<std::wstring> SystemFamilies() {
  std::vector<std::wstring> families;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &all, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
  ReleaseDC(nullptr, dc);
  return families;
}

const plat::Font kMessageFont{"ＭＳ Ｐ明朝", 9.75, true};

// The message box as the game makes it shows every caption of its Label1 on
// one line: ink in the rows of the first line, none below it.
void ExpectTheMessageBoxDrawsEveryCaptionOnOneLine() {
  plat::win32::Win32Platform p;
  ASSERT_EQ(p.Scale(), 1) << "these cases expect a 96 dpi screen";
  auto mbox = p.CreateForm({.name = "FrmMbox", .caption = "Form1", .width = 1575, .height = 390});
  const LabelCase& label1 = GameLabels().front();
  plat::Label* label = mbox->AddLabel({.name = "Label1",
                                       .width = 1575,
                                       .height = 495,
                                       .font = label1.Font(),
                                       .align = plat::Align::Center,
                                       .border = true});
  mbox->Move(1500, 1500);
  mbox->Show();
  FontDc f(label1.Font(), 1);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(f.dc(), &tm));
  ::HWND h = reinterpret_cast<::HWND>(mbox->hwnd());
  constexpr int kW = 105, kH = 26;
  for (const char* caption : label1.captions) {
    label->SetCaption(caption);
    p.DoEvents();
    UpdateWindow(h);
    BITMAPINFO bmi = gdi_text::Dib32(kW, kH);
    void* bits = nullptr;
    HDC window = GetDC(h);
    HDC mem = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, kW, kH, window, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    int firstLine = 0, below = 0;
    // Inside the border; the first line starts at row 1.
    for (int y = 1; y < kH; ++y)
      for (int x = 1; x < kW - 1; ++x)
        if ((px[y * kW + x] & 0xffffff) != 0xffffff) ++(y <= tm.tmHeight ? firstLine : below);
    SelectObject(mem, old);
    ::DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(h, window);
    EXPECT_GT(firstLine, 0) << "\"" << caption << "\" draws nothing";
    EXPECT_EQ(below, 0) << "\"" << caption << "\" runs onto a second line";
  }
}

// --- the ordinary prefix: a face of the named family is there ---------------

TEST(FormFontsWithTheNamedFaces, TheNamedMinchoIsUsedWhereWindowsHasIt) {
  ASSERT_TRUE(plat::win32::HasFace(L"ＭＳ Ｐ明朝")) << "the prefix's font substitutes give this face";
  EXPECT_EQ(plat::win32::FaceFor("ＭＳ Ｐ明朝"), L"ＭＳ Ｐ明朝");
  FontDc f(kMessageFont, 1);
  EXPECT_EQ(f.Family(), L"IPAPMincho");
  EXPECT_NE(f.Face(), kEmbeddedMincho);
}

TEST(FormFontsWithTheNamedFaces, EveryCaptionFitsItsLabelOnOneLine) { ExpectEveryCaptionFitsOnOneLine(false); }

TEST(FormFontsWithTheNamedFaces, TheMessageBoxDrawsEveryCaptionOnOneLine) {
  ExpectTheMessageBoxDrawsEveryCaptionOnOneLine();
}

struct ChoiceCase {
  const char* name;
  const char* named;
  std::vector<std::wstring> windowsHas;
  std::wstring chosen;
};

class FaceChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FaceChoice, IsTheJapaneseThenTheEnglishNameThenTheCarriedMincho) {
  const ChoiceCase& c = GetParam();
  const auto has = [&c](const std::wstring& face) {
    return std::find(c.windowsHas.begin(), c.windowsHas.end(), face) != c.windowsHas.end();
  };
  EXPECT_EQ(Utf8(plat::win32::ChooseFace(c.named, has)), Utf8(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceChoice,
    testing::Values(
        ChoiceCase{"JapaneseWindows", "ＭＳ Ｐ明朝", {L"ＭＳ Ｐ明朝", L"MS PMincho"}, L"ＭＳ Ｐ明朝"},
        // Elsewhere a localized name is matched only on a system of its locale.
        ChoiceCase{"SupplementalFontsOnAnotherLocale", "ＭＳ Ｐ明朝", {L"MS PMincho", L"MS Mincho"}, L"MS PMincho"},
        ChoiceCase{"NoMincho", "ＭＳ Ｐ明朝", {L"Arial", L"MS Mincho"}, kEmbeddedMincho},
        ChoiceCase{"FixedPitchMinchoByItsEnglishName", "ＭＳ 明朝", {L"MS Mincho"}, L"MS Mincho"},
        ChoiceCase{"FixedPitchMinchoMissing", "ＭＳ 明朝", {}, kEmbeddedMincho},
        ChoiceCase{"EnglishNameAsked", "MS PMincho", {L"ＭＳ Ｐ明朝"}, L"ＭＳ Ｐ明朝"},
        ChoiceCase{"AnyOtherFaceAsNamed", "Arial", {}, L"Arial"},
        ChoiceCase{"AnyOtherJapaneseFaceAsNamed", "ＭＳ Ｐゴシック", {}, L"ＭＳ Ｐゴシック"}),
    [](const testing::TestParamInfo<ChoiceCase>& c) { return std::string(c.param.name); });

TEST(FormFonts, AFaceWindowsLacksIsNotFound) { EXPECT_FALSE(plat::win32::HasFace(L"No Such Face At All")); }

// --- a Windows without any Mincho --------------------------------------------

TEST(FormFontsWithoutAnyMincho, ThePrefixHasNoMinchoFaceAndNoSubstituteForTheNamedOnes) {
  for (const std::wstring& family : SystemFamilies()) {
    if (family == kEmbeddedMincho) continue;  // private to this process, where Windows lists it at all
    EXPECT_EQ(family.find(L"Mincho"), std::wstring::npos) << Utf8(family);
    EXPECT_EQ(family.find(L"明朝"), std::wstring::npos) << Utf8(family);
  }
  for (const wchar_t* named : {L"ＭＳ Ｐ明朝", L"MS PMincho", L"ＭＳ 明朝", L"MS Mincho"})
    EXPECT_FALSE(plat::win32::HasFace(named)) << Utf8(named);
}

TEST(FormFontsWithoutAnyMincho, EveryMinchoLabelGetsTheCarriedFace) {
  for (const LabelCase& label : GameLabels()) {
    if (!label.Mincho()) continue;
    FontDc f(label.Font(), 1);
    EXPECT_EQ(f.Face(), kEmbeddedMincho) << label.name;
    EXPECT_EQ(f.Family(), kEmbeddedMincho) << label.name;
    EXPECT_EQ(GetTextCharset(f.dc()), SHIFTJIS_CHARSET) << label.name;
  }
}

TEST(FormFontsWithoutAnyMincho, EveryCharacterOfTheCaptionsDrawsAsAGlyphOfItsOwn) {
  for (const LabelCase& label : GameLabels()) {
    if (!label.Mincho()) continue;
    FontDc f(label.Font(), 2);
    // A character of the private use area: the font has no glyph for it.
    const std::vector<std::uint32_t> missing = gdi_text::Render(f.dc(), L'\xE000', kGlyphBox);
    for (const char* caption : label.captions)
      for (wchar_t c : Wide(caption)) {
        if (c == L' ') continue;
        const std::vector<std::uint32_t> glyph = gdi_text::Render(f.dc(), c, kGlyphBox);
        EXPECT_GT(gdi_text::Ink(glyph), 0) << label.name << " U+" << std::hex << int(c) << " draws nothing";
        EXPECT_NE(glyph, missing) << label.name << " U+" << std::hex << int(c) << " draws the missing-glyph box";
      }
  }
}

TEST(FormFontsWithoutAnyMincho, EveryCaptionFitsItsLabelOnOneLine) { ExpectEveryCaptionFitsOnOneLine(true); }

TEST(FormFontsWithoutAnyMincho, TheMessageBoxDrawsEveryCaptionOnOneLine) {
  ExpectTheMessageBoxDrawsEveryCaptionOnOneLine();
}

}  // namespace
