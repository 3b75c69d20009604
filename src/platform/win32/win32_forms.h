// The forms of the Win32 platform: one top-level window per form; labels,
// lines, images and picture boxes painted by the form itself (they are
// graphic controls, and a click on one belongs to the form or the label),
// the command button a BUTTON child window, timers waitable timers
// (win32_timing.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/placed_form.h"
#include "platform/platform.h"
#include "platform/win32/win.h"

namespace plat::win32 {

class Win32Platform;
class Win32Label;
class Win32PictureBox;
class Win32Button;
class Win32Timer;

// A picture: its pixels as a top-down 32-bit DIB, painted with StretchDIBits.
class Win32Picture final : public Picture {
 public:
  explicit Win32Picture(const Bitmap& bitmap);
  ~Win32Picture() override;
  int WidthPx() const override { return width_; }
  int HeightPx() const override { return height_; }
  // Paints it with its top-left pixel at (x, y), each pixel a scale × scale block.
  void Paint(HDC dc, int x, int y, int scale) const;
  // The picture as an icon, made on first use.
  HICON Icon() const;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  mutable HICON icon_ = nullptr;
};

// The DPI of the window's monitor (96 where Windows cannot tell).
UINT WindowDpi(::HWND hwnd);
// The window rectangle around a client rectangle, its frame measured at dpi
// (AdjustWindowRectExForDpi, or AdjustWindowRectEx before Windows 10 1607).
::RECT WindowRectForClient(::RECT client, DWORD style, DWORD exStyle, UINT dpi);

// UTF-8 to UTF-16 for the W functions.
std::wstring Wide(const std::string& utf8);

// The font a label of the forms asks for, at a scale of screen pixels per
// logical pixel; the caller deletes it.
HFONT CreateFormFont(const Font& font, int scale);

// The header of a top-down 32-bit DIB of width × height, the layout the
// pictures keep their pixels in (0x00RRGGBB).
BITMAPINFO TopDownDib32(int width, int height);

class Win32Form final : public PlacedForm {
 public:
  Win32Form(Win32Platform& platform, const FormSpec& spec);
  ~Win32Form() override;

  plat::HWND hwnd() const override { return reinterpret_cast<plat::HWND>(hwnd_); }

  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void Activate() override;
  void ShowModal() override;
  void Unload() override;
  bool Loaded() const override { return hwnd_ != nullptr; }

  void SetPicture(PicturePtr picture) override;
  void SetBackColor(COLORREF color) override;

  Label* AddLabel(const LabelSpec& spec) override;
  PictureBox* AddPictureBox(const PictureBoxSpec& spec) override;
  CommandButton* AddButton(const ButtonSpec& spec) override;
  void AddImage(const ImageSpec& spec) override;
  void AddLine(const LineSpec& spec) override;
  Timer* AddTimer(const std::string& name, int intervalMs) override;

  ::HWND Window() const { return hwnd_; }
  bool IsDialog() const { return dialog_; }
  // The default button, or null.
  ::HWND DefaultButton() const { return defaultButton_; }
  // Twips to logical pixels, to the nearest pixel, and to screen pixels.
  int PxX(double twips) const;
  int PxY(double twips) const;
  int Scale() const;
  // A logical-pixel rectangle of the client area in screen pixels.
  ::RECT ToScreenPx(int left, int top, int width, int height) const;
  // Puts the window where its twips say, at the current scale.
  void Place(Change what) override;
  // The window's rectangle there, its frame measured at dpi.
  ::RECT WindowRectAt(UINT dpi) const;
  // Lets the form and its controls take input or not (a modal form is up).
  void SetBlocked(bool blocked);
  // The window procedure's work; false for messages left to DefWindowProc.
  bool Handle(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  void Invalidate(const ::RECT* area);

 private:
  void Paint();
  void OnMouseDown(int button, LPARAM l);

  Win32Platform& platform_;
  ::HWND hwnd_ = nullptr;
  bool dialog_ = false;
  bool clickThrough_ = false;
  COLORREF back_ = 0;
  PicturePtr picture_;
  PicturePtr icon_;
  std::vector<ImageSpec> images_;
  std::vector<LineSpec> lines_;
  std::vector<std::unique_ptr<Win32Label>> labels_;
  std::vector<std::unique_ptr<Win32PictureBox>> pictureBoxes_;
  std::vector<std::unique_ptr<Win32Button>> buttons_;
  std::vector<std::unique_ptr<Win32Timer>> timers_;
  ::HWND defaultButton_ = nullptr;
};

}  // namespace plat::win32
