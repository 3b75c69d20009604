// The desktop as the work area needs it, read from the X server on a
// connection of its own: the RandR monitors, the root's work-area
// properties, and every window with a strut or of dock type (the children of
// the root, the windows in their frames, and the manager's client list).
//
// The same connection watches what can change them (x11_desktop.cpp says
// which events it takes), so that the work area follows docks mapped,
// unmapped, moved or changing their struts, and monitors added, removed,
// resized or made primary, without polling; an ordinary window's changes do
// not wake it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/qt/work_area.h"

struct _XDisplay;
union _XEvent;
struct xcb_connection_t;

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
  // Reads the desktop afresh and watches what can change it.
  DesktopState Read();
  // A round trip: every event the server sent before is queued (for tests).
  void Sync();
  // The events handled so far (for tests).
  long EventsTaken() const { return eventsTaken_; }

 private:
  explicit DesktopWatch(_XDisplay* d);
  bool Relevant(const ::_XEvent& e);
  void Watch(unsigned long window, long mask);
  // Selects wanted on its windows and nothing on the others watched.
  void WatchOnly(const std::map<unsigned long, long>& wanted);
  // What to select on which window after a reading.
  std::map<unsigned long, long> Wanted(const std::vector<std::uint32_t>& candidates,
                                       const std::map<std::uint32_t, std::uint32_t>& topOf,
                                       const std::vector<std::uint32_t>& docks);
  // A reading, in its steps: the root's size, monitors and work-area
  // properties; the windows that may be docks; which of them are, and
  // their struts; where the docks stand and whether they show.
  struct Candidates {
    std::vector<std::uint32_t> windows;
    std::map<std::uint32_t, std::uint32_t> topOf;  // window -> the root's child that holds it
    std::vector<std::uint32_t> clients;            // _NET_CLIENT_LIST
  };
  void ReadRoot(xcb_connection_t* c, DesktopState& s);
  Candidates GatherCandidates(xcb_connection_t* c);
  std::vector<std::uint32_t> ReadDocks(xcb_connection_t* c, const Candidates& found, DesktopState& s);
  void MeasureDocks(xcb_connection_t* c, const std::vector<std::uint32_t>& docks, DesktopState& s);
  // The live check window of an EWMH manager, 0 when there is none.
  unsigned long ManagerCheck(xcb_connection_t* c);
  // The client list changed: true when a dock came or went.
  bool ClientsChanged();
  // A root property the last reading used now holds another value.
  bool RootValueChanged(unsigned long atom);

  _XDisplay* d_;
  std::vector<unsigned long> atoms_;
  int randrEventBase_ = -1;
  bool randrMonitors_ = false;
  // Windows that hold a dock, and their ancestors below the root.
  std::set<unsigned long> dockTree_;
  std::map<unsigned long, long> watched_;                           // window, event mask
  std::set<unsigned long> clients_;                                 // _NET_CLIENT_LIST as last seen
  std::map<unsigned long, std::vector<std::uint32_t>> rootValues_;  // root properties the reading used
  unsigned long managerCheck_ = 0;                                  // the manager's live check window
  long eventsTaken_ = 0;
};

}  // namespace plat::x11
