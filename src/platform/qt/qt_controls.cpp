/*
 * Builds the child widgets of a form from their specs and wraps labels, picture boxes and buttons
 * in small objects the program holds. The window owns the widgets while the caller owns the
 * wrappers, so either can outlive the other; Detach cuts both directions, and the calls on a
 * detached wrapper then do nothing or return an empty value. Text is fitted by handing FitFont a
 * test that says whether a candidate font keeps the text inside its box. For labels that test also
 * looks at the controls stacked above, which is why showing or hiding one label can call for a
 * refit of the whole form.
 */
#include "platform/qt/qt_controls.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "platform/qt/qt_scale.h"
#include "platform/qt/qt_picture.h"

namespace plat::qt {
namespace {

// A child widget paints no background of its own unless autofill is on. The text is set to black
// so that a dark desktop theme cannot make it unreadable on the design's colour.
void SetBackground(QWidget* w, COLORREF color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  pal.setColor(QPalette::WindowText, Qt::black);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// The part of a label's contents its text may use: inside the form, less
// the indent a framed label keeps toward its alignment, for a font.
QRect TextBox(const QLabel& label, const QFont& font) {
  // The form's rectangle is moved into the label's coordinates before the two are intersected. A
  // frameless label 100 wide at x = 50 on a form 120 wide keeps only 70 for its text.
  QRect box = label.contentsRect() & label.parentWidget()->rect().translated(-label.pos());
  int indent = label.indent();
  // A negative indent is QLabel's automatic setting: half the width of an 'x' when there is a
  // frame, otherwise none. The same rule is worked out here because it depends on the font being
  // tried.
  if (indent < 0) indent = label.frameWidth() > 0 ? QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  const Qt::Alignment a = label.alignment();
  if (a & Qt::AlignLeft) box.setLeft(box.left() + indent);
  if (a & Qt::AlignRight) box.setRight(box.right() - indent);
  if (a & Qt::AlignTop) box.setTop(box.top() + indent);
  if (a & Qt::AlignBottom) box.setBottom(box.bottom() - indent);
  return box;
}

// True when the text, wrapped at the box's width, lies inside the box.
bool TextFits(const QFont& font, const QRect& box, const QString& text, Qt::Alignment align, bool wrap) {
  const int flags = int(align) | (wrap ? int(Qt::TextWordWrap) : 0);
  // The layout height is practically unlimited, so the result shows how much the text really
  // needs. A single word too long to wrap shows up as excess width.
  const QRect used = QFontMetrics(font).boundingRect(QRect(0, 0, box.width(), 1 << 20), flags, text);
  return used.width() <= box.width() && used.height() <= box.height();
}

// True when the label's text, laid out in the box, runs under a shown
// control stacked above the label ("Click!" over the message).
bool RunsUnderASibling(const QLabel& label, const QFont& font, const QRect& box) {
  const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
  // The text's rectangle is moved from label to form coordinates, the ones the siblings' geometry
  // uses.
  const QRect used = QFontMetrics(font).boundingRect(box, flags, label.text()).translated(label.pos());
  const QObjectList& siblings = label.parentWidget()->children();
  // Qt keeps children in stacking order, bottom first, so starting the walk at the label leaves
  // out the controls beneath it.
  for (auto it = std::find(siblings.begin(), siblings.end(), &label); it != siblings.end(); ++it) {
    const auto* w = qobject_cast<const QWidget*>(*it);
    // isHidden tells whether the control itself was hidden, so the test also works before the form
    // is on screen.
    if (w != nullptr && w != &label && !w->isHidden() && w->geometry().intersects(used)) return true;
  }
  return false;
}

class ImageWidget final : public QWidget {
 public:
  ImageWidget(QWidget* parent, PicturePtr p, int s) : QWidget(parent), picture_(std::move(p)), scale_(s) {
    // Clicks pass through the picture to the window behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawPicture(p, picture_, scale_);
  }

 private:
  PicturePtr picture_;
  int scale_;
};

}  // namespace

QColor ToQColor(COLORREF c) {
  // The system colour is tested first because its value is not a set of red, green and blue parts.
  if (c == vbWindowText) return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

int VbButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

// Holds the design font apart from the font in use, so that each fit starts from the design and
// repeated fits do not add up.
class LabelWidget final : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(int)> pressed;
  QFont face;  // at its design size in points
  double points = 9;
  double userScale = 1;
  int scale = 1;

  // The caption at the desktop's DPI where it fits (qt_scale.h).
  void Fit() {
    setFont(FitFont(face, points, FontDpi(screen(), userScale), scale, [this](const QFont& font) {
      const QRect box = TextBox(*this, font);
      return TextFits(font, box, text(), alignment(), wordWrap()) && !RunsUnderASibling(*this, font, box);
    }));
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The base handler is not called, so the press stays accepted and does not go on to the form
    // as a second click.
    if (const int button = VbButton(e->button()); button != 0 && pressed) pressed(button);
  }
};

void QtLabel::SetCaption(const std::string& text) {
  if (w_ == nullptr) return;
  w_->setText(QString::fromStdString(text));
  // A new caption may need another size, so the fit follows the text.
  w_->Fit();
}

std::string QtLabel::Caption() const { return w_ != nullptr ? w_->text().toStdString() : ""; }

void QtLabel::SetVisible(bool visible) {
  if (w_ == nullptr) return;
  w_->setVisible(visible);
  // This label may cover another one's text, so a change in its visibility can alter which fonts
  // fit elsewhere.
  if (refit_) refit_();
}

bool QtLabel::Visible() const { return w_ != nullptr && !w_->isHidden(); }

void QtLabel::Fit() {
  if (w_ != nullptr) w_->Fit();
}

// The widget can live on after this object, and its handler holds a bare pointer to it, so the
// handler is cleared before the widget is let go.
void QtLabel::Detach() {
  if (w_ != nullptr) w_->pressed = nullptr;
  w_ = nullptr;
  refit_ = nullptr;
}

void QtPictureBox::SetWidth(double twips) {
  if (w_ == nullptr) return;
  // The width is kept in twips as given, so Width returns it without pixel rounding. Only the
  // widget's size is held at zero or more.
  width_ = twips;
  w_->resize(std::max(drawing_.Px(twips), 0), w_->height());
}

double QtPictureBox::Width() const { return w_ != nullptr ? width_ : 0; }

void QtButton::Detach() {
  // The click handler holds a bare pointer to this wrapper and would otherwise outlive it with the
  // widget.
  if (w_ != nullptr) QObject::disconnect(w_, &QPushButton::clicked, nullptr, nullptr);
  w_ = nullptr;
  // The fit function holds the widget's pointer, so it must go too.
  fit_ = nullptr;
}

std::unique_ptr<QtLabel> MakeLabel(QWidget* window, const LabelSpec& spec, const FormDrawing& d,
                                   std::function<void()> refit) {
  if (window == nullptr) return std::make_unique<QtLabel>(nullptr, nullptr);
  auto* w = new LabelWidget(QString::fromStdString(spec.caption), window);
  w->setGeometry(d.Px(spec.left), d.Px(spec.top), d.Px(spec.width), d.Px(spec.height));
  w->face = QFont(QString::fromStdString(spec.font.name));
  w->face.setBold(spec.font.bold);
  w->points = spec.font.points;
  w->userScale = d.userScaleFactor;
  w->scale = d.scale;
  w->setTextFormat(Qt::PlainText);
  w->setWordWrap(true);
  w->setMargin(0);
  const Qt::Alignment h = spec.align == Align::Center  ? Qt::AlignHCenter
                          : spec.align == Align::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft;
  w->setAlignment(h | Qt::AlignTop);
  if (spec.border) {
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The border grows with the form: one pixel wide at scale 1, two at scale 2.
    w->setLineWidth(d.scale);
  }
  if (spec.transparent) {
    w->setAutoFillBackground(false);
  } else {
    SetBackground(w, spec.backColor);
  }
  // The fit reads geometry, frame, alignment and wrapping, so it comes after all of them. Controls
  // made later are stacked above this label and are not seen yet; the form has to fit again once
  // they exist.
  w->Fit();
  w->show();
  auto label = std::make_unique<QtLabel>(w, std::move(refit));
  // The pointer stays good when the unique_ptr is moved to the caller. MouseDown is looked up at
  // each press, so it can be assigned after the label is made.
  w->pressed = [l = label.get()](int button) {
    if (l->MouseDown) l->MouseDown(button);
  };
  return label;
}

std::unique_ptr<QtPictureBox> MakePictureBox(QWidget* window, const PictureBoxSpec& spec, const FormDrawing& d) {
  if (window == nullptr) return std::make_unique<QtPictureBox>(nullptr, 0, d);
  auto* w = new QFrame(window);
  w->setGeometry(d.Px(spec.left), d.Px(spec.top), d.Px(spec.width), d.Px(spec.height));
  if (spec.border) {
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    w->setLineWidth(d.scale);
  }
  SetBackground(w, spec.backColor);
  // Clicks on the picture box belong to the form, as for a graphic control.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->show();
  return std::make_unique<QtPictureBox>(w, spec.width, d);
}

std::unique_ptr<QtButton> MakeButton(QWidget* window, const ButtonSpec& spec, const FormDrawing& d) {
  if (window == nullptr) return std::make_unique<QtButton>(nullptr, nullptr);
  auto* w = new QPushButton(QString::fromStdString(spec.caption), window);
  w->setGeometry(d.Px(spec.left), d.Px(spec.top), d.Px(spec.width), d.Px(spec.height));
  // The font is saved before the first fit, as a later fit would otherwise start from an already
  // fitted one.
  const QFont face = w->font();
  auto fit = [w, face, d] {
    const int margin =
        w->style()->pixelMetric(QStyle::PM_ButtonMargin) / 2 + w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Half the style's button margin plus its frame is taken off each side: a total of 5 leaves a
    // box of 70 by 20 in a button of 80 by 30.
    const QRect box = w->rect().adjusted(margin, margin, -margin, -margin);
    const double userScale = d.userScaleFactor;
    // The widget's size already includes the user's scale, so it is divided out: 18 points at a
    // scale of 2 goes in as 9, with the scale passed on through FontDpi.
    w->setFont(FitFont(face, face.pointSizeF() / userScale, FontDpi(w->screen(), userScale), d.scale,
                       [&](const QFont& font) { return TextFits(font, box, w->text(), Qt::AlignCenter, false); }));
  };
  fit();
  w->show();
  auto button = std::make_unique<QtButton>(w, fit);
  QObject::connect(w, &QPushButton::clicked, w, [b = button.get()] {
    if (b->Click) b->Click();
  });
  if (spec.isDefault) {
    w->setDefault(true);
    w->setFocus();
  }
  return button;
}

// Nothing is returned because the window owns the widget and the picture is not changed
// afterwards, so there is no wrapper to detach.
void MakeImage(QWidget& window, const ImageSpec& spec, const FormDrawing& d) {
  auto* w = new ImageWidget(&window, spec.picture, d.scale);
  w->setGeometry(d.Px(spec.left), d.Px(spec.top), d.Px(spec.width), d.Px(spec.height));
  w->show();
}

}  // namespace plat::qt
