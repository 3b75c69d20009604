/*
 * Asks the X server for a window's icon property, checks the reply and copies its first image into
 * an Icon, which stays empty when the request or the check fails.
 */
#include "net_wm_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

Icon NetWmIcon(const Desktop& desk, WindowId w) {
  Display* dpy = desk.display();
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Icon icon;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL, &type,
                         &format, &n, &after, &data) == Success &&
      data != nullptr) {
    // Format 32 comes as longs, one value each: width, height, pixels.
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    // n is unsigned, so n >= 2 must come first, or n - 2 would wrap.
    if (format == 32 && n >= 2 && n - 2 >= v[0] * v[1]) {
      icon.width = int(v[0]);
      icon.height = int(v[1]);
      for (unsigned long i = 0; i < v[0] * v[1]; ++i) icon.argb.push_back(std::uint32_t(v[2 + i]));
    }
    XFree(data);
  }
  return icon;
}

}  // namespace e2e
