// Desktop::CursorName, apart from desktop.cpp: only e2e_tests links XFixes.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "desktop.h"

namespace e2e {

std::string Desktop::CursorName() const {
  std::string name;
  if (XFixesCursorImage* cursor = XFixesGetCursorImage(dpy_)) {
    if (cursor->name != nullptr) name = cursor->name;
    XFree(cursor);
  }
  return name;
}

}  // namespace e2e
