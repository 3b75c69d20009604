// What Qt does not do for us on X11: the EWMH states of a stage window, its
// role and class, a round trip that pushes every pending request to the
// server, and the checks for a display and for the Shape extension.
#pragma once

#include <cstdint>
#include <string>

namespace plat::x11 {

// Whether an X display can be opened at all; callable before QApplication.
bool CanOpenDisplay();
// The server has the Shape extension (window regions need it).
bool HasShapeExtension();
// WM_WINDOW_ROLE and WM_CLASS (instance and class both resourceClass).
void SetIdentity(std::uintptr_t window, const std::string& role, const std::string& resourceClass);
// No taskbar and no pager entry: written into _NET_WM_STATE before the
// window is mapped, and asked of the window manager again once it is.
void SetSkipTaskbarBeforeMap(std::uintptr_t window);
void RequestSkipTaskbar(std::uintptr_t window);
// Sends every request made so far to the server, without waiting for it.
void Flush();

}  // namespace plat::x11
