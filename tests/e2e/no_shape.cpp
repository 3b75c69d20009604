// Preloaded into the program, this makes it see an X server without the
// Shape extension, which Debian 12's X servers cannot turn off ("Extension
// SHAPE can not be disabled").
#include <X11/Xlib.h>

extern "C" Bool XShapeQueryExtension(Display*, int*, int*) { return False; }
