// The controls of a Qt form: labels, picture boxes, command buttons and
// images, each a child widget of the form's window, placed in its twips and
// drawn at the form's scale. Their texts are fitted to their boxes at the
// desktop's font DPI (qt_scale.h). A control acts only while its form
// is loaded: once the form goes it is detached from its widget, which Qt
// deletes later with the window, and reads zero.
#pragma once

#include <functional>
#include <memory>

#include <QColor>

#include "platform/platform.h"
#include "platform/qt/qt_form_host.h"

class QFrame;
class QPushButton;
class QWidget;

namespace plat::qt {

class LabelWidget;

// A colour, a system colour (vbWindowText) as the application's palette has it.
QColor ToQColor(COLORREF c);
// vbLeftButton, vbRightButton, vbMiddleButton; 0 for any other button.
int VbButton(Qt::MouseButton b);

class QtLabel final : public Label {
 public:
  // refit: every text of the form fitted anew (a label that a text may not
  // run under is shown or hidden).
  QtLabel(LabelWidget* w, std::function<void()> refit) : w_(w), refit_(std::move(refit)) {}
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void SetVisible(bool visible) override;
  bool Visible() const override;
  // The caption's font anew (qt_scale.h).
  void Fit();
  void Detach();

 private:
  LabelWidget* w_;
  std::function<void()> refit_;
};

class QtPictureBox final : public PictureBox {
 public:
  QtPictureBox(QFrame* w, double width, const FormDrawing& d) : w_(w), width_(width), drawing_(d) {}
  void SetWidth(double twips) override;
  double Width() const override;
  void Detach() { w_ = nullptr; }

 private:
  QFrame* w_;
  double width_;
  FormDrawing drawing_;
};

class QtButton final : public CommandButton {
 public:
  QtButton(QPushButton* w, std::function<void()> fit) : w_(w), fit_(std::move(fit)) {}
  void Fit() {
    if (fit_) fit_();
  }
  void Detach();
  QPushButton* Widget() const { return w_; }

 private:
  QPushButton* w_;
  std::function<void()> fit_;
};

// The controls of the design, made on the form's window. A form that is
// gone gets controls that do nothing (window null).
std::unique_ptr<QtLabel> MakeLabel(QWidget* window, const LabelSpec& spec, const FormDrawing& d,
                                   std::function<void()> refit);
std::unique_ptr<QtPictureBox> MakePictureBox(QWidget* window, const PictureBoxSpec& spec, const FormDrawing& d);
std::unique_ptr<QtButton> MakeButton(QWidget* window, const ButtonSpec& spec, const FormDrawing& d);
void MakeImage(QWidget& window, const ImageSpec& spec, const FormDrawing& d);

}  // namespace plat::qt
