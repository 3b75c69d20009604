// What Qt does not do for us on X11: the EWMH states of a stage window, its
// role and class, its bounding shape, an empty input shape, the focus of an
// override-redirect window, the one stage per display, a flush that pushes
// every pending request to the server, the checks for a display, for the
// Shape extension and for XWayland, and the pointer catcher of an XWayland
// session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::x11 {

// The server has the Shape extension (window regions need it).
bool HasShapeExtension();
// WM_WINDOW_ROLE and WM_CLASS (instance and class both resourceClass).
void SetIdentity(std::uintptr_t window, const std::string& role, const std::string& resourceClass);
// No taskbar and no pager entry: written into _NET_WM_STATE before the
// window is mapped, and asked of the window manager again once it is.
void SetSkipTaskbarBeforeMap(std::uintptr_t window);
void RequestSkipTaskbar(std::uintptr_t window);
// Stacks an override-redirect window where a window manager puts a normal
// window it raises: above the topmost managed normal window and the
// program's own windows there, below panels and windows kept above (at the
// bottom under openbox when it manages no normal window yet); at the top
// without a window manager. Windows the manager raises later go above it.
void RaiseLikeANormalWindow(std::uintptr_t window);
// The window's bounding shape in device pixels, edges exclusive; null for no
// shape (the whole window), an empty list for an empty one. The cleared
// rectangles, which must lie inside the shape so far, are first made fully
// transparent (the window has a 32-bit visual).
struct ShapeRect {
  int left, top, right, bottom;
};
void SetBoundingShape(std::uintptr_t window, const std::vector<ShapeRect>* rects,
                      const std::vector<ShapeRect>& cleared = {});
// Fills the rectangles (device pixels) of the window with the pixel.
void FillRectangles(std::uintptr_t window, const std::vector<ShapeRect>& rects, std::uint32_t pixel);
// With a pixel (0xAARRGGBB of the 32-bit visual), the server fills every
// part of the window that becomes visible with it and sends no Expose;
// without one, the window has no background again and is told of exposures,
// as Qt made it.
void SetServerFill(std::uintptr_t window, std::optional<std::uint32_t> pixel);
// The input shape in device pixels, as the bounding shape; null for the
// default, which follows the bounding shape.
void SetInputShape(std::uintptr_t window, const std::vector<ShapeRect>* rects);
// Clicks anywhere on the window go to what lies beneath it. The input shape
// is independent of the bounding shape, so later shape changes keep it.
void SetEmptyInputShape(std::uintptr_t window);
// Gives a viewable window the keyboard focus directly, as no window manager
// does for an override-redirect window.
void SetInputFocus(std::uintptr_t window);
// The selection that marks a screen's stage: _<PROGRAM>_STAGE_S<screen>, the
// program's name in capitals (_DOSUKOI_STAGE_S0).
std::string StageSelection(int screen);
// Makes this process the stage of its display and screen by owning the
// StageSelection on a connection of its own, kept open
// until the program ends, when the server releases the selection. Callable
// before QApplication. displayName receives the display's name, or the one
// that could not be opened (empty when DISPLAY is not set).
enum class StageClaim { Mine, Taken, NoDisplay };
StageClaim ClaimStage(std::string& displayName);
// Sends every request made so far to the server, without waiting for it.
void Flush();

// The server is XWayland: it has the XWAYLAND extension (Xwayland 23.1 and
// later) or names its RandR outputs XWAYLAND0, XWAYLAND1, ... (every
// Xwayland; Xvfb calls its output "screen", Xorg after the connectors).
bool IsXWayland();

// A rectangle in X pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A Wayland compositor shows an X client the pointer only while it is over
// an X surface. The catcher is such a surface over the whole monitor: an
// override-redirect, never focused, fully transparent 32-bit window that
// takes the pointer (an InputOnly window has no surface, so the compositor
// never gives it the pointer). It selects no events: clicks on it go
// nowhere. Its cursor is the ordinary arrow.
struct PointerCatcher {
  std::uintptr_t window = 0;
  std::uintptr_t colormap = 0;
};
// Mapped, directly below the lowest viewable window of stage (at the top
// when none is viewable); window 0 when the server has no 32-bit visual.
PointerCatcher CreatePointerCatcher(PixelRect area, const std::vector<std::uintptr_t>& stage);
void MovePointerCatcher(const PointerCatcher& catcher, PixelRect area);
void DestroyPointerCatcher(PointerCatcher& catcher);

}  // namespace plat::x11
