/*
 * Drops XInput 2 button events whose delivery device is also their source, before Qt handles them.
 * Open() asks the server for XInput's major opcode and hands it to a Filter, which installs itself
 * on the application and counts what it drops. The QCoreApplication must therefore exist by then.
 */
#include "platform/qt/x11_presses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include "platform/qt/qt_connection.h"
#include "platform/qt/x11_reads.h"

namespace plat::x11 {
namespace {

// XI_ButtonPress and XI_ButtonRelease.
constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::uint16_t kXiButtonRelease = 5;

// The start of an XI2 device event as XCB hands it over (its full_sequence
// inserted after the first 32 bytes).
struct XiDeviceEvent {
  std::uint8_t responseType;
  std::uint8_t extension;
  std::uint16_t sequence;
  std::uint32_t length;
  std::uint16_t eventType;
  std::uint16_t deviceId;  // the device it is delivered for
  std::uint32_t time;
  std::uint32_t detail;
  std::uint32_t root, event, child;
  std::uint32_t fullSequence;
  std::int32_t rootX, rootY, eventX, eventY;
  std::uint16_t buttonsLength, valuatorsLength;
  std::uint16_t sourceId;  // the device that made it
};
// The fields end at byte 58 and alignment pads the struct to 60, with fullSequence at offset 32.
static_assert(sizeof(XiDeviceEvent) == 60);

class Filter final : public PressFilter, public QAbstractNativeEventFilter {
 public:
  explicit Filter(std::uint8_t opcode) : opcode_(opcode) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    // The application may already be destroyed when the filter goes.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  long Dropped() const override { return dropped_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(message);
    // The top bit marks an event sent by a client, so it is masked off. Event type numbers are per
    // extension, hence the opcode test first.
    if ((ge->response_type & 0x7f) != XCB_GE_GENERIC || ge->extension != opcode_) return false;
    if (ge->event_type != kXiButtonPress && ge->event_type != kXiButtonRelease) return false;
    // XCB's buffer: 32 bytes, the full sequence, then the event's length.
    if (sizeof(xcb_ge_generic_event_t) + 4 * std::size_t(ge->length) < sizeof(XiDeviceEvent)) return false;
    XiDeviceEvent xi;
    // The length test above covers this copy: a length of 6 gives 36 + 24 = 60 bytes.
    std::memcpy(&xi, message, sizeof xi);
    // Device 2 with source 9 passes on to Qt; device 9 with source 9 is dropped.
    if (xi.deviceId != xi.sourceId) return false;
    ++dropped_;
    return true;
  }

 private:
  std::uint8_t opcode_;
  long dropped_ = 0;
};

}  // namespace

std::unique_ptr<PressFilter> PressFilter::Open() {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr) return nullptr;
  static constexpr char kName[] = "XInputExtension";
  const auto reply = Take(xcb_query_extension_reply, c, xcb_query_extension(c, sizeof kName - 1, kName));
  if (reply == nullptr || reply->present == 0) return nullptr;
  return std::make_unique<Filter>(reply->major_opcode);
}

}  // namespace plat::x11
