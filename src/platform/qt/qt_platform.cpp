#include "platform/qt/qt_platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "platform/display_scale.h"
#include "platform/font_faces.h"
#include "platform/numbers.h"
#include "platform/qt/qt_scale.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/x11.h"
#include "platform/qt/x11_compositing.h"
#include "platform/qt/x11_desktop.h"

namespace plat::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Pixels of the X server or of Qt to game pixels of `scale` of them.
RECT Logical(const RECT& r, int scale) {
  return {ToLogical(r.left, scale), ToLogical(r.top, scale), ToLogical(r.right, scale), ToLogical(r.bottom, scale)};
}

bool Same(const ScreenInfo& a, const ScreenInfo& b) {
  return a.screenPx == b.screenPx && a.workAreaPx == b.workAreaPx && a.twipsPerPixelX == b.twipsPerPixelX &&
         a.twipsPerPixelY == b.twipsPerPixelY;
}

// A dock that reserves no strip holds the stage up when it lies under the
// stage's widest piece or this close beside it.
constexpr int kStageColumnMarginPx = 6;

// Qt closes every open popup when a window that is no popup, tool or tooltip
// is shown; the menu refuses while the game shows a form.
class HeldMenu final : public QMenu {
 public:
  HeldMenu(const bool& holding, QWidget* parent) : QMenu(parent), holding_(holding) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (holding_) {
      e->ignore();
      return;
    }
    QMenu::closeEvent(e);
  }

 private:
  const bool& holding_;
};

// The menu's items; a chosen item's Click goes to pick.
void AddItems(QMenu* menu, const std::vector<MenuItem>& items, const bool& holding,
              const std::function<void(std::function<void()>)>& pick) {
  for (const MenuItem& item : items) {
    if (item.caption == "-") {
      menu->addSeparator();
    } else if (!item.submenu.empty()) {
      auto* sub = new HeldMenu(holding, menu);
      sub->setTitle(Q(item.caption));
      menu->addMenu(sub);
      AddItems(sub, item.submenu, holding, pick);
    } else {
      QAction* action = menu->addAction(Q(item.caption));
      action->setObjectName(Q(item.name));
      QObject::connect(action, &QAction::triggered, action, [pick, click = item.Click] { pick(click); });
    }
  }
}

// How long a new menu may take to be mapped and drawn before the pump that
// opened it returns: a handler may sleep once it has.
constexpr int kMenuDrawnWithinMs = 250;

}  // namespace

QImage ToImage(const Bitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) line[x] = 0xff000000u | bitmap.At(x, y);
  }
  return image;
}

QtPlatform::QtPlatform(double userScaleFactor)
    : hasShape_(x11::HasShapeExtension()),
      formHost_{.drawing = {.scale = QtPixelsPerGamePixel(QGuiApplication::primaryScreen(), userScaleFactor),
                            .userScaleFactor = userScaleFactor,
                            .qtScalesNothing = plat::qt::QtScalesNothing(),
                            .xwayland = x11::IsXWayland()}} {
  formHost_.AlphaCuts = [this] { return CutByAlpha(); };
  formHost_.FormMade = [this](HWND hwnd, QtForm& form) { forms_[hwnd] = &form; };
  formHost_.FormGone = [this](HWND hwnd) { ForgetForm(hwnd); };
  formHost_.ModalBoxes = [this](int change) { CountModalBoxes(change); };
  formHost_.TimerSwitched = [this] { UpdatePointerCatcher(); };
  formHost_.ShowWindow = [this](QWidget& window) { ShowHoldingMenus(window); };
  formHost_.KeyboardTaken = [] { RaiseOpenMenus(); };
  // The menu and the message boxes grow with the user's factor, which Qt
  // no longer applies itself.
  if (userScaleFactor != 1) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * userScaleFactor);
    QApplication::setFont(font);
  }
  // The faces the forms name, as this desktop has them.
  for (const NamedFace& face : kNamedFaces) QFont::insertSubstitution(Q(face.name), Q(face.freeFace));
  // Only End() ends the program; hiding or closing windows never does.
  QApplication::setQuitOnLastWindowClosed(false);
  Randomize();

  context_ = std::make_unique<QObject>();
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context_.get(), [this](QScreen* screen) {
    WatchScreen(screen);
    NoteScreenChange();
  });
  WatchScreen(QGuiApplication::primaryScreen());

  if (hasShape_ && !formHost_.drawing.xwayland)
    compositing_ = x11::CompositingWatch::Open([this] { CompositingChanged(); });

  moveEchoes_ = x11::MoveEchoes::Open([this](std::uintptr_t window) -> std::optional<x11::PixelRect> {
    const auto it = forms_.find(HWND(window));
    return it == forms_.end() ? std::nullopt : it->second->PlacedOnItsScreen();
  });

  presses_ = x11::PressFilter::Open();
  plasma_ = PlasmaWatch::Open(formHost_.drawing.xwayland, [this] { NoteScreenChange(); });

  desktop_ = x11::DesktopWatch::Open();
  if (desktop_) {
    auto* notifier = new QSocketNotifier(desktop_->Fd(), QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] { TakeDesktopEvents(); });
  }
}

QtPlatform::~QtPlatform() { x11::DestroyPointerCatcher(catcher_); }

void QtPlatform::WatchScreen(QScreen* screen) {
  QObject::disconnect(geometryChanged_);
  QObject::disconnect(availableChanged_);
  QObject::disconnect(dpiChanged_);
  if (screen == nullptr) return;
  geometryChanged_ =
      QObject::connect(screen, &QScreen::geometryChanged, context_.get(), [this] { NoteScreenChange(); });
  availableChanged_ =
      QObject::connect(screen, &QScreen::availableGeometryChanged, context_.get(), [this] { NoteScreenChange(); });
  // The scale stays as at start-up; the texts follow the font DPI.
  dpiChanged_ = QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context_.get(), [this] {
    for (const auto& [hwnd, form] : forms_) form->FitTexts();
  });
}

void QtPlatform::NoteScreenChange() {
  // Qt tells the geometry and the work area of one change one by one, and a
  // panel restarting or a change of resolution is a burst of events over a
  // few milliseconds: the game hears of it once, from the loop, after it.
  if (screenChangePending_) return;
  screenChangePending_ = true;
  QTimer::singleShot(kDesktopSettleMs, context_.get(), [this] {
    screenChangePending_ = false;
    if (!ReadScreen()) return;
    x11::MovePointerCatcher(catcher_, CatcherArea());
    if (auto handler = ScreenChanged) handler();
  });
}

bool QtPlatform::CutByAlpha() const { return compositing_ && compositing_->Active(); }

void QtPlatform::CompositingChanged() {
  for (const auto& [hwnd, form] : forms_) form->SetCutting(CutByAlpha());
  x11::Flush();
}

void QtPlatform::TakeDesktopEvents() {
  if (desktop_ && desktop_->TakeEvents()) NoteScreenChange();
}

bool QtPlatform::ReadScreen() {
  ScreenInfo info{};
  RECT monitorDevicePx{};
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    info.screenPx = Logical(ToRect(screen->geometry()), formHost_.drawing.scale);
    info.workAreaPx = Logical(ToRect(screen->availableGeometry()), formHost_.drawing.scale);
    info.twipsPerPixelX = kTwipsPerLogicalPixel;
    info.twipsPerPixelY = kTwipsPerLogicalPixel;
    const int devicePerGame = std::max(1, RoundEven(formHost_.drawing.scale * screen->devicePixelRatio()));
    monitorDevicePx = ToRect(QRect(screen->geometry().topLeft() * screen->devicePixelRatio(),
                                   screen->geometry().size() * screen->devicePixelRatio()));
    if (desktop_) {
      ++desktopReadings_;
      x11::WorkArea area = x11::ComputeWorkArea(desktop_->Read(), stageColumnPx_ * devicePerGame);
      monitorDevicePx = area.monitor;
      info.screenPx = Logical(area.monitor, devicePerGame);
      if (plasma_) area.area = x11::HoldAbovePlasmaPanels(area.monitor, area.area, plasma_->Panels());
      info.workAreaPx = Logical(area.area, devicePerGame);
      // The reads may have queued events, which wake no socket notifier.
      QTimer::singleShot(0, context_.get(), [this] { TakeDesktopEvents(); });
    }
  }
  const bool changed = !screenRead_ || !Same(info, screen_);
  screen_ = info;
  catcherArea_ = {monitorDevicePx.left, monitorDevicePx.top, monitorDevicePx.right - monitorDevicePx.left,
                  monitorDevicePx.bottom - monitorDevicePx.top};
  screenRead_ = true;
  return changed;
}

bool QtPlatform::ApplyWindowShape(HWND hwnd, const Region* region, bool) {
  auto it = forms_.find(hwnd);
  if (it == forms_.end() || !hasShape_ || refuseShapes_) return false;
  return it->second->SetMask(region);
}

x11::PixelRect QtPlatform::CatcherArea() {
  if (!screenRead_) ReadScreen();
  return catcherArea_;
}

void QtPlatform::CountModalBoxes(int change) {
  // A managed box would stand below the catcher, out of the pointer's reach.
  modalsOpen_ = std::max(0, modalsOpen_ + change);
  UpdatePointerCatcher();
}

bool QtPlatform::PointerCatcherWanted() const {
  if (!formHost_.drawing.xwayland || modalsOpen_ > 0) return false;
  return std::any_of(forms_.begin(), forms_.end(), [](const auto& f) { return f.second->AnyTimerRunning(); });
}

void QtPlatform::UpdatePointerCatcher() {
  if (PointerCatcherWanted()) {
    if (catcher_.window != 0) return;
    std::vector<std::uintptr_t> stage;
    for (const auto& [hwnd, form] : forms_) {
      if (form->Stage()) stage.push_back(hwnd);
    }
    catcher_ = x11::CreatePointerCatcher(CatcherArea(), stage);
    return;
  }
  if (catcher_.window == 0 || catcherCheckPending_) return;
  catcherCheckPending_ = true;
  QTimer::singleShot(0, context_.get(), [this] {
    catcherCheckPending_ = false;
    if (!PointerCatcherWanted()) x11::DestroyPointerCatcher(catcher_);
  });
}

void QtPlatform::ForgetForm(HWND hwnd) {
  forms_.erase(hwnd);
  if (moveEchoes_) moveEchoes_->Forget(std::uintptr_t(hwnd));
  ReleaseWindow(hwnd);
}

bool QtPlatform::GetCursorPos(POINT* pt) {
  if (pt == nullptr) return false;
  const QPoint p = QCursor::pos();
  *pt = POINT{ToLogical(p.x(), formHost_.drawing.scale), ToLogical(p.y(), formHost_.drawing.scale)};
  return true;
}

ScreenInfo QtPlatform::Screen() {
  if (!screenRead_) ReadScreen();
  return screen_;
}

void QtPlatform::SetStageWidth(double twips) {
  const int px = twips > 0 ? TwipsToPixels(twips, kTwipsPerLogicalPixel) + 2 * kStageColumnMarginPx : 0;
  if (px == stageColumnPx_) return;
  stageColumnPx_ = px;
  // Read again when next asked: the stage is laid out on what that reading
  // gives.
  screenRead_ = false;
}

void QtPlatform::Sleep(int ms) {
  // What the handler changed before sleeping must show while it sleeps.
  x11::Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void QtPlatform::DoEvents() {
  QCoreApplication::processEvents();
  x11::Flush();
}

void QtPlatform::WaitEvents(int ms) {
  // Blocks in the event loop, without polling, until something arrives; the
  // timer bounds the wait.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  x11::Flush();
}

std::unique_ptr<Form> QtPlatform::CreateForm(const FormSpec& spec) { return std::make_unique<QtForm>(formHost_, spec); }

PicturePtr QtPlatform::LoadPicture(const Bitmap& bitmap) {
  return std::make_shared<QtPicture>(QPixmap::fromImage(ToImage(bitmap)));
}

void QtPlatform::PopupMenu(const std::vector<MenuItem>& items) {
  // No loop of its own: the menu stays up while the game's pumps, pauses and
  // ticks go on, and its pick runs from whatever loop runs next. One menu at
  // a time; a new one takes the place of one still open.
  CloseMenu();
  menu_ = new HeldMenu(holdMenus_, nullptr);
  QMenu* menu = menu_;
  AddItems(menu, items, holdMenus_, [this](std::function<void()> click) {
    if (!click) return;
    ++picksPending_;
    QTimer::singleShot(0, context_.get(), [this, click = std::move(click)] {
      --picksPending_;
      click();
    });
  });
  QObject::connect(menu, &QMenu::aboutToHide, context_.get(), [this, menu] {
    if (menu_ == menu) menu_ = nullptr;
    menu->deleteLater();
  });
  menu->popup(QCursor::pos());
  // Drawn before the pump that opened it returns.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(kMenuDrawnWithinMs);
  while (wake.isActive() && menu_ == menu && !(menu->windowHandle() && menu->windowHandle()->isExposed())) {
    x11::Flush();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  x11::Flush();
}

bool QtPlatform::MenuOpen() const { return menu_ != nullptr || picksPending_ > 0; }

void QtPlatform::CloseMenu() {
  if (menu_ == nullptr) return;
  QMenu* menu = menu_;
  menu_ = nullptr;
  menu->hide();
  menu->deleteLater();
}

void QtPlatform::ShowHoldingMenus(QWidget& window) {
  holdMenus_ = true;
  window.show();
  holdMenus_ = false;
  RaiseOpenMenus();
}

void QtPlatform::RaiseOpenMenus() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowType() == Qt::Popup && w->isVisible()) w->raise();
  }
}

void QtPlatform::MsgBox(const std::string& text, const std::string& title) {
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(Q(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  box.setStandardButtons(QMessageBox::Ok);
  CountModalBoxes(+1);
  box.exec();
  CountModalBoxes(-1);
}

int QtPlatform::Run() { return QApplication::exec(); }

void QtPlatform::End(int exitStatus) {
  x11::Flush();
  std::_Exit(exitStatus);
}

}  // namespace plat::qt
