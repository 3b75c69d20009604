#include "platform/qt/x11_desktop.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QGuiApplication>

// After the Qt headers: Xlib's macros (None, Bool, ...) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>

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
  kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_WORKAREA",         "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST",        "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL", "_NET_WM_WINDOW_TYPE",  "_NET_WM_WINDOW_TYPE_DOCK"};
// _GTK_WORKAREAS_D<n> for the first desktops.
constexpr int kGtkDesktops = 32;

// One property of many windows in one round trip: the requests go out
// together and the replies are collected after.
std::vector<std::vector<std::uint32_t>> Cardinals(xcb_connection_t* c, const std::vector<xcb_window_t>& windows,
                                                  xcb_atom_t property) {
  std::vector<xcb_get_property_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t w : windows)
    cookies.push_back(xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
  std::vector<std::vector<std::uint32_t>> out(windows.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookies[i], &error);
    if (reply != nullptr && reply->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      out[i].assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    free(error);
  }
  return out;
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  return Cardinals(c, std::vector<xcb_window_t>{w}, property).front();
}

// The children of many windows in one round trip.
std::vector<std::vector<xcb_window_t>> Children(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_query_tree_cookie_t> cookies;
  for (xcb_window_t w : windows) cookies.push_back(xcb_query_tree(c, w));
  std::vector<std::vector<xcb_window_t>> out(windows.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, cookies[i], &error);
    if (reply != nullptr) {
      const xcb_window_t* kids = xcb_query_tree_children(reply);
      out[i].assign(kids, kids + xcb_query_tree_children_length(reply));
    }
    free(reply);
    free(error);
  }
  return out;
}

// A window of Qt's connection: the program's own, never a dock.
bool OursInQt(unsigned long w) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  const xcb_setup_t* setup = xcb_get_setup(x11->connection());
  return (w & ~static_cast<unsigned long>(setup->resource_id_mask)) == setup->resource_id_base;
}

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
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) return nullptr;
  Display* d = XOpenDisplay(DisplayString(x11->display()));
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
  XSelectInput(d_, root, SubstructureNotifyMask | PropertyChangeMask | StructureNotifyMask);
}

DesktopWatch::~DesktopWatch() { XCloseDisplay(d_); }

int DesktopWatch::Fd() const { return ConnectionNumber(d_); }

void DesktopWatch::Watch(unsigned long window, bool topLevel) {
  if (!watched_.insert(window).second) return;
  XSelectInput(d_, window, StructureNotifyMask | PropertyChangeMask | (topLevel ? SubstructureNotifyMask : 0));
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
        return a == atoms_[kWorkArea] || a == atoms_[kCurrentDesktop] || a == atoms_[kClientList] ||
               std::find(atoms_.begin() + kAtomCount, atoms_.end(), a) != atoms_.end();
      }
      return a == atoms_[kStrut] || a == atoms_[kStrutPartial] || a == atoms_[kWindowType];
    }
    case CreateNotify:
      if (e.xcreatewindow.parent == root && !OursInQt(e.xcreatewindow.window)) Watch(e.xcreatewindow.window, true);
      return false;
    case DestroyNotify: watched_.erase(e.xdestroywindow.window); return inDockTree(e.xdestroywindow.window);
    case MapNotify:
      // A window seen for the first time may be a dock.
      return inDockTree(e.xmap.window) || (!OursInQt(e.xmap.window) && !e.xmap.override_redirect);
    case UnmapNotify: return inDockTree(e.xunmap.window);
    case ConfigureNotify: return e.xconfigure.window == root || inDockTree(e.xconfigure.window);
    case ReparentNotify: return inDockTree(e.xreparent.window);
    default: return false;
  }
}

bool DesktopWatch::TakeEvents() {
  bool relevant = false;
  while (XPending(d_) > 0) {
    XEvent e;
    XNextEvent(d_, &e);
    if (Relevant(e)) relevant = true;
  }
  return relevant;
}

DesktopState DesktopWatch::Read() {
  auto atom = [this](std::size_t i) { return xcb_atom_t(atoms_[i]); };
  xcb_connection_t* c = XGetXCBConnection(d_);
  const Window root = DefaultRootWindow(d_);
  DesktopState s;
  const RECT rootRect = RootRect(d_);
  s.rootWidth = rootRect.right;
  s.rootHeight = rootRect.bottom;
  if (randrMonitors_) s.monitors = Monitors(d_);

  const auto current = Cardinals(c, xcb_window_t(root), atom(kCurrentDesktop));
  const std::size_t desktop = current.empty() ? 0 : current.front();
  const auto workArea = Cardinals(c, xcb_window_t(root), atom(kWorkArea));
  if (workArea.size() >= 4 * (desktop + 1)) {
    const std::uint32_t* r = &workArea[4 * desktop];
    s.netWorkArea = RECT{std::int32_t(r[0]), std::int32_t(r[1]), std::int32_t(r[0] + r[2]), std::int32_t(r[1] + r[3])};
  }
  if (desktop < std::size_t(kGtkDesktops)) {
    const auto gtk = Cardinals(c, xcb_window_t(root), atom(kAtomCount + desktop));
    for (std::size_t i = 0; i + 4 <= gtk.size(); i += 4) {
      s.gtkWorkAreas.push_back(RECT{std::int32_t(gtk[i]), std::int32_t(gtk[i + 1]), std::int32_t(gtk[i] + gtk[i + 2]),
                                    std::int32_t(gtk[i + 1] + gtk[i + 3])});
    }
  }

  // The candidates: the root's children, the windows in them (a frame holds
  // its client there), and the manager's clients wherever they are.
  std::vector<xcb_window_t> tops;
  const auto rootChildren = Children(c, {xcb_window_t(root)});
  for (xcb_window_t w : rootChildren.front()) {
    if (!OursInQt(w)) tops.push_back(w);
  }
  std::vector<xcb_window_t> candidates = tops;
  std::map<xcb_window_t, xcb_window_t> topOf;
  const auto inner = Children(c, tops);
  for (std::size_t i = 0; i < tops.size(); ++i) {
    Watch(tops[i], true);
    topOf[tops[i]] = tops[i];
    for (xcb_window_t w : inner[i]) {
      candidates.push_back(w);
      topOf[w] = tops[i];
    }
  }
  const auto clients = Cardinals(c, xcb_window_t(root), atom(kClientList));
  for (std::uint32_t w : clients) {
    if (topOf.count(w) == 0) candidates.push_back(w);
  }
  const auto types = Cardinals(c, candidates, atom(kWindowType));
  const auto partials = Cardinals(c, candidates, atom(kStrutPartial));
  const auto struts = Cardinals(c, candidates, atom(kStrut));

  dockTree_.clear();
  std::vector<xcb_window_t> docks;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Watch(candidates[i], topOf.count(candidates[i]) != 0 && topOf[candidates[i]] == candidates[i]);
    const bool dockType =
        std::find(types[i].begin(), types[i].end(), std::uint32_t(atoms_[kWindowTypeDock])) != types[i].end();
    if (!dockType && partials[i].size() < 12 && struts[i].size() < 4) continue;
    DockWindow dock{};
    dock.dockType = dockType;
    if (partials[i].size() >= 12) dock.strutPartial.assign(partials[i].begin(), partials[i].begin() + 12);
    if (struts[i].size() >= 4) dock.strut.assign(struts[i].begin(), struts[i].begin() + 4);
    s.docks.push_back(dock);
    docks.push_back(candidates[i]);
    dockTree_.insert(candidates[i]);
    if (topOf.count(candidates[i]) != 0) dockTree_.insert(topOf[candidates[i]]);
  }

  // Where the docks are and whether they show, again in one round trip.
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_geometry_cookie_t> geometries;
  std::vector<xcb_translate_coordinates_cookie_t> origins;
  for (xcb_window_t w : docks) {
    attributes.push_back(xcb_get_window_attributes(c, w));
    geometries.push_back(xcb_get_geometry(c, w));
    origins.push_back(xcb_translate_coordinates(c, w, xcb_window_t(root), 0, 0));
  }
  for (std::size_t i = 0; i < docks.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    auto* a = xcb_get_window_attributes_reply(c, attributes[i], &error);
    free(error);
    error = nullptr;
    auto* g = xcb_get_geometry_reply(c, geometries[i], &error);
    free(error);
    error = nullptr;
    auto* o = xcb_translate_coordinates_reply(c, origins[i], &error);
    free(error);
    if (a != nullptr && g != nullptr && o != nullptr) {
      s.docks[i].viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
      s.docks[i].rect = {o->dst_x, o->dst_y, o->dst_x + g->width, o->dst_y + g->height};
    }
    free(a);
    free(g);
    free(o);
  }
  return s;
}

}  // namespace plat::x11
