#include "platform/qt/x11.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QPointer>

// After the Qt headers: Xlib's macros (None, Bool, ...) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/identity.h"
#include "platform/qt/qt_connection.h"
#include "platform/qt/x11_reads.h"

namespace plat::x11 {

namespace {
// Looked up once per application: the lookup is a dynamic_cast, and every
// shape change and flush asks for the connection.
QNativeInterface::QX11Application* QtX11() {
  // Null again once the application is gone, so a later one is looked up.
  static QPointer<QGuiApplication> app;
  static QNativeInterface::QX11Application* x11 = nullptr;
  if (qGuiApp != app) {
    app = qGuiApp;
    // The interface is null when Qt runs on another platform; that answer is kept too, so the
    // lookup is not repeated.
    x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  }
  return x11;
}
}  // namespace

Display* QtDisplay() {
  auto* x11 = QtX11();
  return x11 ? x11->display() : nullptr;
}

xcb_connection_t* QtConnection() {
  auto* x11 = QtX11();
  return x11 ? x11->connection() : nullptr;
}

// The server gives each connection a base and a mask, and every id made on it is the base plus
// bits of the mask. With base 0x4000000 and mask 0x1fffff, window 0x4000007 reduces to the base
// and matches, while 0x4200003 reduces to 0x4200000 and does not. Windows created through
// QtDisplay match as well, since it shares the connection; the owner window in ClaimStage does
// not.
bool IsQtWindow(unsigned long window) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  return (window & ~static_cast<unsigned long>(setup->resource_id_mask)) == setup->resource_id_base;
}

namespace {

// False lets the server create a name it does not know yet, so callers can write or compare the
// atom without a check for None.
Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// _NET_WM_PID: which process a window belongs to.
void SetPid(Display* d, Window w) {
  // Xlib takes format 32 data as an array of long, even where long has 64 bits, so a narrower
  // integer here would be read past its end.
  const long pid = long(getpid());
  XChangeProperty(d, w, Intern(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

// The length is passed explicitly, so NUL bytes inside the value are kept; SetIdentity depends on
// that.
void SetString(Display* d, Window w, Atom property, const std::string& value) {
  XChangeProperty(d, w, property, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                  int(value.size()));
}

xcb_connection_t* Xcb(Display* d) { return XGetXCBConnection(d); }

// A property of 32-bit values of the window, as Xlib's window and atom ids.
std::vector<unsigned long> Longs(Display* d, Window w, Atom property) {
  const auto values = Cardinals(Xcb(d), xcb_window_t(w), xcb_atom_t(property));
  return {values.begin(), values.end()};
}

std::vector<Window> Children(Display* d, Window w) {
  const auto kids = x11::Children(Xcb(d), xcb_window_t(w));
  return {kids.begin(), kids.end()};
}

bool Has(const std::vector<unsigned long>& atoms, Atom a) {
  return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

// Panels and windows kept above stand above every normal window.
bool InAboveLayer(Display* d, Window client) {
  return Has(Longs(d, client, Intern(d, "_NET_WM_WINDOW_TYPE")), Intern(d, "_NET_WM_WINDOW_TYPE_DOCK")) ||
         Has(Longs(d, client, Intern(d, "_NET_WM_STATE")), Intern(d, "_NET_WM_STATE_ABOVE"));
}

// The child of the root that holds a managed window: its frame.
Window FrameOf(Display* d, Window client) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; depth < 8; ++depth) {
    const Window parent = Parent(Xcb(d), xcb_window_t(client));
    if (parent == 0 || parent == root) return client;
    client = parent;
  }
  return client;
}

// openbox keeps every window it manages below its supporting-WM-check
// window, a child of the root.
bool ManagerStacksBelowItsCheckWindow(Display* d, Window frame) {
  const auto check = Longs(d, DefaultRootWindow(d), Intern(d, "_NET_SUPPORTING_WM_CHECK"));
  if (check.empty()) return false;
  const auto stack = Children(d, DefaultRootWindow(d));
  const auto checkAt = std::find(stack.begin(), stack.end(), Window(check.front()));
  const auto frameAt = std::find(stack.begin(), stack.end(), frame);
  return checkAt != stack.end() && frameAt != stack.end() && frameAt < checkAt;
}

}  // namespace

bool HasShapeExtension() {
  // Asked at every shape change: the answer is kept for the display.
  static Display* asked = nullptr;
  static bool has = false;
  Display* d = QtDisplay();
  // Returns before the cache is touched, so a call made before Qt has a display does not fix the
  // answer to false.
  if (d == nullptr) return false;
  if (d != asked) {
    int eventBase = 0, errorBase = 0;
    has = XShapeQueryExtension(d, &eventBase, &errorBase);
    asked = d;
  }
  return has;
}

void SetIdentity(std::uintptr_t window, const std::string& role, const std::string& resourceClass) {
  Display* d = QtDisplay();
  if (d == nullptr) return;
  SetString(d, window, Intern(d, "WM_WINDOW_ROLE"), role);
  // WM_CLASS holds two NUL-terminated strings, the instance and the class; both get the same text
  // here. "abc" becomes eight bytes, three letters and a NUL, twice.
  SetString(d, window, XA_WM_CLASS, resourceClass + '\0' + resourceClass + '\0');
}

void SetSkipTaskbarBeforeMap(std::uintptr_t window) {
  Display* d = QtDisplay();
  if (d == nullptr) return;
  const Atom state = Intern(d, "_NET_WM_STATE");
  std::vector<Atom> atoms = Longs(d, window, state);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom a = Intern(d, name);
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
                  int(atoms.size()));
}

void RequestSkipTaskbar(std::uintptr_t window) {
  Display* d = QtDisplay();
  if (d == nullptr) return;
  // The event goes to the root, where the window manager listens through the redirect mask; the
  // window field names the one to change. One message carries both states.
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

void RaiseLikeANormalWindow(std::uintptr_t window) {
  Display* d = QtDisplay();
  if (d == nullptr) return;
  const Window root = DefaultRootWindow(d);
  // Bottom to top; empty without a window manager.
  const auto clients = Longs(d, root, Intern(d, "_NET_CLIENT_LIST_STACKING"));
  Window topNormal = 0, lowestAbove = 0;
  for (auto it = clients.rbegin(); it != clients.rend() && topNormal == 0; ++it) {
    (InAboveLayer(d, *it) ? lowestAbove : topNormal) = *it;
  }
  if (topNormal == 0 && lowestAbove == 0) {
    XRaiseWindow(d, window);
    return;
  }
  // The place: above the topmost normal window's frame or, where the
  // manager stacks a first normal window anywhere below its panels, at the
  // bottom; then above the program's own windows there, so that the window
  // shown last stands highest among them.
  const auto stack = Children(d, root);
  auto at = stack.begin();
  if (topNormal != 0) {
    at = std::find(stack.begin(), stack.end(), FrameOf(d, topNormal));
    if (at != stack.end()) ++at;
  } else if (!ManagerStacksBelowItsCheckWindow(d, FrameOf(d, lowestAbove))) {
    at = std::find(stack.begin(), stack.end(), FrameOf(d, lowestAbove));
  }
  while (at != stack.end() && IsQtWindow(*at)) ++at;
  if (at == stack.end()) {
    XRaiseWindow(d, window);
    return;
  }
  XWindowChanges changes{};
  changes.sibling = *at;
  changes.stack_mode = Below;
  XConfigureWindow(d, window, CWSibling | CWStackMode, &changes);
}

void SetBoundingShape(std::uintptr_t window, const std::vector<ShapeRect>* rects,
                      const std::vector<ShapeRect>& cleared) {
  // On Qt's XCB connection, not through Xlib: a request of Xlib's between
  // two of Qt's is written to the server at once, a wake-up every time.
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || !HasShapeExtension()) return;
  // A confetti window takes a new shape every step: the request is built in
  // storage kept from the last one, so each list xrects returns is sent
  // before the next is made.
  thread_local std::vector<xcb_rectangle_t> request;
  auto xrects = [](const std::vector<ShapeRect>& from) -> const std::vector<xcb_rectangle_t>& {
    request.clear();
    for (const ShapeRect& r : from) {
      request.push_back({std::int16_t(r.left), std::int16_t(r.top), std::uint16_t(r.right - r.left),
                         std::uint16_t(r.bottom - r.top)});
    }
    return request;
  };
  const auto w = xcb_window_t(window);
  if (!cleared.empty()) {
    // Pixel 0 of a 32-bit visual: no colour, no alpha.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t foreground = 0;
    xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &foreground);
    const auto& clear = xrects(cleared);
    xcb_poly_fill_rectangle(c, w, gc, std::uint32_t(clear.size()), clear.data());
    xcb_free_gc(c, gc);
  }
  if (rects == nullptr) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_NONE);
    return;
  }
  const auto& shape = xrects(*rects);
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                       std::uint32_t(shape.size()), shape.data());
}

// Sets where the window takes the pointer without changing what is drawn. Null restores the
// default region, while an empty list lets every click through to what lies beneath.
void SetInputShape(std::uintptr_t window, const std::vector<ShapeRect>* rects) {
  // On Qt's connection, as the bounding shape is.
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || !HasShapeExtension()) return;
  const auto w = xcb_window_t(window);
  if (rects == nullptr) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, w, 0, 0, XCB_NONE);
    return;
  }
  std::vector<xcb_rectangle_t> shape;
  shape.reserve(rects->size());
  for (const ShapeRect& r : *rects) {
    shape.push_back(
        {std::int16_t(r.left), std::int16_t(r.top), std::uint16_t(r.right - r.left), std::uint16_t(r.bottom - r.top)});
  }
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                       std::uint32_t(shape.size()), shape.data());
}

void FillRectangles(std::uintptr_t window, const std::vector<ShapeRect>& rects, std::uint32_t pixel) {
  xcb_connection_t* c = QtConnection();
  // An empty list returns early, which saves creating and freeing a graphics context for nothing.
  if (c == nullptr || rects.empty()) return;
  std::vector<xcb_rectangle_t> fill;
  fill.reserve(rects.size());
  for (const ShapeRect& r : rects) {
    fill.push_back(
        {std::int16_t(r.left), std::int16_t(r.top), std::uint16_t(r.right - r.left), std::uint16_t(r.bottom - r.top)});
  }
  const auto w = xcb_window_t(window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &pixel);
  xcb_poly_fill_rectangle(c, w, gc, std::uint32_t(fill.size()), fill.data());
  xcb_free_gc(c, gc);
}

void SetServerFill(std::uintptr_t window, std::optional<std::uint32_t> pixel) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr) return;
  const auto w = xcb_window_t(window);
  // The rest of the mask is Qt's: read, not assumed.
  const auto attributes = Take(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
  if (attributes == nullptr) return;
  const std::uint32_t mask = attributes->your_event_mask;
  if (pixel) {
    const std::uint32_t values[] = {*pixel, mask & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE)};
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  } else {
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, mask | XCB_EVENT_MASK_EXPOSURE};
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
  }
}

void SetEmptyInputShape(std::uintptr_t window) {
  Display* d = QtDisplay();
  if (d == nullptr || !HasShapeExtension()) return;
  // Zero rectangles make an empty input region, the same result as SetInputShape with an empty
  // list.
  XShapeCombineRectangles(d, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

void SetInputFocus(std::uintptr_t window) {
  // The window must be viewable when the request arrives, or the server answers with a BadMatch
  // error.
  Display* d = QtDisplay();
  if (d == nullptr) return;
  // The focus falls back to the root when the window is hidden.
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
}

std::string StageSelection(int screen) {
  std::string name = "_";
  for (const char c : std::string(kProgramName)) name += char(std::toupper(static_cast<unsigned char>(c)));
  return name + "_STAGE_S" + std::to_string(screen);
}

StageClaim ClaimStage(std::string& displayName) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    displayName = XDisplayName(nullptr);
    return StageClaim::NoDisplay;
  }
  displayName = DisplayString(d);
  const std::string name = StageSelection(DefaultScreen(d));
  const Atom selection = Intern(d, name.c_str());
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window owner = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWOverrideRedirect, &attributes);
  SetPid(d, owner);
  // Look and take under a server grab, so that two starts at the same
  // moment cannot both find the selection free.
  XGrabServer(d);
  if (XGetSelectionOwner(d, selection) == 0) XSetSelectionOwner(d, selection, owner, CurrentTime);
  const bool mine = XGetSelectionOwner(d, selection) == owner;
  XUngrabServer(d);
  XSync(d, False);
  if (!mine) {
    XCloseDisplay(d);
    return StageClaim::Taken;
  }
  return StageClaim::Mine;  // d stays open for the rest of the run
}

void Flush() {
  // Qt queues its requests on the XCB connection under Xlib's, so both
  // buffers are pushed. No round trip: waiting for the server's reply would
  // wake the program once more for every pause and pump.
  if (Display* d = QtDisplay()) XFlush(d);
  if (xcb_connection_t* c = QtConnection()) xcb_flush(c);
}

bool IsXWayland() {
  Display* d = QtDisplay();
  if (d == nullptr) return false;
  int opcode = 0, eventBase = 0, errorBase = 0;
  // The extension settles it at once. Servers without it are recognised by RandR output names that
  // begin with XWAYLAND, such as XWAYLAND0.
  if (XQueryExtension(d, "XWAYLAND", &opcode, &eventBase, &errorBase)) return true;
  if (!XRRQueryExtension(d, &eventBase, &errorBase)) return false;
  // The Current variant returns what the server already knows and does not make it probe the
  // outputs again.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (resources == nullptr) return false;
  bool named = false;
  for (int i = 0; i < resources->noutput && !named; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(d, resources, resources->outputs[i])) {
      named = std::string(output->name, std::size_t(std::max(output->nameLen, 0))).rfind("XWAYLAND", 0) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return named;
}

// Puts a fully transparent window over the area, directly beneath the lowest visible stage window,
// so that it receives the pointer where the stage does not. Without a display or a 32-bit visual
// the catcher comes back empty, which the move and destroy functions accept. The caller owns the
// result.
PointerCatcher CreatePointerCatcher(PixelRect area, const std::vector<std::uintptr_t>& stage) {
  PointerCatcher catcher;
  Display* d = QtDisplay();
  XVisualInfo visual{};
  if (d == nullptr || !XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &visual)) return catcher;
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0;  // alpha 0: nothing of it ever shows
  // A window whose depth differs from its parent's needs its own border pixel and colormap, or its
  // creation fails with BadMatch.
  attributes.border_pixel = 0;
  attributes.colormap = XCreateColormap(d, root, visual.visual, AllocNone);
  attributes.cursor = XCreateFontCursor(d, XC_left_ptr);
  catcher.colormap = attributes.colormap;
  // The server rejects a zero width or height, so an empty area becomes one pixel.
  catcher.window = XCreateWindow(d, root, area.x, area.y, unsigned(std::max(area.width, 1)),
                                 unsigned(std::max(area.height, 1)), 0, 32, InputOutput, visual.visual,
                                 CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap | CWCursor, &attributes);
  // The server keeps the cursor alive while the window uses it, so the id can be given up now.
  XFreeCursor(d, attributes.cursor);
  SetIdentity(catcher.window, std::string(kProgramName) + "-pointer", kProgramName);
  SetPid(d, catcher.window);
  XWMHints hints{};
  hints.flags = InputHint;
  // Tells the window manager that this window does not want the keyboard focus.
  hints.input = False;
  XSetWMHints(d, catcher.window, &hints);

  const auto children = Children(d, root);
  // Children are listed bottom to top, so the first match is the lowest. Hidden stage windows are
  // passed over, and only direct children of the root can match.
  const auto lowest = std::find_if(children.begin(), children.end(), [&](Window w) {
    if (std::find(stage.begin(), stage.end(), std::uintptr_t(w)) == stage.end()) return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  });
  if (lowest == children.end()) {
    XMapRaised(d, catcher.window);
    return catcher;
  }
  XWindowChanges changes{};
  changes.sibling = *lowest;
  changes.stack_mode = Below;
  // Stacked before it is mapped, so it does not appear above the stage even for a moment.
  XConfigureWindow(d, catcher.window, CWSibling | CWStackMode, &changes);
  XMapWindow(d, catcher.window);
  return catcher;
}

void MovePointerCatcher(const PointerCatcher& catcher, PixelRect area) {
  Display* d = QtDisplay();
  if (d == nullptr || catcher.window == 0) return;
  XMoveResizeWindow(d, catcher.window, area.x, area.y, unsigned(std::max(area.width, 1)),
                    unsigned(std::max(area.height, 1)));
}

void DestroyPointerCatcher(PointerCatcher& catcher) {
  Display* d = QtDisplay();
  if (d != nullptr && catcher.window != 0) XDestroyWindow(d, catcher.window);
  if (d != nullptr && catcher.colormap != 0) XFreeColormap(d, catcher.colormap);
  // The ids are cleared even without a display, so a second call does nothing.
  catcher = {};
}

}  // namespace plat::x11
