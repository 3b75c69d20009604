// Whether a compositing manager runs on the screen, followed as managers
// come and go: the owner of _NET_WM_CM_S<screen>, read once and then told by
// XFixes selection events on Qt's own connection, so that no event of it
// ever wakes the program while the owner stays.
#pragma once

#include <functional>
#include <memory>

namespace plat::x11 {

class CompositingWatch {
 public:
  // Nothing without a display or without XFixes.
  static std::unique_ptr<CompositingWatch> Open(std::function<void()> changed);
  virtual ~CompositingWatch() = default;
  virtual bool Active() const = 0;
};

}  // namespace plat::x11
