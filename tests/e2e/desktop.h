// A small Xlib helper for end-to-end tests: it starts the program, finds its
// windows by WM_WINDOW_ROLE (the form's name), reads back what the X server
// knows about them (geometry, map state, shapes, _NET_WM_STATE, pixels) and
// moves the pointer through XTEST, clicks and types through xdotool.
//
// Tests run under tests/e2e/with_desktop.sh, which provides DISPLAY.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace e2e {

using namespace std::chrono_literals;

// An X window id (Xlib's Window); Xlib's header stays out of the tests,
// whose macros (None, Bool, Status) clash with GoogleTest.
using WindowId = unsigned long;

enum class ShapeKind { Bounding, Input };

// A rectangle in pixels; for windows, x and y are relative to the root.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool Contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

// What with_desktop.sh says of the desktop: its window manager (openbox,
// i3, none or weston) and whether it has an input device (weston's headless
// backend has none, and its XWayland crashes on synthetic input).
std::string WindowManager();
bool HasInputDevice();

// Polls cond every 20 ms until it holds or the timeout passes; returns its
// last value.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout);

// Clicks (or presses a key) until the program has taken it and done what
// it asked. A click that comes while the program still pumps messages at
// the end of a step, before it writes its new state, is handled in the old
// state and lost, and a menu takes keys only once it holds the keyboard;
// neither shows on the screen beforehand. So the input is made again unless
// `taken` (its first sign) and then `done` each come within 3 s; the steps
// driven this way ignore an input that comes once they run, or run once
// more.
bool ClickUntil(const std::function<void()>& click, const std::function<bool()>& taken,
                const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A child process, killed (SIGTERM, then SIGKILL) when this goes away.
class Program {
 public:
  // Starts path with args; the environment is inherited. Throws on failure.
  explicit Program(const std::string& path, const std::vector<std::string>& args = {});
  // With "NAME=value" entries added to (or replacing those of) the environment.
  Program(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // True while the process has not exited.
  bool Running();
  // Exit status once it has exited (-1 while running, 128 + signal if killed).
  int ExitStatus();
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end and returns its exit status (the PATH is searched).
int Run(const std::vector<std::string>& argv);

// Runs a shell command line to its end: its exit status (-1 if it did not
// exit normally) and what it wrote on standard error.
struct ShellResult {
  int status = -1;
  std::string errors;
};
ShellResult RunShellForErrors(const std::string& commandLine);

// A private Xvfb of its own (640 × 480, no window manager), killed when this
// goes away. Throws when it does not start.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }  // e.g. ":7"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Pixels of a part of the screen, read in one XGetImage of the root.
class Capture {
 public:
  Capture(Rect area, std::vector<std::uint32_t> pixels) : area_(area), pixels_(std::move(pixels)) {}
  const Rect& area() const { return area_; }
  // 0x00RRGGBB of the pixel at root coordinates (x, y), which must lie in area().
  std::uint32_t At(int x, int y) const;

 private:
  Rect area_;
  std::vector<std::uint32_t> pixels_;
};

// The six windows of a started program's stage, by their roles.
struct StageWindows {
  WindowId ring = 0;  // FrmBase
  WindowId pow = 0;   // frmPow
  WindowId mbox = 0;  // FrmMbox
  WindowId boy = 0;   // frmPlayer
  WindowId bear = 0;  // frmCom
  WindowId disp = 0;  // FrmDisp
};

class Desktop {
 public:
  // Opens $DISPLAY; throws when it cannot.
  Desktop();
  // Opens the named display.
  explicit Desktop(const std::string& displayName);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  _XDisplay* display() const { return dpy_; }
  WindowId root() const { return root_; }

  Rect Screen() const;
  // The first desktop's _NET_WORKAREA; the whole screen when it is not set.
  Rect WorkArea() const;

  // Every window anywhere in the tree whose WM_WINDOW_ROLE is role.
  std::vector<WindowId> FindByRole(const std::string& role) const;
  // Waits for exactly one window with the role and returns it.
  std::optional<WindowId> WaitForRole(const std::string& role, std::chrono::milliseconds timeout = 10s) const;
  // Waits until a window with the role is viewable and returns it.
  std::optional<WindowId> WaitForViewable(const std::string& role, std::chrono::milliseconds timeout = 10s) const;
  // Waits until the message box shows (up to `timeout`), then up to 5 s for
  // exactly one window of each stage role, and fills `stage` in.
  bool WaitForStage(StageWindows& stage, std::chrono::milliseconds timeout = 20s) const;

  // Position on the root (XTranslateCoordinates) and size.
  Rect Geometry(WindowId w) const;
  // IsViewable: mapped and all ancestors mapped.
  bool Viewable(WindowId w) const;
  bool OverrideRedirect(WindowId w) const;
  // Shape rectangles (ShapeBounding or ShapeInput) relative to the window.
  std::vector<Rect> ShapeRectangles(WindowId w, ShapeKind kind) const;
  // The atom names in _NET_WM_STATE, e.g. "_NET_WM_STATE_SKIP_TASKBAR".
  std::vector<std::string> NetWmState(WindowId w) const;
  std::string StringProperty(WindowId w, const char* name) const;
  // _NET_WM_PID; -1 when the window does not say.
  pid_t Pid(WindowId w) const;

  // Viewable override-redirect children of the root without a window role:
  // menus and tooltips, not the stage windows.
  std::vector<WindowId> ViewablePopups() const;
  // The viewable popups of process pid: its open menus (a compositor may
  // keep override-redirect windows of its own on the root).
  std::vector<WindowId> PopupsOf(pid_t pid) const;
  // Every window in the tree below the root, mapped or not.
  std::vector<WindowId> AllWindows() const;
  // The child of the root that holds w: its window manager frame, or w itself.
  WindowId TopLevel(WindowId w) const;

  // The children of the root from the bottom of the stack to the top.
  std::vector<WindowId> Stacking() const;
  // The window manager's _NET_CLIENT_LIST: the windows a taskbar lists.
  std::vector<WindowId> ClientList() const;
  // The owner of a selection, 0 when it has none.
  WindowId SelectionOwner(const std::string& selection) const;

  // A plain managed window of this connection in a solid colour, mapped;
  // Raise asks the window manager to raise it, as a taskbar does.
  WindowId CreateNormalWindow(Rect r, std::uint32_t rgb, const std::string& name) const;
  void Raise(WindowId w) const;
  // A dock of this connection (_NET_WM_WINDOW_TYPE_DOCK, WM_CLASS "dock"),
  // mapped: r on the root, its top shadowRows rows in a darker colour, and a
  // strut reserving strutBottom rows from the root's bottom edge over the
  // dock's columns.
  WindowId CreateDock(Rect r, int shadowRows, int strutBottom) const;
  void Destroy(WindowId w) const;

  // Under a server grab, so that no other client changes anything in
  // between: calls pick, and presses and releases the button at the point
  // it returns (through XTEST). Returns the point, or nothing if pick had
  // none.
  std::optional<std::pair<int, int>> ClickUnderGrab(const std::function<std::optional<std::pair<int, int>>()>& pick,
                                                    int button) const;

  // Reads the screen's pixels in area (root coordinates).
  Capture Grab(Rect area) const;
  Capture GrabScreen() const { return Grab(Screen()); }
  // Some pixel of before's area differs on the screen now.
  bool ChangedSince(const Capture& before) const;
  // Saves the whole screen as PNG (ImageMagick's import); true on success.
  bool SavePng(const std::string& path) const;

  // Where the X server has the pointer (XQueryPointer on the root).
  std::pair<int, int> PointerPosition() const;
  // The window with the keyboard focus (XGetInputFocus; 0 for none, 1 for
  // PointerRoot).
  WindowId KeyboardFocus() const;
  // The name of the cursor the X server shows (XFixes), e.g. "left_ptr";
  // empty when it has none. In cursor_name.cpp, which only e2e_tests links.
  std::string CursorName() const;
  // The cursor the X server shows as a picture: its width, height and hot
  // spot, then its ARGB pixels; empty when it has none.
  std::vector<std::uint32_t> CursorPicture() const;

  // The pointer through XTEST (MouseMove returns once the server has it
  // there); buttons and keys through xdotool.
  void MouseMove(int x, int y) const;
  void Click(int button) const;
  void ClickAt(int x, int y, int button) const;
  void Key(const std::string& keysym) const;
  // Asks a managed window to close, as its title bar's close box does
  // (WM_DELETE_WINDOW).
  void AskToClose(WindowId w) const;

  // Waits for the X server to have handled everything sent so far.
  void Sync() const;

  // Counts the windows mapped on the root from now on (MapNotify, frames and
  // override-redirect windows alike), on a connection of its own.
  class MapWatch {
   public:
    MapWatch();
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    // Windows mapped since the watch began.
    std::vector<WindowId> Mapped();

   private:
    _XDisplay* dpy_ = nullptr;
    std::vector<WindowId> mapped_;
  };

 private:
  _XDisplay* dpy_ = nullptr;
  WindowId root_ = 0;
};

}  // namespace e2e
