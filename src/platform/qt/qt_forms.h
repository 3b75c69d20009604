// The forms of the Qt platform: one top-level QWidget per form, its child
// controls and its timers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPixmap>
#include <QRegion>

#include "platform/placed_form.h"
#include "platform/platform.h"
#include "platform/qt/x11.h"
#include "platform/region.h"

namespace plat::qt {

class QtPlatform;
class FormWidget;
class QtLabel;
class QtPictureBox;
class QtButton;
class QtTimer;

struct QtPicture final : Picture {
  explicit QtPicture(QPixmap p) : pixmap(std::move(p)) {}
  int WidthPx() const override { return pixmap.width(); }
  int HeightPx() const override { return pixmap.height(); }
  QPixmap pixmap;
};

class QtForm final : public PlacedForm {
 public:
  QtForm(QtPlatform& platform, const FormSpec& spec);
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

  // Twips to Qt's pixels: the nearest game pixel, times the scale.
  int PxX(double twips) const;
  int PxY(double twips) const;

 private:
  void Place() override;
  void EndModal();
  double Ratio() const;  // Qt's device pixel ratio for the window
  static x11::ShapeRect NativeRect(const QRect& logical, double ratio);
  std::vector<x11::ShapeRect> Native(const QRegion& logical) const;
  void CutByAlpha(std::optional<QRegion> after);
  void SetInputShape();
  void UpdateServerFill();
  void FillShape();

  QtPlatform& platform_;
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
  std::vector<std::function<void()>> fitTexts_;
};

}  // namespace plat::qt
