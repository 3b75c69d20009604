// A popup menu seen from inside its own loop. The Qt platform opens the menu
// that PopupMenu asks for at the next pump, which then runs the menu's loop
// until it closes; only a timer of that loop sees the menu open.
#pragma once

#include <functional>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "platform/platform.h"

namespace e2e {

// Runs `inside` every 20 ms from the loop of the menu that one pump opens,
// until it returns true; a menu left open is dismissed after 10 s so that a
// failing test ends.
inline void PumpAMenu(plat::Platform& p, const std::function<bool(QMenu&)>& inside) {
  bool done = false;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!done && menu != nullptr && menu->isVisible()) done = inside(*menu);
  });
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [] {
    while (QWidget* w = QApplication::activePopupWidget()) w->hide();
  });
  probe.start();
  rescue.start(10000);
  p.DoEvents();
}

}  // namespace e2e
