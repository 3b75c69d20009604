// The server's answer to a move of a window this program alone places.
//
// For every ConfigureNotify of a top-level window Qt asks the server where
// the window is (TranslateCoordinates) and, to find the frame, reads its
// _NET_FRAME_EXTENTS and walks the window tree up to the root: several round
// trips, each a wake-up of the program and of Qt's reader thread. A hop in a
// bout moves two windows by two pixels and back, twenty moves a second, and
// those round trips were half of what the bouts cost. An override-redirect
// window has no frame and goes only where it is put, so the ConfigureNotify
// that follows its move says nothing Qt does not know: Qt's own window
// already holds the geometry it was given. The filter takes such an echo
// off the queue before Qt sees it.
//
// An echo is dropped only when all of these hold, and is left to Qt
// otherwise:
//   - it is the server's own (not a synthetic event a window manager sent)
//     and reports the window itself, not a child;
//   - placed(window) gives where the program put it, in the server's pixels,
//     and the event says exactly that;
//   - its size is the one of the last ConfigureNotify Qt was given for the
//     window, so a resize, and the exposure Qt makes for it, always reach Qt.
//     The first event of every window reaches Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/qt/x11.h"

namespace plat::x11 {

class MoveEchoes {
 public:
  // placed(window): where the program put an override-redirect window of its
  // own; nothing for any other window. Nothing without an X display.
  static std::unique_ptr<MoveEchoes> Open(std::function<std::optional<PixelRect>(std::uintptr_t)> placed);
  virtual ~MoveEchoes() = default;
  // The window is gone; its id may come back for another.
  virtual void Forget(std::uintptr_t window) = 0;
  // Echoes dropped so far (for tests and the benchmarks).
  virtual long Dropped() const = 0;
};

}  // namespace plat::x11
