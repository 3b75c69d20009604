/*
 * Sits ahead of Qt in the native event stream and swallows ConfigureNotify events that only
 * confirm a known placement. Each event is compared with the rectangle the placed callback returns
 * and with a per-window size record; returning true drops it, false hands it on. The filter stays
 * installed for as long as the object lives.
 */
#include "platform/qt/x11_move_echoes.h"

#include <unordered_map>
#include <utility>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include "platform/qt/qt_connection.h"

namespace plat::x11 {
namespace {

class Filter final : public MoveEchoes, public QAbstractNativeEventFilter {
 public:
  explicit Filter(std::function<std::optional<PixelRect>(std::uintptr_t)> placed) : placed_(std::move(placed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    // The application object may already be gone at this point, and then there is nothing to
    // unregister from.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  // A leftover size would let the first event of a new window with the same id be taken for an
  // echo.
  void Forget(std::uintptr_t window) override { sizes_.erase(window); }
  long Dropped() const override { return dropped_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The send-event bit (0x80) set is a synthetic event: left to Qt.
    if (e->response_type != XCB_CONFIGURE_NOTIFY) return false;
    const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
    if (c->event != c->window) return false;
    const std::optional<PixelRect> placed = placed_(c->window);
    if (!placed) return false;
    // try_emplace leaves an existing entry alone. A first 64x48 event is stored and passed on; a
    // later 64x48 one goes on to the position test, while 80x48 updates the entry and is passed
    // on.
    const auto [seen, first] = sizes_.try_emplace(c->window, Size{c->width, c->height});
    if (first || seen->second.width != c->width || seen->second.height != c->height) {
      seen->second = {c->width, c->height};
      return false;
    }
    if (c->x != placed->x || c->y != placed->y || c->width != placed->width || c->height != placed->height)
      return false;
    ++dropped_;
    return true;
  }

 private:
  struct Size {
    int width, height;
  };
  std::function<std::optional<PixelRect>(std::uintptr_t)> placed_;
  std::unordered_map<std::uintptr_t, Size> sizes_;  // as Qt last heard it
  long dropped_ = 0;
};

}  // namespace

std::unique_ptr<MoveEchoes> MoveEchoes::Open(std::function<std::optional<PixelRect>(std::uintptr_t)> placed) {
  if (QtConnection() == nullptr) return nullptr;
  return std::make_unique<Filter>(std::move(placed));
}

}  // namespace plat::x11
