#include "platform/qt/qt_platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/qt/qt_forms.h"
#include "platform/qt/x11.h"
#include "platform/qt/x11_compositing.h"
#include "platform/qt/x11_desktop.h"

namespace plat::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Device pixels of the X server to Qt's logical pixels.
RECT Logical(const RECT& r, double ratio) {
  if (ratio == 1) return r;
  auto l = [ratio](std::int32_t v) { return std::int32_t(std::lround(v / ratio)); };
  return {l(r.left), l(r.top), l(r.right), l(r.bottom)};
}

bool Same(const ScreenInfo& a, const ScreenInfo& b) {
  return a.screenPx == b.screenPx && a.workAreaPx == b.workAreaPx && a.twipsPerPixelX == b.twipsPerPixelX &&
         a.twipsPerPixelY == b.twipsPerPixelY;
}

// The widest piece of the stage (the confetti area, 148 pixels at 96 dpi),
// with a margin: a dock under this column holds the stage up.
constexpr int kStageColumnPx = 160;

void AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.caption == "-") {
      menu->addSeparator();
    } else if (!item.submenu.empty()) {
      AddItems(menu->addMenu(Q(item.caption)), item.submenu);
    } else {
      QAction* action = menu->addAction(Q(item.caption));
      action->setObjectName(Q(item.name));
      // Queued: the choice runs from the loop once the menu has closed.
      QObject::connect(
          action, &QAction::triggered, qApp,
          [click = item.Click] {
            if (click) click();
          },
          Qt::QueuedConnection);
    }
  }
}

}  // namespace

QImage ToImage(const Bitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) line[x] = 0xff000000u | bitmap.At(x, y);
  }
  return image;
}

QtPlatform::QtPlatform() : hasShape_(x11::HasShapeExtension()), xwayland_(x11::IsXWayland()) {
  // The faces the forms name, as this desktop has them.
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
  // Only End() ends the program; hiding or closing windows never does.
  QApplication::setQuitOnLastWindowClosed(false);
  Randomize();

  context_ = std::make_unique<QObject>();
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context_.get(), [this](QScreen* screen) {
    WatchScreen(screen);
    NoteScreenChange();
  });
  WatchScreen(QGuiApplication::primaryScreen());

  if (hasShape_ && !xwayland_) compositing_ = x11::CompositingWatch::Open([this] { CompositingChanged(); });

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
  if (screen == nullptr) return;
  geometryChanged_ =
      QObject::connect(screen, &QScreen::geometryChanged, context_.get(), [this] { NoteScreenChange(); });
  availableChanged_ =
      QObject::connect(screen, &QScreen::availableGeometryChanged, context_.get(), [this] { NoteScreenChange(); });
}

void QtPlatform::NoteScreenChange() {
  // Qt tells the geometry and the work area of one change one by one; the
  // game hears of what arrived together once, from the loop.
  if (screenChangePending_) return;
  screenChangePending_ = true;
  QTimer::singleShot(0, context_.get(), [this] {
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
    info.screenPx = ToRect(screen->geometry());
    info.workAreaPx = ToRect(screen->availableGeometry());
    info.twipsPerPixelX = 1440.0 / screen->logicalDotsPerInchX();
    info.twipsPerPixelY = 1440.0 / screen->logicalDotsPerInchY();
    monitorDevicePx = ToRect(QRect(screen->geometry().topLeft() * screen->devicePixelRatio(),
                                   screen->geometry().size() * screen->devicePixelRatio()));
    if (desktop_) {
      const x11::WorkArea area = x11::ComputeWorkArea(desktop_->Read(), kStageColumnPx);
      monitorDevicePx = area.monitor;
      info.screenPx = Logical(area.monitor, screen->devicePixelRatio());
      info.workAreaPx = Logical(area.area, screen->devicePixelRatio());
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

void QtPlatform::TimersChanged() { UpdatePointerCatcher(); }

x11::PixelRect QtPlatform::CatcherArea() {
  if (!screenRead_) ReadScreen();
  return catcherArea_;
}

void QtPlatform::ModalOpened() {
  // A managed box would stand below the catcher, out of the pointer's reach.
  ++modalsOpen_;
  UpdatePointerCatcher();
}

void QtPlatform::ModalClosed() {
  if (modalsOpen_ > 0) --modalsOpen_;
  UpdatePointerCatcher();
}

bool QtPlatform::PointerCatcherWanted() const {
  if (!xwayland_ || modalsOpen_ > 0) return false;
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

void QtPlatform::FormUnloaded(HWND hwnd) {
  forms_.erase(hwnd);
  ReleaseWindow(hwnd);
}

bool QtPlatform::GetCursorPos(POINT* pt) {
  if (pt == nullptr) return false;
  const QPoint p = QCursor::pos();
  *pt = POINT{p.x(), p.y()};
  return true;
}

ScreenInfo QtPlatform::Screen() {
  if (!screenRead_) ReadScreen();
  return screen_;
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

void QtPlatform::Randomize() {
  rng_.seed(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

double QtPlatform::Rnd() {
  // 53 random bits: exactly uniform on [0, 1), never 1.
  return double(rng_() >> 11) * 0x1.0p-53;
}

std::unique_ptr<Form> QtPlatform::CreateForm(const FormSpec& spec) { return std::make_unique<QtForm>(*this, spec); }

PicturePtr QtPlatform::LoadPicture(const Bitmap& bitmap) {
  return std::make_shared<QtPicture>(QPixmap::fromImage(ToImage(bitmap)));
}

void QtPlatform::PopupMenu(const std::vector<MenuItem>& items) {
  auto* menu = new QMenu;
  AddItems(menu, items);
  QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu->popup(QCursor::pos());
}

void QtPlatform::MsgBox(const std::string& text, const std::string& title) {
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(Q(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  box.setStandardButtons(QMessageBox::Ok);
  ModalOpened();
  box.exec();
  ModalClosed();
}

int QtPlatform::Run() { return QApplication::exec(); }

void QtPlatform::End(int exitStatus) {
  x11::Flush();
  std::_Exit(exitStatus);
}

}  // namespace plat::qt
