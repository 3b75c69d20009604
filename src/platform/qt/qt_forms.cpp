#include "platform/qt/qt_forms.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/identity.h"
#include "platform/numbers.h"
#include "platform/qt/display_scale.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/x11.h"

namespace plat::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// vbLeftButton, vbRightButton, vbMiddleButton; 0 for any other button.
int VbButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

void SetBackground(QWidget* w, COLORREF color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  pal.setColor(QPalette::WindowText, Qt::black);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void DrawPicture(QPainter& p, const PicturePtr& picture, int scale) {
  if (!picture) return;
  // One picture pixel per game pixel: scale × scale of Qt's pixels, and at
  // a device pixel ratio above 1 more, as blocks, like the window's mask.
  const QPixmap& pixmap = static_cast<const QtPicture&>(*picture).pixmap;
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (scale == 1) {
    p.drawPixmap(0, 0, pixmap);
  } else {
    p.drawPixmap(QRect(0, 0, pixmap.width() * scale, pixmap.height() * scale), pixmap);
  }
}

// The part of a label's contents its text may use: inside the form, less
// the indent a framed label keeps toward its alignment, for a font.
QRect TextBox(const QLabel& label, const QFont& font) {
  QRect box = label.contentsRect() & label.parentWidget()->rect().translated(-label.pos());
  int indent = label.indent();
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
  const QRect used = QFontMetrics(font).boundingRect(QRect(0, 0, box.width(), 1 << 20), flags, text);
  return used.width() <= box.width() && used.height() <= box.height();
}

// True when the label's text, laid out in the box, runs under a shown
// control stacked above the label ("Click!" over the message).
bool RunsUnderASibling(const QLabel& label, const QFont& font, const QRect& box) {
  const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
  const QRect used = QFontMetrics(font).boundingRect(box, flags, label.text()).translated(label.pos());
  const QObjectList& siblings = label.parentWidget()->children();
  for (auto it = std::find(siblings.begin(), siblings.end(), &label); it != siblings.end(); ++it) {
    const auto* w = qobject_cast<const QWidget*>(*it);
    if (w != nullptr && w != &label && !w->isHidden() && w->geometry().intersects(used)) return true;
  }
  return false;
}

bool HasChildWidgets(const QWidget* w) {
  const QObjectList& children = w->children();
  return std::any_of(children.begin(), children.end(), [](const QObject* o) { return o->isWidgetType(); });
}

// Child controls paint into the window's pixels too, so the same cut holds
// them.
void ClipChildren(QWidget* w, const std::optional<QRegion>& clip) {
  for (QObject* o : w->children()) {
    if (!o->isWidgetType()) continue;
    auto* child = static_cast<QWidget*>(o);
    if (clip) {
      child->setMask(clip->translated(-child->pos()));
    } else {
      child->clearMask();
    }
  }
}

}  // namespace

// The top-level window. owner is the form while it is loaded; events that
// reach the widget after the unload (it is deleted later) go nowhere.
class FormWidget final : public QWidget {
 public:
  FormWidget(QtForm* form, Qt::WindowFlags flags) : QWidget(nullptr, flags), owner(form) {}

  QtForm* owner;
  int scale = 1;
  QColor back;
  PicturePtr picture;
  struct Segment {
    QLine line;
    QColor color;
    int width;
  };
  std::vector<Segment> lines;
  QPushButton* defaultButton = nullptr;
  // Where the window shows when its alpha channel cuts it; outside, its
  // pixels stay transparent.
  std::optional<QRegion> clip;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (clip) p.setClipRegion(*clip);
    p.fillRect(rect(), back);
    DrawPicture(p, picture, scale);
    for (const Segment& s : lines) {
      p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(s.line);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int button = VbButton(e->button());
    if (owner != nullptr && button != 0 && owner->MouseDown) owner->MouseDown(button);
  }
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && defaultButton != nullptr && defaultButton->isEnabled()) {
      defaultButton->click();
      return;
    }
    QWidget::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The close box only asks; the game decides whether to unload.
    e->ignore();
    if (owner != nullptr && owner->QueryClose) owner->QueryClose();
  }
};

class LabelWidget final : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(int)> pressed;
  QFont face;  // at its design size in points
  double points = 9;
  double userScale = 1;
  int scale = 1;

  // The caption at the desktop's DPI where it fits (display_scale.h).
  void Fit() {
    setFont(FitFont(face, points, FontDpi(screen(), userScale), scale, [this](const QFont& font) {
      const QRect box = TextBox(*this, font);
      return TextFits(font, box, text(), alignment(), wordWrap()) && !RunsUnderASibling(*this, font, box);
    }));
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (const int button = VbButton(e->button()); button != 0 && pressed) pressed(button);
  }
};

class ImageWidget final : public QWidget {
 public:
  ImageWidget(QWidget* parent, PicturePtr p, int s) : QWidget(parent), picture(std::move(p)), scale(s) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  PicturePtr picture;
  int scale;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawPicture(p, picture, scale);
  }
};

// Controls act only while their form is loaded.
class QtLabel final : public Label {
 public:
  QtLabel(const QtForm& form, LabelWidget* w) : form_(form), w_(w) {}
  void SetCaption(const std::string& text) override {
    if (!form_.Loaded()) return;
    w_->setText(Q(text));
    w_->Fit();
  }
  std::string Caption() const override { return form_.Loaded() ? w_->text().toStdString() : std::string(); }
  void SetVisible(bool visible) override {
    if (!form_.Loaded()) return;
    w_->setVisible(visible);
    form_.FitTexts();
  }
  bool Visible() const override { return form_.Loaded() && !w_->isHidden(); }

 private:
  const QtForm& form_;
  LabelWidget* w_;
};

class QtPictureBox final : public PictureBox {
 public:
  QtPictureBox(const QtForm& form, QFrame* w, double width) : form_(form), w_(w), width_(width) {}
  void SetWidth(double twips) override {
    if (!form_.Loaded()) return;
    width_ = twips;
    w_->resize(std::max(form_.PxX(twips), 0), w_->height());
  }
  double Width() const override { return form_.Loaded() ? width_ : 0; }

 private:
  const QtForm& form_;
  QFrame* w_;
  double width_;
};

class QtButton final : public CommandButton {};

class QtTimer final : public Timer {
 public:
  QtTimer(const QtForm& form, QTimer* t, std::function<void()> changed = {})
      : form_(form), t_(t), changed_(std::move(changed)) {
    if (t_ == nullptr) return;
    QObject::connect(t_, &QTimer::timeout, t_, [this] {
      if (Tick) Tick();
    });
  }
  void SetEnabled(bool enabled) override {
    if (!form_.Loaded()) return;
    const bool was = t_->isActive();
    if (!enabled) {
      t_->stop();
    } else if (!was) {  // enabling an enabled timer does not restart it
      t_->start();
    }
    if (was != t_->isActive() && changed_) changed_();
  }
  bool Enabled() const override { return form_.Loaded() && t_->isActive(); }
  int Interval() const override { return form_.Loaded() ? t_->interval() : 0; }
  void Stop() {
    if (t_ != nullptr) t_->stop();
  }

 private:
  const QtForm& form_;
  QTimer* t_;
  std::function<void()> changed_;
};

QtForm::QtForm(QtPlatform& platform, const FormSpec& spec) : PlacedForm(spec.width, spec.height), platform_(platform) {
  const bool dialog = spec.border == Border::FixedDialog;
  // A stage window is no window manager's business: override-redirect, so a
  // tiling or compositing manager can neither place it, frame it, list it
  // nor give it the focus. The dialog stays managed.
  const Qt::WindowFlags flags =
      dialog ? Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
             : Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  bypass_ = !dialog;
  clickThrough_ = spec.clickThrough;
  alphaCut_ = bypass_ && platform_.CutByAlpha();
  widget_ = new FormWidget(this, flags);
  widget_->scale = platform_.Scale();
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  // A 32-bit visual, whose alpha cuts the window where a compositor ignores
  // the X shape (XWayland under sway or weston) and keeps the shadows of
  // compositing managers (mutter, marco) away. Set before the native window
  // exists, which takes its visual then.
  if (bypass_) widget_->setAttribute(Qt::WA_TranslucentBackground);
  widget_->setWindowTitle(Q(spec.caption));
  widget_->back = ToQColor(spec.backColor);
  if (spec.icon) widget_->setWindowIcon(QIcon(static_cast<const QtPicture&>(*spec.icon).pixmap));
  fixedSize_ = dialog;
  Place();
  hwnd_ = HWND(widget_->winId());
  x11::SetIdentity(hwnd_, spec.name, kProgramName);
  // Set once: a new bounding shape leaves the input shape alone.
  if (spec.clickThrough) x11::SetEmptyInputShape(hwnd_);
  platform_.FormLoaded(hwnd_, this);
}

QtForm::~QtForm() { Unload(); }

int QtForm::PxX(double twips) const {
  return TwipsToPixels(twips, platform_.Screen().twipsPerPixelX) * platform_.Scale();
}
int QtForm::PxY(double twips) const {
  return TwipsToPixels(twips, platform_.Screen().twipsPerPixelY) * platform_.Scale();
}

void QtForm::Place() {
  const QRect r(PxX(left_), PxY(top_), std::max(PxX(width_), 1), std::max(PxY(height_), 1));
  if (fixedSize_) widget_->setFixedSize(r.size());
  const QSize size = widget_->size();
  // setGeometry, unlike move, places the client area, also under a frame.
  widget_->setGeometry(r);
  // The server fills what a resize adds with the transparent background.
  if (alphaCut_ && serverFill_ && widget_->isVisible() && size != r.size()) FillShape();
  // Qt keeps the geometry of a hidden widget to itself until it is shown;
  // the X window should say where and how large the form is all the time.
  if (QWindow* window = widget_->windowHandle(); window != nullptr && !widget_->isVisible()) window->setGeometry(r);
}

void QtForm::Show() {
  if (!Loaded() || widget_->isVisible()) return;
  // The window manager drops _NET_WM_STATE when a window is withdrawn, so it
  // is written before every map.
  x11::SetSkipTaskbarBeforeMap(hwnd_);
  // Shown like a normal window, on top of the others but not above what the
  // window manager raises later.
  if (bypass_) x11::RaiseLikeANormalWindow(hwnd_);
  platform_.ShowBesideMenus(widget_);
  if (!bypass_) x11::RequestSkipTaskbar(hwnd_);
  // Mapped, the window holds its background, transparent; its shape is ours.
  if (alphaCut_ && serverFill_) FillShape();
}

void QtForm::Hide() {
  if (!Loaded()) return;
  widget_->hide();
  EndModal();
}

void QtForm::EndModal() {
  if (!modal_) return;
  modal_ = false;
  platform_.ModalClosed();
}

void QtForm::FitTexts() const {
  if (!Loaded()) return;
  for (const auto& fit : fitTexts_) fit();
}

bool QtForm::AnyTimerRunning() const {
  return std::any_of(timers_.begin(), timers_.end(), [](const auto& t) { return t->Enabled(); });
}

bool QtForm::Visible() const { return Loaded() && widget_->isVisible(); }

void QtForm::Activate() {
  if (!Loaded()) return;
  if (bypass_) {
    x11::RaiseLikeANormalWindow(hwnd_);
    // No window manager hands an override-redirect window the focus, and Qt
    // will not activate a window that accepts none: take it ourselves.
    if (widget_->isVisible()) x11::SetInputFocus(hwnd_);
    platform_.RaiseMenus();
  } else {
    widget_->raise();
    widget_->activateWindow();
  }
}

void QtForm::ShowModal() {
  if (!Loaded()) return;
  widget_->hide();  // modality only changes while hidden
  widget_->setWindowModality(Qt::ApplicationModal);
  Show();
  widget_->activateWindow();
  if (!modal_) {
    modal_ = true;
    platform_.ModalOpened();
  }
}

void QtForm::Unload() {
  if (!Loaded()) return;
  const bool timing = AnyTimerRunning();
  for (auto& t : timers_) t->Stop();
  widget_->owner = nullptr;
  widget_->hide();
  EndModal();
  // Unload may run inside one of this widget's own event handlers.
  widget_->deleteLater();
  widget_ = nullptr;
  platform_.FormUnloaded(hwnd_);
  hwnd_ = 0;
  if (timing) platform_.TimersChanged();
}

bool QtForm::SetMask(const Region* region) {
  if (!Loaded()) return false;
  // Built in storage kept from the last shape: a confetti window takes a
  // new one every step.
  thread_local std::vector<QRect> rects;
  thread_local std::vector<x11::ShapeRect> native;
  rects.clear();
  native.clear();
  std::optional<QRegion> after;
  if (region != nullptr) {
    const int s = platform_.Scale();
    const double ratio = Ratio();
    for (const RECT& r : region->Rects()) {
      const QRect logical(QPoint(r.left * s, r.top * s), QPoint(r.right * s - 1, r.bottom * s - 1));
      rects.push_back(logical);
      if (!alphaCut_) native.push_back(NativeRect(logical, ratio));
    }
    after.emplace();
    after->setRects(rects.data(), int(rects.size()));
  }
  if (alphaCut_) {
    CutByAlpha(std::move(after));
    return true;
  }
  UpdateServerFill();
  // The window paints opaque everywhere and the server draws nothing outside
  // its shape, so what is outside stays as transparent as a new window's
  // pixels are, as long as what leaves the shape is cleared before it
  // shrinks. Only XWayland's compositor may show those pixels; without a
  // compositing manager nothing does, and SetCutting paints them when one
  // comes. The shape goes to the server directly: Qt would hold its
  // painting to a mask of its own.
  std::vector<x11::ShapeRect> cleared;
  if (bypass_ && platform_.XWayland()) {
    const QRegion whole(widget_->rect());
    const QRegion leaving = shape_.value_or(whole) - after.value_or(whole);
    if (!leaving.isEmpty()) cleared = Native(leaving);
  }
  x11::SetBoundingShape(hwnd_, after ? &native : nullptr, cleared);
  shape_ = std::move(after);
  return true;
}

// Under a compositing manager the bounding shape stays the whole window:
// marco reads a shape again only when the window is mapped, moved or
// resized. The pixels outside the shape are transparent and the input shape
// lets clicks there through; what changes is painted again at once, as a new
// bounding shape shows at once. A window of one colour is painted by the
// server, a fill of what leaves and of what comes: repainting it through Qt
// cost three times the CPU a move.
void QtForm::CutByAlpha(std::optional<QRegion> after) {
  UpdateServerFill();
  const QRegion whole(widget_->rect());
  const QRegion before = shape_.value_or(whole);
  shape_ = std::move(after);
  const QRegion now = shape_.value_or(whole);
  widget_->clip = shape_;
  if (serverFill_) {
    x11::FillRectangles(hwnd_, Native(before - now), 0);
    x11::FillRectangles(hwnd_, Native(now - before), widget_->back.rgba());
  } else {
    ClipChildren(widget_, shape_);
    widget_->repaint(before.xored(now));
  }
  SetInputShape();
}

void QtForm::FillShape() {
  x11::FillRectangles(hwnd_, Native(shape_.value_or(QRegion(widget_->rect()))), widget_->back.rgba());
}

void QtForm::SetInputShape() {
  if (clickThrough_) return;  // empty from the start, whatever the shape
  const auto native = shape_ ? Native(*shape_) : std::vector<x11::ShapeRect>{};
  x11::SetInputShape(hwnd_, alphaCut_ && shape_ ? &native : nullptr);
}

void QtForm::SetCutting(bool byAlpha) {
  byAlpha = byAlpha && bypass_;
  if (!Loaded() || byAlpha == alphaCut_) return;
  alphaCut_ = byAlpha;
  UpdateServerFill();
  // Qt paints a window afresh when a compositing manager comes or goes.
  widget_->clip = byAlpha ? shape_ : std::nullopt;
  ClipChildren(widget_, widget_->clip);
  const auto native = shape_ ? Native(*shape_) : std::vector<x11::ShapeRect>{};
  if (byAlpha && serverFill_) {
    // What lay outside the shape may hold anything, and nothing can be drawn
    // there until the shape is gone.
    x11::SetBoundingShape(hwnd_, nullptr);
    const QRegion whole(widget_->rect());
    x11::FillRectangles(hwnd_, Native(whole - shape_.value_or(whole)), 0);
    FillShape();
  } else if (byAlpha) {
    x11::SetBoundingShape(hwnd_, nullptr);
    widget_->repaint();
  } else {
    // The whole is painted again, so that what a later shape uncovers is
    // opaque; nothing shows outside the shape.
    x11::SetBoundingShape(hwnd_, shape_ ? &native : nullptr);
    if (!serverFill_) widget_->update();
  }
  SetInputShape();
}

std::optional<x11::PixelRect> QtForm::PlacedOnItsScreen() const {
  if (!Loaded() || !bypass_) return std::nullopt;
  const QRect r = widget_->geometry();
  // Qt chooses a window's screen again from the geometry it is told of.
  const QScreen* screen = widget_->screen();
  if (screen == nullptr || !screen->geometry().contains(r)) return std::nullopt;
  const x11::ShapeRect n = NativeRect(r, Ratio());
  return x11::PixelRect{n.left, n.top, n.right - n.left, n.bottom - n.top};
}

// Qt finds it through the widget's window and screen, a walk that shows in
// the profile of a confetti step: it is asked only where Qt may scale.
double QtForm::Ratio() const { return platform_.QtScalesNothing() ? 1.0 : widget_->devicePixelRatioF(); }

// Edges, not sizes, are scaled, so that neighbouring rectangles still meet.
x11::ShapeRect QtForm::NativeRect(const QRect& r, double ratio) {
  if (ratio == 1.0) return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  auto scaled = [ratio](int v) { return int(std::lround(v * ratio)); };
  return {scaled(r.left()), scaled(r.top()), scaled(r.right() + 1), scaled(r.bottom() + 1)};
}

std::vector<x11::ShapeRect> QtForm::Native(const QRegion& logical) const {
  // Once per region, not per rectangle (see Ratio).
  const double ratio = Ratio();
  std::vector<x11::ShapeRect> native;
  native.reserve(std::size_t(logical.rectCount()));
  for (const QRect& r : logical) native.push_back(NativeRect(r, ratio));
  return native;
}

void QtForm::SetPicture(PicturePtr picture) {
  if (!Loaded()) return;
  widget_->picture = std::move(picture);
  UpdateServerFill();
  widget_->update();
}

void QtForm::SetBackColor(COLORREF color) {
  if (!Loaded()) return;
  widget_->back = ToQColor(color);
  UpdateServerFill();
  if (alphaCut_ && serverFill_ && widget_->isVisible()) FillShape();
  widget_->update();
}

// A stage window of one colour is painted by the server, and no exposure
// wakes the program: a growing shape costs it nothing. Cut by its bounding
// shape, the server fills what a new shape uncovers with the colour Qt would
// paint; cut by its alpha channel, it fills the window transparent where it
// is mapped or grows, and CutByAlpha and Show fill the shape.
void QtForm::UpdateServerFill() {
  std::optional<std::uint32_t> pixel;
  if (bypass_ && !widget_->picture && widget_->lines.empty() && !HasChildWidgets(widget_))
    pixel = alphaCut_ ? 0u : widget_->back.rgba();
  if (pixel == serverFill_) return;
  serverFill_ = pixel;
  x11::SetServerFill(hwnd_, pixel);
}

// On an unloaded form the Add calls hand out controls that do nothing.
Label* QtForm::AddLabel(const LabelSpec& spec) {
  if (!Loaded()) return labels_.emplace_back(std::make_unique<QtLabel>(*this, nullptr)).get();
  auto* w = new LabelWidget(Q(spec.caption), widget_);
  w->setGeometry(PxX(spec.left), PxY(spec.top), PxX(spec.width), PxY(spec.height));
  w->face = QFont(Q(spec.font.name));
  w->face.setBold(spec.font.bold);
  w->points = spec.font.points;
  w->userScale = platform_.UserScaleFactor();
  w->scale = platform_.Scale();
  w->setTextFormat(Qt::PlainText);
  w->setWordWrap(true);
  w->setMargin(0);
  const Qt::Alignment h = spec.align == Align::Center  ? Qt::AlignHCenter
                          : spec.align == Align::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft;
  w->setAlignment(h | Qt::AlignTop);
  if (spec.border) {
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    w->setLineWidth(platform_.Scale());
  }
  if (spec.transparent) {
    w->setAutoFillBackground(false);
  } else {
    SetBackground(w, spec.backColor);
  }
  w->Fit();
  fitTexts_.push_back([w] { w->Fit(); });
  w->show();
  labels_.push_back(std::make_unique<QtLabel>(*this, w));
  Label* label = labels_.back().get();
  FormWidget* form = widget_;
  w->pressed = [form, label](int button) {
    if (form->owner != nullptr && label->MouseDown) label->MouseDown(button);
  };
  UpdateServerFill();
  return label;
}

PictureBox* QtForm::AddPictureBox(const PictureBoxSpec& spec) {
  if (!Loaded()) return pictureBoxes_.emplace_back(std::make_unique<QtPictureBox>(*this, nullptr, 0)).get();
  auto* w = new QFrame(widget_);
  w->setGeometry(PxX(spec.left), PxY(spec.top), PxX(spec.width), PxY(spec.height));
  if (spec.border) {
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    w->setLineWidth(platform_.Scale());
  }
  SetBackground(w, spec.backColor);
  // Clicks on the picture box belong to the form, as for a graphic control.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->show();
  pictureBoxes_.push_back(std::make_unique<QtPictureBox>(*this, w, spec.width));
  UpdateServerFill();
  return pictureBoxes_.back().get();
}

CommandButton* QtForm::AddButton(const ButtonSpec& spec) {
  if (!Loaded()) return buttons_.emplace_back(std::make_unique<QtButton>()).get();
  auto* w = new QPushButton(Q(spec.caption), widget_);
  w->setGeometry(PxX(spec.left), PxY(spec.top), PxX(spec.width), PxY(spec.height));
  const QFont face = w->font();
  auto fit = [this, w, face] {
    const int margin =
        w->style()->pixelMetric(QStyle::PM_ButtonMargin) / 2 + w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QRect box = w->rect().adjusted(margin, margin, -margin, -margin);
    const double userScale = platform_.UserScaleFactor();
    w->setFont(FitFont(face, face.pointSizeF() / userScale, FontDpi(w->screen(), userScale), platform_.Scale(),
                       [&](const QFont& font) { return TextFits(font, box, w->text(), Qt::AlignCenter, false); }));
  };
  fit();
  fitTexts_.push_back(fit);
  w->show();
  buttons_.push_back(std::make_unique<QtButton>());
  CommandButton* button = buttons_.back().get();
  FormWidget* form = widget_;
  QObject::connect(w, &QPushButton::clicked, w, [form, button] {
    if (form->owner != nullptr && button->Click) button->Click();
  });
  if (spec.isDefault) {
    w->setDefault(true);
    w->setFocus();
    widget_->defaultButton = w;
  }
  UpdateServerFill();
  return button;
}

void QtForm::AddImage(const ImageSpec& spec) {
  if (!Loaded()) return;
  auto* w = new ImageWidget(widget_, spec.picture, platform_.Scale());
  w->setGeometry(PxX(spec.left), PxY(spec.top), PxX(spec.width), PxY(spec.height));
  w->show();
  UpdateServerFill();
}

void QtForm::AddLine(const LineSpec& spec) {
  if (!Loaded()) return;
  widget_->lines.push_back({QLine(PxX(spec.x1), PxY(spec.y1), PxX(spec.x2), PxY(spec.y2)), ToQColor(spec.color),
                            std::max(spec.widthPx, 1) * platform_.Scale()});
  UpdateServerFill();
  widget_->update();
}

Timer* QtForm::AddTimer(const std::string& name, int intervalMs) {
  if (!Loaded()) return timers_.emplace_back(std::make_unique<QtTimer>(*this, nullptr)).get();
  auto* t = new QTimer(widget_);
  t->setObjectName(Q(name));
  t->setTimerType(Qt::PreciseTimer);
  t->setInterval(intervalMs);
  timers_.push_back(std::make_unique<QtTimer>(*this, t, [this] { platform_.TimersChanged(); }));
  return timers_.back().get();
}

}  // namespace plat::qt
