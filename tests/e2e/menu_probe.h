// A popup menu seen between the pumps of a loop. The Qt platform shows the
// menu that PopupMenu asks for at once, with no loop of its own; the game's
// pumps go on under it, and its pick runs from one of them.
#pragma once

#include <chrono>
#include <functional>

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "platform/platform.h"

namespace e2e {

// Pumps while the platform has a menu open, running `inside` between pumps
// until it returns true, and goes on until the menu has closed and its pick
// has run; a menu left open is dismissed after 10 s so that a failing test
// ends.
inline void PumpAMenu(plat::Platform& p, const std::function<bool(QMenu&)>& inside) {
  using Clock = std::chrono::steady_clock;
  const auto rescue = Clock::now() + std::chrono::seconds(10);
  bool done = false;
  while (p.MenuOpen()) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!done && menu != nullptr && menu->isVisible()) done = inside(*menu);
    if (Clock::now() > rescue) {
      while (QWidget* w = QApplication::activePopupWidget()) w->hide();
    }
    p.WaitEvents(20);
  }
}

}  // namespace e2e
