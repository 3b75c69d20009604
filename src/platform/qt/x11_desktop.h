// The desktop as the work area needs it, read from the X server on a
// connection of its own: the RandR monitors, the root's work-area
// properties, and every window with a strut or of dock type (the children of
// the root, the windows in their frames, and the manager's client list).
//
// The same connection watches them: the root's children and properties,
// RandR's notifications, and the structure and properties of every window
// it has seen, so that the work area follows docks mapped, unmapped, moved
// or changing their struts, and monitors added, removed, resized or made
// primary, without polling.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/qt/work_area.h"

struct _XDisplay;
union _XEvent;

namespace plat::x11 {

class DesktopWatch {
 public:
  // On Qt's display; nothing when it cannot be opened.
  static std::unique_ptr<DesktopWatch> Open();
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

  // The connection's file descriptor, readable when events arrive.
  int Fd() const;
  // Handles every queued event; true when one of them may change the work
  // area. Reads of Read() can queue events too: call it again after them.
  bool TakeEvents();
  // Reads the desktop afresh and watches every window it meets.
  DesktopState Read();

 private:
  explicit DesktopWatch(_XDisplay* d);
  bool Relevant(const ::_XEvent& e);
  void Watch(unsigned long window, bool topLevel);

  _XDisplay* d_;
  std::vector<unsigned long> atoms_;
  int randrEventBase_ = -1;
  bool randrMonitors_ = false;
  // Windows that hold a dock, and their ancestors below the root.
  std::set<unsigned long> dockTree_;
  std::set<unsigned long> watched_;
};

}  // namespace plat::x11
