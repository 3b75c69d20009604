// Qt's own connection to the X server, through Xlib and through XCB, so that
// the platform's requests are ordered with Qt's; null where there is no
// QGuiApplication on the xcb platform.
#pragma once

typedef struct _XDisplay Display;
struct xcb_connection_t;

namespace plat::x11 {

Display* QtDisplay();
xcb_connection_t* QtConnection();
// A window made on Qt's connection: the program's own, never a dock. Its id
// carries the connection's resource base.
bool IsQtWindow(unsigned long window);

}  // namespace plat::x11
