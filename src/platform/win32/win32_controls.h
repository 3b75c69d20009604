// The controls of a Win32 form. Labels, picture boxes, images and lines are
// graphic controls: the form paints them into its own window, and a click
// on one belongs to the form or to the label under it. The command button is
// a BUTTON child window. Each is placed in its twips and drawn at the form's
// scale now. A control acts only while its form is loaded: once the form
// goes it is detached, ignores every change and reads zero.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win.h"
#include "platform/win32/win32_form_host.h"

namespace plat::win32 {

// Paints part of the form anew: a rectangle of its client area in screen pixels.
using Repaint = std::function<void(const ::RECT&)>;

void Fill(HDC dc, const ::RECT& r, COLORREF color);

class Win32Label final : public Label {
 public:
  Win32Label(const LabelSpec& spec, const FormDrawing& drawing, Repaint repaint);
  ~Win32Label() override;
  Win32Label(const Win32Label&) = delete;
  Win32Label& operator=(const Win32Label&) = delete;

  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return detached_ ? std::string() : caption_; }
  void SetVisible(bool visible) override;
  bool Visible() const override { return !detached_ && visible_; }

  // Shown, whether or not the form is still loaded.
  bool Shown() const { return visible_; }
  ::RECT Area() const;
  void Paint(HDC dc);
  void Detach() { detached_ = true; }

 private:
  LabelSpec spec_;
  const FormDrawing& drawing_;
  Repaint repaint_;
  std::string caption_;
  bool visible_ = true;
  bool detached_ = false;
  HFONT font_ = nullptr;
  int fontScale_ = 0;
};

class Win32PictureBox final : public PictureBox {
 public:
  Win32PictureBox(const PictureBoxSpec& spec, const FormDrawing& drawing, Repaint repaint)
      : spec_(spec), drawing_(drawing), repaint_(std::move(repaint)) {}
  void SetWidth(double twips) override;
  double Width() const override { return detached_ ? 0 : spec_.width; }

  ::RECT Area() const;
  void Paint(HDC dc) const;
  void Detach() { detached_ = true; }

 private:
  PictureBoxSpec spec_;
  const FormDrawing& drawing_;
  Repaint repaint_;
  bool detached_ = false;
};

// Its click comes to the form as WM_COMMAND with the button's id.
class Win32Button final : public CommandButton {
 public:
  explicit Win32Button(::HWND window) : window_(window) {}
  // Null when the form was gone or the system made no button.
  ::HWND Window() const { return window_; }

 private:
  ::HWND window_;
};

// A BUTTON child of the form's window (null: the form is gone, and the
// button does nothing).
std::unique_ptr<Win32Button> MakeButton(::HWND form, const ButtonSpec& spec, const FormDrawing& drawing, int id);
void PaintImage(HDC dc, const ImageSpec& image, const FormDrawing& drawing);
// In a system colour (vbWindowText) as Windows has it now.
void PaintLine(HDC dc, const LineSpec& line, const FormDrawing& drawing);

}  // namespace plat::win32
