// Plasma's panels on a Plasma Wayland session (plasma_panels.h), read from
// the user's configuration and read again whenever Plasma rewrites it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/plasma_panels.h"

namespace plat::qt {

class PlasmaWatch {
 public:
  // Only on XWayland in a session that names itself KDE
  // (XDG_CURRENT_DESKTOP); changed runs from the event loop after Plasma
  // has rewritten its files.
  static std::unique_ptr<PlasmaWatch> Open(bool xwayland, std::function<void()> changed);
  virtual ~PlasmaWatch() = default;
  virtual const std::vector<x11::PlasmaPanel>& Panels() const = 0;
};

}  // namespace plat::qt
