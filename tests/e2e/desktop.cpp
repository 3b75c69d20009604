/*
 * Starts programs, finds and creates X windows, sends input and reads back pixels so that
 * end-to-end tests can drive a real desktop. Desktop's methods share one display connection and
 * its root window, and look windows up by walking the tree or reading properties. Since X requests
 * are buffered and other processes react in their own time, state changes are flushed with XSync
 * and awaited by polling through WaitUntil. Processes go through Spawn, which leaves the reaping
 * to its caller. Queries on a vanished window mostly come back empty, because X errors are
 * swallowed.
 */
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

std::string WindowManager() {
  const char* wm = std::getenv("DOSUKOI_WM");
  // A variable that is set but empty counts as unset.
  return wm != nullptr && *wm != '\0' ? wm : "openbox";
}

bool HasInputDevice() {
  const char* input = std::getenv("DOSUKOI_INPUT");
  // Just the exact value "0" says there is no device; an unset or empty variable means there is
  // one.
  return input == nullptr || std::string(input) != "0";
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  // Size first, then position: x 10, y 20, width 300, height 200 prints as 300x200+10+20.
  return os << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
}

// The condition runs on the calling thread at least once, even with a zero timeout. A slow
// condition can overrun the timeout, since the clock is read only between calls.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    // One last check, for a condition that came true after the test at the top of the loop.
    if (std::chrono::steady_clock::now() >= deadline) return cond();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Repeats the click until done() holds, so click must bear being run more than once. A round waits
// up to 3 s for a sign that the click was taken, then up to 3 s for the result; if either wait
// fails, it clicks again. The deadline is checked between rounds, so the last one may end about 6
// s after it.
bool ClickUntil(const std::function<void()>& click, const std::function<bool()>& taken,
                const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    click();
    if (WaitUntil([&] { return taken() || done(); }, 3s) && WaitUntil(done, 3s)) return true;
  }
  return done();
}

namespace {

// Starts a process and returns its pid, which the caller must reap with waitpid. Needs at least
// the program name in argv. Entries in env win over inherited ones of the same name: with LANG=C
// in env, the inherited LANG entry is left out and the rest of the environment is passed on.
pid_t Spawn(const std::vector<std::string>& argv, bool searchPath, const std::vector<std::string>& env = {},
            const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn call; the cast is there
  // because posix_spawn takes non-const pointers.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& mine : env) replaced = replaced || mine.substr(0, mine.find('=')) == name;
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = searchPath ? posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data())
                            : posix_spawn(&pid, args[0], actions, nullptr, args.data(), envp.data());
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// Follows the shell's convention: exit code 3 gives 3, and death by SIGKILL, signal 9, gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Windows come and go under the tests' feet (menus close, forms unload);
// a request on a vanished window must not end the test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::vector<Window> Children(Display* dpy, Window w) {
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  // The list is null for a window without children, and the query fails for one that is gone; both
  // give an empty result.
  if (XQueryTree(dpy, w, &root, &parent, &kids, &n) && kids) {
    out.assign(kids, kids + n);
    XFree(kids);
  }
  return out;
}

// Where the test puts it, also under a window manager that places windows.
void PlaceAsAsked(Display* dpy, Window w, Rect r) {
  XSizeHints hints{};
  // The US flags present position and size as the user's own choice, which window managers tend to
  // honour over a program's wish.
  hints.flags = USPosition | USSize;
  hints.x = r.x;
  hints.y = r.y;
  hints.width = r.width;
  hints.height = r.height;
  XSetWMNormalHints(dpy, w, &hints);
}

}  // namespace

Program::Program(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  // No PATH search here, so path must name the executable itself.
  pid_ = Spawn(argv, false);
}

Program::Program(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = Spawn(argv, false, env);
}

Program::~Program() { Kill(); }

// Relies on ExitStatus giving -1 while no status has been collected.
bool Program::Running() { return ExitStatus() == -1; }

int Program::ExitStatus() {
  // waitpid yields a child's status once, so it is kept in status_. Later calls answer from there
  // and never wait again on a pid the system may have given to another process.
  if (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = DecodeStatus(status);
  }
  return status_.value_or(-1);
}

void Program::Kill() {
  // Running() also reaps a child that has already ended, so no signal goes to a pid that is no
  // longer ours.
  if (pid_ <= 0 || !Running()) return;
  kill(pid_, SIGTERM);
  // Gives the program 3 s to end by itself; the polling reaps it too. SIGKILL cannot be ignored,
  // so the blocking wait after it is short.
  if (!WaitUntil([this] { return !Running(); }, 3s)) {
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = DecodeStatus(status);
  }
}

// Blocks until the command, looked up in PATH, has ended. Throws if it cannot be started.
int Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, true);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handler may interrupt the wait; that is no reason to abandon the child.
    if (errno != EINTR) return -1;
  }
  return DecodeStatus(status);
}

ShellResult RunShellForErrors(const std::string& commandLine) {
  ShellResult result;
  // The order matters: stderr is first pointed at the pipe, then stdout alone goes to /dev/null.
  // The other way round, both would be discarded.
  const std::string command = commandLine + " 2>&1 >/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) result.errors += buffer;
  const int status = pclose(out);
  // After death by a signal, the result keeps its initial status.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // A constructor that throws gets no destructor call, so the descriptors and the file actions are
  // released here before the exception goes on.
  try {
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-dpi", "96", "-nolisten", "tcp"}, true, {},
                 &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, the read below can meet end of file if the
  // server dies, instead of blocking forever.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // End of file before any digit means that no display number was reported. The child is killed
  // and reaped here, as the destructor will not run.
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  // The number 99 becomes the display name :99.
  name_ = ":" + number;
}

XServer::~XServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::uint32_t Capture::At(int x, int y) const {
  // Takes screen coordinates, not offsets into the capture.
  if (!area_.Contains(x, y)) throw std::out_of_range("pixel outside the capture");
  // Rows lie one after another. For an area at 10,20 that is 100 wide, the pixel 12,21 is at index
  // 1 * 100 + 2 = 102.
  return pixels_[std::size_t(y - area_.y) * std::size_t(area_.width) + std::size_t(x - area_.x)];
}

Desktop::Desktop() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) throw std::runtime_error("cannot open the X display; run under tests/e2e/with_desktop.sh");
  // Xlib's default handler ends the process on a protocol error. The handler belongs to the whole
  // process, so it covers other connections as well.
  XSetErrorHandler(IgnoreXErrors);
  root_ = DefaultRootWindow(dpy_);
}

Desktop::Desktop(const std::string& displayName) {
  dpy_ = XOpenDisplay(displayName.c_str());
  if (!dpy_) throw std::runtime_error("cannot open the X display " + displayName);
  XSetErrorHandler(IgnoreXErrors);
  root_ = DefaultRootWindow(dpy_);
}

Desktop::~Desktop() {
  if (dpy_) XCloseDisplay(dpy_);
}

Rect Desktop::Screen() const {
  const int s = DefaultScreen(dpy_);
  return {0, 0, DisplayWidth(dpy_, s), DisplayHeight(dpy_, s)};
}

Rect Desktop::WorkArea() const {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // Stays the answer when the window manager publishes no work area.
  Rect area = Screen();
  if (XGetWindowProperty(dpy_, root_, XInternAtom(dpy_, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    if (format == 32 && n >= 4) {
      // Xlib delivers 32-bit property items as an array of long, also where long has 64 bits. The
      // first four are x, y, width and height of the first desktop.
      const auto* v = reinterpret_cast<const long*>(data);
      area = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    XFree(data);
  }
  return area;
}

std::string Desktop::StringProperty(Window w, const char* name) const {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  // The length counts 32-bit units, so up to 4096 bytes are read and a longer value is cut.
  // Accepting any type covers both STRING and UTF8_STRING.
  if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    if (format == 8) value.assign(reinterpret_cast<const char*>(data), n);
    XFree(data);
  }
  return value;
}

pid_t Desktop::Pid(Window w) const {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // Returned when the window does not carry the property, which is set by the client and not by
  // the X server.
  pid_t pid = -1;
  if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    if (format == 32 && n == 1) pid = pid_t(*reinterpret_cast<const long*>(data));
    XFree(data);
  }
  return pid;
}

// Searches the whole tree and not just the root's children, because a window manager may have put
// a client window inside a frame.
std::vector<Window> Desktop::FindByRole(const std::string& role) const {
  std::vector<Window> found;
  std::vector<Window> todo{root_};
  while (!todo.empty()) {
    const Window w = todo.back();
    todo.pop_back();
    if (w != root_ && StringProperty(w, "WM_WINDOW_ROLE") == role) found.push_back(w);
    for (Window c : Children(dpy_, w)) todo.push_back(c);
  }
  return found;
}

std::optional<Window> Desktop::WaitForRole(const std::string& role, std::chrono::milliseconds timeout) const {
  std::optional<Window> window;
  WaitUntil(
      [&] {
        const auto all = FindByRole(role);
        // Two windows with the same role count as not found yet, so a passing duplicate is waited
        // out.
        if (all.size() == 1) window = all.front();
        return window.has_value();
      },
      timeout);
  return window;
}

std::optional<Window> Desktop::WaitForViewable(const std::string& role, std::chrono::milliseconds timeout) const {
  std::optional<Window> window;
  WaitUntil(
      [&] {
        for (Window w : FindByRole(role)) {
          // When several match, the last one in FindByRole's order is taken.
          if (Viewable(w)) window = w;
        }
        return window.has_value();
      },
      timeout);
  return window;
}

bool Desktop::WaitForStage(StageWindows& stage, std::chrono::milliseconds timeout) const {
  // The caller's timeout applies to this window alone; the lookups below get 5 s each and need the
  // window to exist once, not to be viewable. On failure, stage may be partly filled.
  if (!WaitForViewable("FrmMbox", timeout)) return false;
  for (auto [role, window] : {std::pair{"FrmBase", &stage.ring},
                              {"frmPow", &stage.pow},
                              {"FrmMbox", &stage.mbox},
                              {"frmPlayer", &stage.boy},
                              {"frmCom", &stage.bear},
                              {"FrmDisp", &stage.disp}}) {
    const auto w = WaitForRole(role, 5s);
    if (!w) return false;
    *window = *w;
  }
  return true;
}

Rect Desktop::Geometry(Window w) const {
  Window root = 0, child = 0;
  int x = 0, y = 0, ax = 0, ay = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(dpy_, w, &root, &x, &y, &width, &height, &border, &depth)) return {};
  // XGetGeometry gives a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own origin gives root coordinates instead.
  XTranslateCoordinates(dpy_, w, root_, 0, 0, &ax, &ay, &child);
  return {ax, ay, int(width), int(height)};
}

bool Desktop::Viewable(Window w) const {
  XWindowAttributes a{};
  // IsViewable requires the ancestors to be mapped too, so a mapped window inside an unmapped one
  // does not count.
  return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

bool Desktop::OverrideRedirect(Window w) const {
  XWindowAttributes a{};
  return XGetWindowAttributes(dpy_, w, &a) && a.override_redirect;
}

std::vector<Rect> Desktop::ShapeRectangles(WindowId w, ShapeKind kind) const {
  int count = 0, ordering = 0;
  XRectangle* rects =
      XShapeGetRectangles(dpy_, w, kind == ShapeKind::Input ? ShapeInput : ShapeBounding, &count, &ordering);
  std::vector<Rect> out;
  for (int i = 0; i < count; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  if (rects) XFree(rects);
  return out;
}

std::vector<std::string> Desktop::NetWmState(Window w) const {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < n; ++i) {
      // An atom whose name cannot be fetched is skipped.
      if (char* name = XGetAtomName(dpy_, atoms[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  return names;
}

std::vector<Window> Desktop::ViewablePopups() const {
  std::vector<Window> out;
  for (Window w : Children(dpy_, root_)) {
    // The stage windows are override-redirect too; they carry their form's role.
    if (OverrideRedirect(w) && Viewable(w) && StringProperty(w, "WM_WINDOW_ROLE").empty()) out.push_back(w);
  }
  return out;
}

std::vector<Window> Desktop::PopupsOf(pid_t pid) const {
  std::vector<Window> mine;
  for (Window w : ViewablePopups()) {
    // A popup that does not publish its pid is left out, as Pid gives -1 for it.
    if (Pid(w) == pid) mine.push_back(w);
  }
  return mine;
}

std::vector<Window> Desktop::AllWindows() const {
  std::vector<Window> all;
  std::vector<Window> todo{root_};
  while (!todo.empty()) {
    const Window w = todo.back();
    todo.pop_back();
    if (w != root_) all.push_back(w);
    for (Window c : Children(dpy_, w)) todo.push_back(c);
  }
  return all;
}

// Climbs to the ancestor directly below the root: the frame under a reparenting window manager,
// otherwise possibly w itself. If a query fails, the last window reached is returned.
Window Desktop::TopLevel(Window w) const {
  for (;;) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == 0 || parent == root_) return w;
    w = parent;
  }
}

// XQueryTree lists children from bottom to top, so the last entry is the topmost window.
std::vector<Window> Desktop::Stacking() const { return Children(dpy_, root_); }

std::vector<Window> Desktop::ClientList() const {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> out;
  if (XGetWindowProperty(dpy_, root_, XInternAtom(dpy_, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    if (format == 32) out.assign(reinterpret_cast<const Window*>(data), reinterpret_cast<const Window*>(data) + n);
    XFree(data);
  }
  return out;
}

Window Desktop::SelectionOwner(const std::string& selection) const {
  return XGetSelectionOwner(dpy_, XInternAtom(dpy_, selection.c_str(), False));
}

Window Desktop::CreateNormalWindow(Rect r, std::uint32_t rgb, const std::string& name) const {
  const Window w = XCreateSimpleWindow(dpy_, root_, r.x, r.y, unsigned(r.width), unsigned(r.height), 0, 0, rgb);
  XStoreName(dpy_, w, name.c_str());
  // Set before mapping, since a window manager reads the hints when it is asked to map the window.
  PlaceAsAsked(dpy_, w, r);
  XMapWindow(dpy_, w);
  // After this the server has handled the requests, so other connections can find the window. A
  // window manager may still need time to show it.
  XSync(dpy_, False);
  return w;
}

Window Desktop::CreateDock(Rect r, int shadowRows, int strutBottom) const {
  const Window w = XCreateSimpleWindow(dpy_, root_, r.x, r.y, unsigned(r.width), unsigned(r.height), 0, 0, 0x303030);
  if (shadowRows > 0) {
    // A darker strip across the top of the dock, as a child window that moves with it.
    const Window shadow = XCreateSimpleWindow(dpy_, w, 0, 0, unsigned(r.width), unsigned(shadowRows), 0, 0, 0x0c0c0c);
    XMapWindow(dpy_, shadow);
  }
  XStoreName(dpy_, w, "dock");
  XClassHint cls{const_cast<char*>("dock"), const_cast<char*>("Dock")};
  XSetClassHint(dpy_, w, &cls);
  PlaceAsAsked(dpy_, w, r);
  Atom dockType = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dockType), 1);
  // Order is left, right, top, bottom, then a start and end for each edge. The last pair is the
  // bottom edge's horizontal span with an inclusive end: a right() of 640 gives 639.
  long partial[12] = {0, 0, 0, strutBottom, 0, 0, 0, 0, 0, 0, r.x, r.right() - 1};
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(partial), 12);
  // The older form without spans, for window managers that do not read the partial one.
  long strut[4] = {0, 0, 0, strutBottom};
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  XMapWindow(dpy_, w);
  XSync(dpy_, False);
  return w;
}

void Desktop::Raise(Window w) const {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or taskbar
  e.xclient.data.l[1] = CurrentTime;
  // Sent to the root with the substructure masks because that is where a window manager listens
  // for such requests.
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // Works without a window manager too, where nobody answers the message above.
  XRaiseWindow(dpy_, w);
  XSync(dpy_, False);
}

void Desktop::Destroy(Window w) const {
  XDestroyWindow(dpy_, w);
  XSync(dpy_, False);
}

std::optional<std::pair<int, int>> Desktop::ClickUnderGrab(
    const std::function<std::optional<std::pair<int, int>>()>& pick, int button) const {
  // While the server is grabbed, requests from other clients are held back, so the window that
  // pick finds cannot move or close before the click. For the same reason pick must use this
  // connection and must not wait for another client.
  XGrabServer(dpy_);
  const std::optional<std::pair<int, int>> at = pick();
  if (at) {
    XTestFakeMotionEvent(dpy_, -1, at->first, at->second, CurrentTime);
    XTestFakeButtonEvent(dpy_, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(dpy_, unsigned(button), False, CurrentTime);
  }
  // Released also when pick finds nothing. If the server stayed grabbed, other clients would hang.
  XUngrabServer(dpy_);
  XSync(dpy_, False);
  return at;
}

std::pair<int, int> Desktop::PointerPosition() const {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(dpy_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

Window Desktop::KeyboardFocus() const {
  Window focus = 0;
  int revert = 0;
  // The result can also be None or PointerRoot, which are not real windows.
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

// Uses a connection of its own, so its events stay apart from Desktop's. The mask on the root
// reports direct children of the root, not deeper windows.
Desktop::MapWatch::MapWatch() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) throw std::runtime_error("cannot open the X display");
  XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
  // Makes sure the selection is in force before the caller does something that maps a window.
  XSync(dpy_, False);
}

Desktop::MapWatch::~MapWatch() { XCloseDisplay(dpy_); }

std::vector<Window> Desktop::MapWatch::Mapped() {
  // Brings events the server has already sent into the local queue, where XPending sees them.
  XSync(dpy_, False);
  while (XPending(dpy_) > 0) {
    XEvent e{};
    XNextEvent(dpy_, &e);
    if (e.type == MapNotify) mapped_.push_back(e.xmap.window);
  }
  // The list grows over the watch's lifetime and is not cleared between calls; a window mapped
  // twice appears twice.
  return mapped_;
}

Capture Desktop::Grab(Rect area) const {
  // The area must lie within the screen, or the server refuses the request and this throws.
  XImage* image =
      XGetImage(dpy_, root_, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("XGetImage failed");
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(area.width) * std::size_t(area.height));
  for (int y = 0; y < area.height; ++y) {
    // Keeps the low 24 bits, so an unused top byte cannot make equal colours differ.
    for (int x = 0; x < area.width; ++x) pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return {area, std::move(pixels)};
}

bool Desktop::ChangedSince(const Capture& before) const {
  const Rect a = before.area();
  // Grabs the same area again, so both captures accept the same coordinates.
  const Capture now = Grab(a);
  for (int y = a.y; y < a.bottom(); ++y) {
    for (int x = a.x; x < a.right(); ++x) {
      if (now.At(x, y) != before.At(x, y)) return true;
    }
  }
  return false;
}

bool Desktop::SavePng(const std::string& path) const {
  // The import program looks through its own connection, so requests still buffered on this one
  // must reach the server first.
  Sync();
  return Run({"import", "-window", "root", path}) == 0;
}

void Desktop::MouseMove(int x, int y) const {
  // Through XTEST on this connection: no process to start, so a move reaches
  // the server within a tick of the game also on a loaded machine.
  XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
  XSync(dpy_, False);
  // Polls until the server reports the pointer at the target, so that a click from another process
  // lands there. A point off the screen is never reached, and the wait then ends after 2 s without
  // an error.
  WaitUntil(
      [&] {
        Window rootReturn = 0, child = 0;
        int rx = -1, ry = -1, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(dpy_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return rx == x && ry == y;
      },
      2s);
}

void Desktop::Click(int button) const { Run({"xdotool", "click", std::to_string(button)}); }

void Desktop::ClickAt(int x, int y, int button) const {
  MouseMove(x, y);
  Click(button);
}

void Desktop::Key(const std::string& keysym) const { Run({"xdotool", "key", keysym}); }

void Desktop::AskToClose(WindowId w) const {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  // Asks the client to close the window instead of destroying it. The client decides, so the
  // window may still exist on return.
  e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XSync(dpy_, False);
}

void Desktop::Sync() const { XSync(dpy_, False); }

}  // namespace e2e
