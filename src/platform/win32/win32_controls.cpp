/*
 * Paints a form's labels, picture boxes, images and lines with GDI and creates its push buttons as
 * child windows. The painted controls keep their place in twips and work out screen pixels afresh
 * through FormDrawing, so a new scale takes effect at the next paint. Changing a label or picture
 * box only stores the value and passes the affected area to the repaint callback; the drawing
 * itself happens when the form calls Paint with its off-screen DC.
 */
#include "platform/win32/win32_controls.h"

#include <algorithm>

#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_picture.h"

namespace plat::win32 {
namespace {

// A border of the given thickness just inside r.
void Frame(HDC dc, ::RECT r, int thickness, COLORREF color) {
  // Each pass draws a ring one pixel wide and shrinks r: thickness 2 on a 10x10 rectangle rings
  // 10x10, then 8x8. An empty r ends the loop early.
  for (int i = 0; i < thickness && r.left < r.right && r.top < r.bottom; ++i) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
    InflateRect(&r, -1, -1);
  }
}

}  // namespace

void Fill(HDC dc, const ::RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// --- labels ------------------------------------------------------------------

Win32Label::Win32Label(const LabelSpec& spec, const FormDrawing& drawing, Repaint repaint)
    : spec_(spec), drawing_(drawing), repaint_(std::move(repaint)), caption_(spec.caption) {}

Win32Label::~Win32Label() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

void Win32Label::SetCaption(const std::string& text) {
  if (detached_) return;
  caption_ = text;
  repaint_(Area());
}

void Win32Label::SetVisible(bool visible) {
  if (detached_ || visible == visible_) return;
  visible_ = visible;
  // Needed for hiding too: the form then redraws what lay beneath the label.
  repaint_(Area());
}

::RECT Win32Label::Area() const {
  return drawing_.ToScreen(FormDrawing::Px(spec_.left), FormDrawing::Px(spec_.top), FormDrawing::Px(spec_.width),
                           FormDrawing::Px(spec_.height));
}

void Win32Label::Paint(HDC dc) {
  if (!visible_) return;
  const int scale = drawing_.scale;
  ::RECT r = Area();
  if (!spec_.transparent) Fill(dc, r, spec_.backColor);
  if (spec_.border) {
    Frame(dc, r, scale, RGB(0, 0, 0));
    // Keeps the text clear of the border just drawn.
    InflateRect(&r, -scale, -scale);
  }
  // The font is kept between paints and remade only at a new scale. The old one can be deleted
  // here because every paint deselects it before returning.
  if (font_ == nullptr || fontScale_ != scale) {
    if (font_ != nullptr) ::DeleteObject(font_);
    font_ = CreateFormFont(spec_.font, scale);
    fontScale_ = scale;
  }
  const std::wstring text = Wide(caption_);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const UINT align = spec_.align == Align::Center ? DT_CENTER : spec_.align == Align::Right ? DT_RIGHT : DT_LEFT;
  // A caption as wide as the label or narrower is one line, whatever
  // DrawText's own line breaking makes of the same width; only a wider one
  // wraps, as on Linux.
  SIZE extent{};
  // Measured after the font is selected, since the extent depends on it; a failed measurement
  // falls back to wrapping.
  const bool fits = GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent) && extent.cx <= r.right - r.left;
  DrawTextW(dc, text.c_str(), int(text.size()), &r,
            align | DT_TOP | DT_NOPREFIX | (fits ? DT_SINGLELINE : DT_WORDBREAK));
  SelectObject(dc, old);
}

// --- picture boxes -------------------------------------------------------------

void Win32PictureBox::SetWidth(double twips) {
  if (detached_) return;
  const ::RECT before = Area();
  spec_.width = twips;
  const ::RECT after = Area();
  ::RECT both;
  // Covers the old and the new extent: shrinking from 100 to 60 pixels must also clear the 40
  // given up.
  UnionRect(&both, &before, &after);
  repaint_(both);
}

::RECT Win32PictureBox::Area() const {
  // A negative width draws as zero, though Width() still returns the value that was set.
  return drawing_.ToScreen(FormDrawing::Px(spec_.left), FormDrawing::Px(spec_.top),
                           std::max(FormDrawing::Px(spec_.width), 0), FormDrawing::Px(spec_.height));
}

void Win32PictureBox::Paint(HDC dc) const {
  const ::RECT r = Area();
  Fill(dc, r, spec_.backColor);
  if (spec_.border) Frame(dc, r, drawing_.scale, RGB(0, 0, 0));
}

// --- buttons, images, lines ------------------------------------------------------

std::unique_ptr<Win32Button> MakeButton(::HWND form, const ButtonSpec& spec, const FormDrawing& drawing, int id) {
  if (form == nullptr) return std::make_unique<Win32Button>(nullptr);
  const ::RECT r = drawing.ToScreen(FormDrawing::Px(spec.left), FormDrawing::Px(spec.top), FormDrawing::Px(spec.width),
                                    FormDrawing::Px(spec.height));
  // For a child window the menu argument carries the id, which WM_COMMAND brings back and the form
  // turns into an index into its buttons.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DWORD(spec.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  ::HWND button = CreateWindowExW(0, L"BUTTON", Wide(spec.caption).c_str(), style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
  if (button != nullptr)
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return std::make_unique<Win32Button>(button);
}

void PaintImage(HDC dc, const ImageSpec& image, const FormDrawing& drawing) {
  if (!image.picture) return;
  const int s = drawing.scale;
  // The cast is unchecked, so the picture must be a Win32Picture.
  static_cast<const Win32Picture&>(*image.picture)
      .Paint(dc, FormDrawing::Px(image.left) * s, FormDrawing::Px(image.top) * s, s);
}

void PaintLine(HDC dc, const LineSpec& line, const FormDrawing& drawing) {
  const int s = drawing.scale;
  // For vbWindowText, 0x80000008, the low byte gives index 8. Looked up at each paint, so a
  // changed desktop colour is picked up.
  const COLORREF colour = IsSystemColour(line.color) ? GetSysColor(int(line.color & 0xff)) : line.color;
  LOGBRUSH brush{BS_SOLID, colour, 0};
  // A width below 1 counts as one game pixel, so 0 at scale 3 gives a pen 3 wide. Flat caps stop a
  // thick line at its end points.
  HPEN pen =
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, DWORD(std::max(line.widthPx, 1) * s), &brush, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, FormDrawing::Px(line.x1) * s, FormDrawing::Px(line.y1) * s, nullptr);
  LineTo(dc, FormDrawing::Px(line.x2) * s, FormDrawing::Px(line.y2) * s);
  // GDI does not delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  ::DeleteObject(pen);
}

}  // namespace plat::win32
