// Desktop::CursorName and CursorPicture, apart from desktop.cpp: only
// e2e_tests links XFixes.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "desktop.h"

namespace e2e {

// Returns an empty string both when the server hands over no cursor image and when the image has
// no name.
std::string Desktop::CursorName() const {
  std::string name;
  if (XFixesCursorImage* cursor = XFixesGetCursorImage(dpy_)) {
    // Copied into the string before XFree releases the image that holds the name.
    if (cursor->name != nullptr) name = cursor->name;
    XFree(cursor);
  }
  return name;
}

std::vector<std::uint32_t> Desktop::CursorPicture() const {
  std::vector<std::uint32_t> picture;
  if (XFixesCursorImage* cursor = XFixesGetCursorImage(dpy_)) {
    // Four header values come first, so the pixel at row y, column x sits at index 4 + y * width +
    // x.
    picture = {cursor->width, cursor->height, cursor->xhot, cursor->yhot};
    for (int i = 0; i < int(cursor->width) * int(cursor->height); ++i)
      picture.push_back(std::uint32_t(cursor->pixels[i]));
    XFree(cursor);
  }
  return picture;
}

}  // namespace e2e
