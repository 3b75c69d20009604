#include "platform/qt/qt_form.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/identity.h"
#include "platform/numbers.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/x11.h"

namespace plat::qt {
namespace {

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

QtForm::QtForm(const FormHost& host, const FormSpec& spec)
    : PlacedForm(spec.width, spec.height), host_(host), drawing_(host.drawing) {
  const bool dialog = spec.border == Border::FixedDialog;
  // A stage window is no window manager's business: override-redirect, so a
  // tiling or compositing manager can neither place it, frame it, list it
  // nor give it the focus. The dialog stays managed.
  const Qt::WindowFlags flags =
      dialog ? Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
             : Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  bypass_ = !dialog;
  clickThrough_ = spec.clickThrough;
  alphaCut_ = bypass_ && host_.AlphaCuts();
  widget_ = new FormWidget(this, flags);
  widget_->scale = drawing_.scale;
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  // A 32-bit visual, whose alpha cuts the window where a compositor ignores
  // the X shape (XWayland under sway or weston) and keeps the shadows of
  // compositing managers (mutter, marco) away. Set before the native window
  // exists, which takes its visual then.
  if (bypass_) widget_->setAttribute(Qt::WA_TranslucentBackground);
  widget_->setWindowTitle(QString::fromStdString(spec.caption));
  widget_->back = ToQColor(spec.backColor);
  if (spec.icon) widget_->setWindowIcon(QIcon(static_cast<const QtPicture&>(*spec.icon).pixmap));
  fixedSize_ = dialog;
  Place(Change::Sized);
  hwnd_ = HWND(widget_->winId());
  x11::SetIdentity(hwnd_, spec.name, kProgramName);
  // Set once: a new bounding shape leaves the input shape alone.
  if (spec.clickThrough) x11::SetEmptyInputShape(hwnd_);
  host_.FormMade(hwnd_, *this);
}

QtForm::~QtForm() { Unload(); }

void QtForm::Place(Change) {
  const RECT px = ClientPx();
  const int s = drawing_.scale;
  const QRect r(px.left * s, px.top * s, (px.right - px.left) * s, (px.bottom - px.top) * s);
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
  host_.ShowWindow(*widget_);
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
  host_.ModalBoxes(-1);
}

void QtForm::FitTexts() const {
  if (!Loaded()) return;
  for (const auto& label : labels_) label->Fit();
  for (const auto& button : buttons_) button->Fit();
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
    host_.KeyboardTaken();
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
    host_.ModalBoxes(+1);
  }
}

void QtForm::Unload() {
  if (!Loaded()) return;
  const bool timing = AnyTimerRunning();
  for (auto& t : timers_) t->Stop();
  for (auto& l : labels_) l->Detach();
  for (auto& b : pictureBoxes_) b->Detach();
  for (auto& b : buttons_) b->Detach();
  widget_->owner = nullptr;
  widget_->hide();
  EndModal();
  // Unload may run inside one of this widget's own event handlers.
  widget_->deleteLater();
  widget_ = nullptr;
  host_.FormGone(hwnd_);
  hwnd_ = 0;
  if (timing) host_.TimerSwitched();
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
    const int s = drawing_.scale;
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
  if (bypass_ && drawing_.xwayland) {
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
double QtForm::Ratio() const { return drawing_.qtScalesNothing ? 1.0 : widget_->devicePixelRatioF(); }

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
  labels_.push_back(MakeLabel(widget_, spec, drawing_, [this] { FitTexts(); }));
  if (Loaded()) UpdateServerFill();
  return labels_.back().get();
}

PictureBox* QtForm::AddPictureBox(const PictureBoxSpec& spec) {
  pictureBoxes_.push_back(MakePictureBox(widget_, spec, drawing_));
  if (Loaded()) UpdateServerFill();
  return pictureBoxes_.back().get();
}

CommandButton* QtForm::AddButton(const ButtonSpec& spec) {
  buttons_.push_back(MakeButton(widget_, spec, drawing_));
  if (Loaded()) {
    if (spec.isDefault) widget_->defaultButton = buttons_.back()->Widget();
    UpdateServerFill();
  }
  return buttons_.back().get();
}

void QtForm::AddImage(const ImageSpec& spec) {
  if (!Loaded()) return;
  MakeImage(*widget_, spec, drawing_);
  UpdateServerFill();
}

void QtForm::AddLine(const LineSpec& spec) {
  if (!Loaded()) return;
  widget_->lines.push_back({QLine(Px(spec.x1), Px(spec.y1), Px(spec.x2), Px(spec.y2)), ToQColor(spec.color),
                            std::max(spec.widthPx, 1) * drawing_.scale});
  UpdateServerFill();
  widget_->update();
}

Timer* QtForm::AddTimer(const std::string& name, int intervalMs) {
  timers_.push_back(std::make_unique<QtTimer>(widget_, name, intervalMs, [this] { host_.TimerSwitched(); }));
  return timers_.back().get();
}

}  // namespace plat::qt
