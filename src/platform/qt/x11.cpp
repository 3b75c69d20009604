#include "platform/qt/x11.h"

#include <algorithm>
#include <vector>

#include <QGuiApplication>

// After the Qt headers: Xlib's macros (None, Bool, ...) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

namespace plat::x11 {
namespace {

// Qt's own connection, so that our requests are ordered with Qt's.
Display* Dpy() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

void SetString(Display* d, Window w, Atom property, const std::string& value) {
  XChangeProperty(d, w, property, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
}

}  // namespace

bool CanOpenDisplay() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

bool HasShapeExtension() {
  Display* d = Dpy();
  int eventBase = 0, errorBase = 0;
  return d != nullptr && XShapeQueryExtension(d, &eventBase, &errorBase);
}

void SetIdentity(std::uintptr_t window, const std::string& role, const std::string& resourceClass) {
  Display* d = Dpy();
  if (d == nullptr) return;
  SetString(d, window, Intern(d, "WM_WINDOW_ROLE"), role);
  SetString(d, window, XA_WM_CLASS, resourceClass + '\0' + resourceClass + '\0');
}

void SetSkipTaskbarBeforeMap(std::uintptr_t window) {
  Display* d = Dpy();
  if (d == nullptr) return;
  const Atom state = Intern(d, "_NET_WM_STATE");
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      const auto* existing = reinterpret_cast<const Atom*>(data);
      atoms.assign(existing, existing + count);
    }
    XFree(data);
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom a = Intern(d, name);
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
                  int(atoms.size()));
}

void RequestSkipTaskbar(std::uintptr_t window) {
  Display* d = Dpy();
  if (d == nullptr) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = Intern(d, "_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
  e.xclient.data.l[1] = long(Intern(d, "_NET_WM_STATE_SKIP_TASKBAR"));
  e.xclient.data.l[2] = long(Intern(d, "_NET_WM_STATE_SKIP_PAGER"));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void Flush() {
  // Qt queues its requests on the XCB connection under Xlib's, so both
  // buffers are pushed. No round trip: waiting for the server's reply would
  // wake the program once more for every pause and pump.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr) return;
  if (Display* d = x11->display()) XFlush(d);
  if (xcb_connection_t* c = x11->connection()) xcb_flush(c);
}

}  // namespace plat::x11
