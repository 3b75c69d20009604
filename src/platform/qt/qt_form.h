// A form of the Qt platform: one top-level QWidget, its place on the
// screen, its showing and modality, and how it is cut to its shape. Its
// controls are in qt_controls.h, its timers in qt_timer.h; all it knows of
// the platform is its FormHost.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QRegion>

#include "platform/placed_form.h"
#include "platform/platform.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_form_host.h"
#include "platform/qt/x11.h"
#include "platform/region.h"

namespace plat::qt {

class FormWidget;
class QtTimer;

class QtForm final : public PlacedForm {
 public:
  QtForm(const FormHost& host, const FormSpec& spec);
  ~QtForm() override;

  HWND hwnd() const override { return hwnd_; }

  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void Activate() override;
  void ShowModal() override;
  void Unload() override;
  bool Loaded() const override { return widget_ != nullptr; }

  void SetPicture(PicturePtr picture) override;
  void SetBackColor(COLORREF color) override;

  Label* AddLabel(const LabelSpec& spec) override;
  PictureBox* AddPictureBox(const PictureBoxSpec& spec) override;
  CommandButton* AddButton(const ButtonSpec& spec) override;
  void AddImage(const ImageSpec& spec) override;
  void AddLine(const LineSpec& spec) override;
  Timer* AddTimer(const std::string& name, int intervalMs) override;

  // The window's shape in game pixels (null: none); false when the form is
  // unloaded.
  bool SetMask(const Region* region);
  // Cut by the alpha channel and the input shape under a bounding shape of
  // the whole window (under a compositing manager), or by the bounding shape.
  void SetCutting(bool byAlpha);

  // A stage window: frameless and override-redirect.
  bool Stage() const { return bypass_; }
  // Where a stage window was put, in the server's pixels, while it lies
  // wholly on the screen Qt has it on; nothing for a dialog, which its
  // window manager places.
  std::optional<x11::PixelRect> PlacedOnItsScreen() const;
  bool AnyTimerRunning() const;
  // Sizes the texts anew: the desktop's font DPI changed, or a control
  // that a text may not run under was shown or hidden.
  void FitTexts() const;

 private:
  int Px(double twips) const { return drawing_.Px(twips); }
  void Place(Change what) override;
  void EndModal();
  double Ratio() const;  // Qt's device pixel ratio for the window
  static x11::ShapeRect NativeRect(const QRect& logical, double ratio);
  std::vector<x11::ShapeRect> Native(const QRegion& logical) const;
  void CutByAlpha(std::optional<QRegion> after);
  void SetInputShape();
  void UpdateServerFill();
  void FillShape();

  const FormHost& host_;
  const FormDrawing drawing_;
  FormWidget* widget_ = nullptr;  // null once unloaded; deleted by Qt later
  HWND hwnd_ = 0;
  bool fixedSize_ = false;
  bool bypass_ = false;  // override-redirect: placed, stacked and focused by us only
  bool modal_ = false;   // shown modally and not hidden since
  bool clickThrough_ = false;
  bool alphaCut_ = false;                    // SetCutting
  std::optional<std::uint32_t> serverFill_;  // UpdateServerFill
  std::optional<QRegion> shape_;             // Qt's pixels; none: the whole window
  std::vector<std::unique_ptr<QtLabel>> labels_;
  std::vector<std::unique_ptr<QtPictureBox>> pictureBoxes_;
  std::vector<std::unique_ptr<QtButton>> buttons_;
  std::vector<std::unique_ptr<QtTimer>> timers_;
};

}  // namespace plat::qt
