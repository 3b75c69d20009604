// One press of a button is one click, whatever devices deliver it.
//
// An XInput 2 event names two devices: the one it is delivered for (a master
// pointer, or a slave device itself) and its source, the slave device that
// made it. Qt selects pointer events for the master pointers, and takes the
// slaves' own events too: for the wheel and for tablets, and for every slave
// it found floating when it started. Xwayland 24 keeps its pointer devices
// (xwayland-pointer, -relative-pointer, -pointer-gestures) as floating slaves
// once the compositor's pointer has gone, and still routes their presses
// through the master when the pointer comes back (a remote-desktop session
// or a software KVM that connects again). A program started in between, as
// on mutter 48 with its RemoteDesktop API, got every press twice with the
// same server time, once for the master and once for the slave, and Qt made
// each of them a click: two menus for one right-click, a pick that had to be
// made twice.
//
// The rule: a button's press and release reach Qt as a master pointer
// delivers them. One delivered for the device that made it (its device is
// its source) is taken off the queue before Qt sees it. Such a device is a
// floating slave, which by X's rules drives no pointer, or a slave whose
// presses its master delivers anyway. Motion, the wheel's valuators, touch
// and keys are left as they are.
#pragma once

#include <memory>

namespace plat::x11 {

class PressFilter {
 public:
  // Nothing without an X display or without XInput.
  static std::unique_ptr<PressFilter> Open();
  virtual ~PressFilter() = default;
  // Presses and releases taken off the queue so far (for tests).
  virtual long Dropped() const = 0;
};

}  // namespace plat::x11
