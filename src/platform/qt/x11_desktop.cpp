// What the connection listens to. Only what can move the stage may wake the
// program:
//   the root   its properties (the work areas, the current desktop, the
//              client list, the manager's check window) and its size, and
//              RandR's notifications; a work-area property that is set again
//              to the value last read changes nothing
//   docks      (windows of dock type or with a strut) their structure and
//              properties, and the structure of the root's child that holds
//              them (a reparenting manager's frame)
//   new docks  under a manager that lists its docks (its check window is
//              alive, it publishes _NET_CLIENT_LIST and _NET_WORKAREA, and
//              every dock read is a listed client or its own: openbox,
//              xfwm4), through the client list alone: a reading when a listed
//              client of dock type or with a strut arrives or a dock leaves.
//              A listed client that sets a strut later changes the manager's
//              _NET_WORKAREA. An ordinary window's title, user time, moves,
//              maps and an override-redirect window reach the program not at
//              all.
//              Otherwise (no manager; i3 and herbstluftwm, whose lists leave
//              docks out and which change no root property when one comes)
//              the root's children and the windows in them, their structure
//              and properties: without a manager a window may become a dock
//              after it is mapped, and i3 frames docks in override-redirect
//              windows of its own.
// Measured on Xvfb: tint2 and xfce4-panel set their type and struts before
// they map, and openbox and xfwm4 list them as soon as they manage them.
// A reading skips the manager's own windows inside its frames (decorations,
// a dozen a frame on openbox); its own windows on the root (openbox's dock
// for dock apps) are read.
#include "platform/qt/x11_desktop.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

// After the Qt headers: Xlib's macros (None, Bool, ...) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

#include "platform/qt/qt_connection.h"
#include "platform/qt/x11_reads.h"

namespace plat::x11 {
namespace {

enum AtomIndex {
  kWorkArea,
  kCurrentDesktop,
  kClientList,
  kStrut,
  kStrutPartial,
  kWindowType,
  kWindowTypeDock,
  kSupportingWmCheck,
  kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_WORKAREA",         "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST",         "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL", "_NET_WM_WINDOW_TYPE",  "_NET_WM_WINDOW_TYPE_DOCK", "_NET_SUPPORTING_WM_CHECK"};
// _GTK_WORKAREAS_D<n> for the first desktops.
constexpr int kGtkDesktops = 32;

bool HasDockType(const std::vector<std::uint32_t>& type, std::uint32_t dockAtom) {
  return std::find(type.begin(), type.end(), dockAtom) != type.end();
}

// A dock: of dock type, or with a strut.
bool IsDock(const std::vector<std::uint32_t>& type, const std::vector<std::uint32_t>& partial,
            const std::vector<std::uint32_t>& strut, std::uint32_t dockAtom) {
  return HasDockType(type, dockAtom) || partial.size() >= 12 || strut.size() >= 4;
}

constexpr long kDockMask = StructureNotifyMask | PropertyChangeMask;
constexpr long kFrameMask = StructureNotifyMask;
constexpr long kRootChildMask = StructureNotifyMask | PropertyChangeMask | SubstructureNotifyMask;

RECT RootRect(Display* d) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &w, &h, &border, &depth)) return {0, 0, 0, 0};
  return {0, 0, std::int32_t(w), std::int32_t(h)};
}

std::vector<Monitor> Monitors(Display* d) {
  std::vector<Monitor> out;
  int n = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
  for (int i = 0; monitors != nullptr && i < n; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    out.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  return out;
}

bool HasRandrMonitors(Display* d, int* eventBase) {
  int errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

}  // namespace

std::unique_ptr<DesktopWatch> DesktopWatch::Open() {
  Display* qt = QtDisplay();
  if (qt == nullptr) return nullptr;
  Display* d = XOpenDisplay(DisplayString(qt));
  if (d == nullptr) return nullptr;
  return std::unique_ptr<DesktopWatch>(new DesktopWatch(d));
}

DesktopWatch::DesktopWatch(Display* d) : d_(d) {
  std::vector<std::string> names(kAtomNames.begin(), kAtomNames.end());
  for (int i = 0; i < kGtkDesktops; ++i) names.push_back("_GTK_WORKAREAS_D" + std::to_string(i));
  std::vector<char*> pointers;
  for (auto& n : names) pointers.push_back(n.data());
  std::vector<Atom> atoms(names.size());
  XInternAtoms(d_, pointers.data(), int(pointers.size()), False, atoms.data());
  atoms_.assign(atoms.begin(), atoms.end());
  const Window root = DefaultRootWindow(d_);
  int eventBase = 0;
  randrMonitors_ = HasRandrMonitors(d_, &eventBase);
  if (randrMonitors_) {
    randrEventBase_ = eventBase;
    XRRSelectInput(d_, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  // Until the first reading tells which desktop this is: everything.
  Watch(root, SubstructureNotifyMask | PropertyChangeMask | StructureNotifyMask);
}

DesktopWatch::~DesktopWatch() { XCloseDisplay(d_); }

int DesktopWatch::Fd() const { return ConnectionNumber(d_); }

void DesktopWatch::Watch(unsigned long window, long mask) {
  auto [at, added] = watched_.emplace(window, mask);
  if (!added && at->second == mask) return;
  at->second = mask;
  XSelectInput(d_, window, mask);
}

void DesktopWatch::WatchOnly(const std::map<unsigned long, long>& wanted) {
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.count(it->first) == 0) {
      XSelectInput(d_, it->first, NoEventMask);
      it = watched_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [w, mask] : wanted) Watch(w, mask);
}

bool DesktopWatch::ClientsChanged() {
  xcb_connection_t* c = XGetXCBConnection(d_);
  const auto list = Cardinals(c, xcb_window_t(DefaultRootWindow(d_)), xcb_atom_t(atoms_[kClientList]));
  const std::set<unsigned long> now(list.begin(), list.end());
  bool dockLeft = false;
  for (unsigned long w : clients_) {
    if (now.count(w) == 0 && dockTree_.count(w) != 0) dockLeft = true;
  }
  std::vector<xcb_window_t> arrived;
  for (unsigned long w : now) {
    if (clients_.count(w) == 0 && !IsQtWindow(w)) arrived.push_back(xcb_window_t(w));
  }
  clients_ = now;
  if (dockLeft) return true;
  if (arrived.empty()) return false;
  const auto types = Cardinals(c, arrived, xcb_atom_t(atoms_[kWindowType]));
  const auto partials = Cardinals(c, arrived, xcb_atom_t(atoms_[kStrutPartial]));
  const auto struts = Cardinals(c, arrived, xcb_atom_t(atoms_[kStrut]));
  for (std::size_t i = 0; i < arrived.size(); ++i) {
    if (IsDock(types[i], partials[i], struts[i], std::uint32_t(atoms_[kWindowTypeDock]))) return true;
  }
  return false;
}

bool DesktopWatch::RootValueChanged(unsigned long atom) {
  const auto seen = rootValues_.find(atom);
  if (seen == rootValues_.end()) return false;  // another desktop's: not read
  xcb_connection_t* c = XGetXCBConnection(d_);
  return Cardinals(c, xcb_window_t(DefaultRootWindow(d_)), xcb_atom_t(atom)) != seen->second;
}

bool DesktopWatch::Relevant(const XEvent& e) {
  const Window root = DefaultRootWindow(d_);
  if (randrEventBase_ >= 0 &&
      (e.type == randrEventBase_ + RRScreenChangeNotify || e.type == randrEventBase_ + RRNotify)) {
    XEvent copy = e;
    XRRUpdateConfiguration(&copy);
    return true;
  }
  auto inDockTree = [this](Window w) { return dockTree_.count(w) != 0; };
  switch (e.type) {
    case PropertyNotify: {
      const Atom a = e.xproperty.atom;
      if (e.xproperty.window == root) {
        if (a == atoms_[kSupportingWmCheck]) return true;
        if (a == atoms_[kClientList]) return ClientsChanged();
        return RootValueChanged(a);
      }
      return a == atoms_[kStrut] || a == atoms_[kStrutPartial] || a == atoms_[kWindowType];
    }
    case CreateNotify:
      if (e.xcreatewindow.parent == root && !IsQtWindow(e.xcreatewindow.window))
        Watch(e.xcreatewindow.window, kRootChildMask);
      return false;
    case DestroyNotify:
      watched_.erase(e.xdestroywindow.window);
      return inDockTree(e.xdestroywindow.window) || e.xdestroywindow.window == managerCheck_;
    case MapNotify:
      // A window seen for the first time may be a dock.
      return inDockTree(e.xmap.window) || (!IsQtWindow(e.xmap.window) && !e.xmap.override_redirect);
    case UnmapNotify: return inDockTree(e.xunmap.window);
    case ConfigureNotify: return e.xconfigure.window == root || inDockTree(e.xconfigure.window);
    case ReparentNotify:
      // A window of the root's, watched since it was made, that a manager
      // which lists no docks (i3) frames and maps before this program has
      // heard of it: its own MapNotify came before the watch did. It may be a
      // dock.
      return inDockTree(e.xreparent.window) ||
             (watched_.count(e.xreparent.window) != 0 && !IsQtWindow(e.xreparent.window));
    default: return false;
  }
}

bool DesktopWatch::TakeEvents() {
  bool relevant = false;
  while (XPending(d_) > 0) {
    XEvent e;
    XNextEvent(d_, &e);
    ++eventsTaken_;
    if (Relevant(e)) relevant = true;
  }
  return relevant;
}

void DesktopWatch::Sync() { XSync(d_, False); }

DesktopState DesktopWatch::Read() {
  xcb_connection_t* c = XGetXCBConnection(d_);
  DesktopState s;
  ReadRoot(c, s);
  const Candidates found = GatherCandidates(c);
  const std::vector<std::uint32_t> docks = ReadDocks(c, found, s);
  clients_.clear();
  clients_.insert(found.clients.begin(), found.clients.end());
  WatchOnly(Wanted(found.windows, found.topOf, docks));
  MeasureDocks(c, docks, s);
  return s;
}

void DesktopWatch::ReadRoot(xcb_connection_t* c, DesktopState& s) {
  auto atom = [this](std::size_t i) { return xcb_atom_t(atoms_[i]); };
  const xcb_window_t root = xcb_window_t(DefaultRootWindow(d_));
  const RECT rootRect = RootRect(d_);
  s.rootWidth = rootRect.right;
  s.rootHeight = rootRect.bottom;
  if (randrMonitors_) s.monitors = Monitors(d_);

  const auto current = Cardinals(c, root, atom(kCurrentDesktop));
  const std::size_t desktop = current.empty() ? 0 : current.front();
  const auto workArea = Cardinals(c, root, atom(kWorkArea));
  rootValues_.clear();
  rootValues_[atoms_[kCurrentDesktop]] = current;
  rootValues_[atoms_[kWorkArea]] = workArea;
  if (workArea.size() >= 4 * (desktop + 1)) {
    const std::uint32_t* r = &workArea[4 * desktop];
    s.netWorkArea = RECT{std::int32_t(r[0]), std::int32_t(r[1]), std::int32_t(r[0] + r[2]), std::int32_t(r[1] + r[3])};
  }
  if (desktop < std::size_t(kGtkDesktops)) {
    const auto gtk = Cardinals(c, root, atom(kAtomCount + desktop));
    rootValues_[atoms_[kAtomCount + desktop]] = gtk;
    for (std::size_t i = 0; i + 4 <= gtk.size(); i += 4) {
      s.gtkWorkAreas.push_back(RECT{std::int32_t(gtk[i]), std::int32_t(gtk[i + 1]), std::int32_t(gtk[i] + gtk[i + 2]),
                                    std::int32_t(gtk[i + 1] + gtk[i + 3])});
    }
  }
}

DesktopWatch::Candidates DesktopWatch::GatherCandidates(xcb_connection_t* c) {
  // The root's children, the windows in them (a frame holds its client
  // there), and the manager's clients wherever they are.
  const xcb_window_t root = xcb_window_t(DefaultRootWindow(d_));
  Candidates found;
  std::vector<xcb_window_t> tops;
  for (xcb_window_t w : Children(c, root)) {
    if (!IsQtWindow(w)) tops.push_back(w);
  }
  found.windows.assign(tops.begin(), tops.end());
  // The manager's own windows in its frames are its decorations: dozens
  // on a desktop of many windows, and never docks.
  managerCheck_ = ManagerCheck(c);
  const std::uint32_t idMask = xcb_get_setup(c)->resource_id_mask;
  auto managers = [&](std::uint32_t w) { return managerCheck_ != 0 && (w & ~idMask) == (managerCheck_ & ~idMask); };
  const auto inner = Children(c, tops);
  for (std::size_t i = 0; i < tops.size(); ++i) {
    found.topOf[tops[i]] = tops[i];
    for (xcb_window_t w : inner[i]) {
      if (managers(w)) continue;
      found.windows.push_back(w);
      found.topOf[w] = tops[i];
    }
  }
  found.clients = Cardinals(c, root, xcb_atom_t(atoms_[kClientList]));
  for (std::uint32_t w : found.clients) {
    if (found.topOf.count(w) == 0) found.windows.push_back(w);
  }
  return found;
}

std::vector<std::uint32_t> DesktopWatch::ReadDocks(xcb_connection_t* c, const Candidates& found, DesktopState& s) {
  const auto types = Cardinals(c, found.windows, xcb_atom_t(atoms_[kWindowType]));
  const auto partials = Cardinals(c, found.windows, xcb_atom_t(atoms_[kStrutPartial]));
  const auto struts = Cardinals(c, found.windows, xcb_atom_t(atoms_[kStrut]));
  dockTree_.clear();
  std::vector<std::uint32_t> docks;
  for (std::size_t i = 0; i < found.windows.size(); ++i) {
    if (!IsDock(types[i], partials[i], struts[i], std::uint32_t(atoms_[kWindowTypeDock]))) continue;
    DockWindow dock{};
    dock.dockType = HasDockType(types[i], std::uint32_t(atoms_[kWindowTypeDock]));
    if (partials[i].size() >= 12) dock.strutPartial.assign(partials[i].begin(), partials[i].begin() + 12);
    if (struts[i].size() >= 4) dock.strut.assign(struts[i].begin(), struts[i].begin() + 4);
    s.docks.push_back(dock);
    const std::uint32_t w = found.windows[i];
    docks.push_back(w);
    dockTree_.insert(w);
    if (const auto top = found.topOf.find(w); top != found.topOf.end()) dockTree_.insert(top->second);
  }
  return docks;
}

void DesktopWatch::MeasureDocks(xcb_connection_t* c, const std::vector<std::uint32_t>& docks, DesktopState& s) {
  // Where the docks are and whether they show, in one round trip.
  const xcb_window_t root = xcb_window_t(DefaultRootWindow(d_));
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_geometry_cookie_t> geometries;
  std::vector<xcb_translate_coordinates_cookie_t> origins;
  for (xcb_window_t w : docks) {
    attributes.push_back(xcb_get_window_attributes(c, w));
    geometries.push_back(xcb_get_geometry(c, w));
    origins.push_back(xcb_translate_coordinates(c, w, root, 0, 0));
  }
  for (std::size_t i = 0; i < docks.size(); ++i) {
    const auto a = Take(xcb_get_window_attributes_reply, c, attributes[i]);
    const auto g = Take(xcb_get_geometry_reply, c, geometries[i]);
    const auto o = Take(xcb_translate_coordinates_reply, c, origins[i]);
    if (a != nullptr && g != nullptr && o != nullptr) {
      s.docks[i].viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
      s.docks[i].rect = {o->dst_x, o->dst_y, o->dst_x + g->width, o->dst_y + g->height};
    }
  }
}

}  // namespace plat::x11

namespace plat::x11 {

unsigned long DesktopWatch::ManagerCheck(xcb_connection_t* c) {
  // The manager is there when its check window names itself.
  const xcb_window_t root = xcb_window_t(DefaultRootWindow(d_));
  const auto check = Cardinals(c, root, xcb_atom_t(atoms_[kSupportingWmCheck]));
  if (check.empty() || Cardinals(c, check.front(), xcb_atom_t(atoms_[kSupportingWmCheck])) != check) return 0;
  return check.front();
}

std::map<unsigned long, long> DesktopWatch::Wanted(const std::vector<std::uint32_t>& candidates,
                                                   const std::map<std::uint32_t, std::uint32_t>& topOf,
                                                   const std::vector<std::uint32_t>& docks) {
  xcb_connection_t* c = XGetXCBConnection(d_);
  auto atom = [this](std::size_t i) { return xcb_atom_t(atoms_[i]); };
  const xcb_window_t root = xcb_window_t(DefaultRootWindow(d_));
  bool listsDocks =
      managerCheck_ != 0 && HasProperty(c, root, atom(kClientList)) && HasProperty(c, root, atom(kWorkArea));
  // The manager's own windows (openbox's dock for dock apps) are no clients.
  const std::uint32_t idMask = xcb_get_setup(c)->resource_id_mask;
  for (std::uint32_t w : docks) {
    if (clients_.count(w) == 0 && (w & ~idMask) != (managerCheck_ & ~idMask)) listsDocks = false;
  }

  std::map<unsigned long, long> wanted;
  wanted[root] = PropertyChangeMask | StructureNotifyMask | (listsDocks ? 0 : SubstructureNotifyMask);
  if (managerCheck_ != 0) wanted[managerCheck_] = StructureNotifyMask;
  if (!listsDocks) {
    for (std::uint32_t w : candidates) {
      const auto top = topOf.find(w);
      wanted[w] = top != topOf.end() && top->second == w ? kRootChildMask : kDockMask;
    }
  }
  for (std::uint32_t w : docks) {
    wanted[w] |= kDockMask;
    const auto top = topOf.find(w);
    if (top != topOf.end() && top->second != w) wanted[top->second] |= kFrameMask;
  }
  return wanted;
}

}  // namespace plat::x11
