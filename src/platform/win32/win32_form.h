// A form of the Win32 platform: one top-level window of the forms' class,
// its place on the screen, its showing and modality, its painting and its
// window procedure. Its controls are in win32_controls.h, its timers in
// win32_timer.h; all it knows of the platform is its FormHost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/placed_form.h"
#include "platform/platform.h"
#include "platform/win32/win.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_form_host.h"
#include "platform/win32/win32_timer.h"

namespace plat::win32 {

// The DPI of the window's monitor (96 where Windows cannot tell).
UINT WindowDpi(::HWND hwnd);
// The window rectangle around a client rectangle, its frame measured at dpi
// (AdjustWindowRectExForDpi, or AdjustWindowRectEx before Windows 10 1607).
::RECT WindowRectForClient(::RECT client, DWORD style, DWORD exStyle, UINT dpi);

class Win32Form final : public PlacedForm {
 public:
  Win32Form(const FormHost& host, const FormSpec& spec);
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
  // Puts the window where its twips say, at the scale now.
  void Place(Change what) override;
  // Lets the form and its controls take input or not (a modal form is up).
  void SetBlocked(bool blocked);
  // Paints the area anew (null: all of it), in screen pixels of the client area.
  void Invalidate(const ::RECT* area);
  // The window procedure's work; false for messages left to DefWindowProc.
  bool Handle(UINT msg, WPARAM w, LPARAM l, LRESULT* result);

 private:
  // The window's rectangle, its frame measured at dpi.
  ::RECT WindowRectAt(UINT dpi) const;
  Repaint Repainter();
  void Paint();
  void OnMouseDown(int button, LPARAM l);

  const FormHost& host_;
  const FormDrawing& drawing_;  // the host's: the scale changes with the DPI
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
