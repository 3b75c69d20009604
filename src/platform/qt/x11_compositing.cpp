#include "platform/qt/x11_compositing.h"

#include <cstdint>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

// After the Qt headers: Xlib's macros (None, Bool, ...) clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

#include "platform/qt/qt_connection.h"

namespace plat::x11 {
namespace {

// The same mask Qt selects for this selection on the same connection, which
// the request replaces: Qt's own view of the compositor stays as it was.
constexpr unsigned long kSelectionEvents =
    XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask | XFixesSelectionClientCloseNotifyMask;

// XFixesSelectNotify as it comes off the wire (the X protocol's encoding).
struct SelectionNotifyWire {
  std::uint8_t type, subtype;
  std::uint16_t sequence;
  std::uint32_t window, owner, selection, timestamp, selectionTimestamp;
};

class Watch final : public CompositingWatch, public QAbstractNativeEventFilter {
 public:
  Watch(Display* display, int eventBase, std::function<void()> changed)
      : eventBase_(eventBase), changed_(std::move(changed)) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    selection_ = XInternAtom(display, name.c_str(), False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection_, kSelectionEvents);
    active_ = XGetSelectionOwner(display, selection_) != 0;
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Watch() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  bool Active() const override { return active_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != eventBase_ + XFixesSelectionNotify) return false;
    const auto* notify = reinterpret_cast<const SelectionNotifyWire*>(e);
    if (notify->selection != selection_) return false;
    const bool active = notify->subtype == XFixesSetSelectionOwnerNotify && notify->owner != 0;
    if (active != active_) {
      active_ = active;
      if (changed_) changed_();
    }
    return false;  // Qt reads the same event for its own purposes
  }

 private:
  int eventBase_;
  std::function<void()> changed_;
  Atom selection_ = 0;
  bool active_ = false;
};

}  // namespace

std::unique_ptr<CompositingWatch> CompositingWatch::Open(std::function<void()> changed) {
  Display* d = QtDisplay();
  int eventBase = 0, errorBase = 0;
  if (d == nullptr || !XFixesQueryExtension(d, &eventBase, &errorBase)) return nullptr;
  return std::make_unique<Watch>(d, eventBase, std::move(changed));
}

}  // namespace plat::x11
