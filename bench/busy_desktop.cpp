// A busy desktop, and what two programs pay for it. Starts the game and the
// floor side by side, puts up ordinary managed windows, then runs each
// activity for a while and reads both programs' CPU time and wake-ups from
// /proc; then times how long the game's stage takes to follow a dock.
// Prints key=value lines.
//
//   bench_busy_desktop [--seconds S] [--windows N] [--latency-runs N] --game PATH --floor PATH
//
// The activities, each alone and then all at once:
//   titles    20 windows change their title (WM_NAME and _NET_WM_NAME) 50
//             times a second each
//   drag      one window moved at 60 Hz (XMoveWindow: the manager moves its
//             frame as it does under a dragging pointer)
//   tooltip   an override-redirect window mapped and unmapped at 10 Hz
//   usertime  one window's _NET_WM_USER_TIME 25 times a second
// "rest" is the same desktop with nothing changing.
//
// The dock: a window of dock type with a bottom strut. It appears (mapped),
// changes its strut, moves and grows, and hides (unmapped); each time the
// latency runs from just before the request to the ConfigureNotify that
// moves the game's FrmBase (its position read back from the server).
#include "proc.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::EndProcess;
using bench::NowMs;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_busy_desktop: %s\n", why.c_str());
  std::exit(1);
}

void Print(const std::string& key, double v) { std::printf("%s=%.4f\n", key.c_str(), v); }

// --- processes and /proc -------------------------------------------------

pid_t Spawn(const std::string& path) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "bench_busy_desktop: cannot run %s\n", path.c_str());
    _exit(127);
  }
  return pid;
}

// Time on a CPU (schedstat, ns) and voluntary + involuntary switches of
// every thread.
struct Usage {
  double t = 0, runNs = 0;
  long wakeups = 0;
};

Usage ReadUsage(pid_t pid) {
  const bench::ThreadTotals all = bench::ReadThreadTotals(pid);
  return {NowMs(), all.runNs, all.wakeups};
}

void Rate(const std::string& key, const Usage& a, const Usage& b) {
  const double s = (b.t - a.t) / 1000.0;
  Print(key + ".cpu_pct", 100.0 * (b.runNs - a.runNs) / 1e9 / s);
  Print(key + ".wakeups_per_s", double(b.wakeups - a.wakeups) / s);
}

// --- the X server ----------------------------------------------------------

struct X {
  Display* d = nullptr;
  Window root = 0;
  int width = 0, height = 0;
  Atom netWmName, utf8, userTime, clientList, role, type, typeDock, strutPartial, strut;
};

Atom A(Display* d, const char* name) { return XInternAtom(d, name, False); }

std::string StringProperty(const X& x, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* v = nullptr;
  std::string out;
  if (XGetWindowProperty(x.d, w, property, 0, 256, False, AnyPropertyType, &type, &format, &n, &after, &v) == Success &&
      v != nullptr) {
    if (format == 8) out.assign(reinterpret_cast<char*>(v), n);
    XFree(v);
  }
  return out;
}

std::vector<Window> Children(const X& x, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(x.d, w, &root, &parent, &kids, &n) && kids != nullptr) {
    out.assign(kids, kids + n);
    XFree(kids);
  }
  return out;
}

Window Parent(const X& x, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x.d, w, &root, &parent, &kids, &n)) return 0;
  if (kids != nullptr) XFree(kids);
  return parent;
}

bool Viewable(const X& x, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(x.d, w, &a) && a.map_state == IsViewable;
}

// The viewable window of that WM_WINDOW_ROLE among the root's children and
// the windows in them (a manager's frames).
Window FindRole(const X& x, const std::string& role) {
  for (Window top : Children(x, x.root)) {
    std::vector<Window> ws{top};
    for (Window w : Children(x, top)) ws.push_back(w);
    for (Window w : ws) {
      if (StringProperty(x, w, x.role) == role && Viewable(x, w)) return w;
    }
  }
  return 0;
}

Window WaitForRole(const X& x, const std::string& role, pid_t pid) {
  const double deadline = NowMs() + 30000;
  while (NowMs() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) Die("the program showing " + role + " ended");
    if (Window w = FindRole(x, role)) return w;
    usleep(20000);
  }
  Die("no window " + role + " within 30 s");
}

int RootY(const X& x, Window w) {
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(x.d, w, x.root, 0, 0, &rx, &ry, &child);
  return ry;
}

void SetTitle(const X& x, Window w, const std::string& title) {
  XStoreName(x.d, w, title.c_str());
  XChangeProperty(x.d, w, x.netWmName, x.utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  int(title.size()));
}

Window OrdinaryWindow(const X& x, int i) {
  const int col = i % 10, row = i / 10;
  const int px = 20 + col * 120, py = 20 + row * 90;
  Window w = XCreateSimpleWindow(x.d, x.root, px, py, 160, 100, 0, 0, 0xc0c0c0);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = px, hints.y = py, hints.width = 160, hints.height = 100;
  XSetWMNormalHints(x.d, w, &hints);
  XClassHint cls{const_cast<char*>("busy"), const_cast<char*>("Busy")};
  XSetClassHint(x.d, w, &cls);
  SetTitle(x, w, "window " + std::to_string(i));
  XMapWindow(x.d, w);
  return w;
}

std::vector<Window> ClientList(const X& x) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* v = nullptr;
  std::vector<Window> out;
  if (XGetWindowProperty(x.d, x.root, x.clientList, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after, &v) ==
          Success &&
      v != nullptr) {
    if (format == 32) out.assign(reinterpret_cast<Window*>(v), reinterpret_cast<Window*>(v) + n);
    XFree(v);
  }
  return out;
}

// Every event queued for this connection, thrown away.
void Drain(const X& x) {
  while (XPending(x.d) > 0) {
    XEvent e;
    XNextEvent(x.d, &e);
  }
}

// --- activities ------------------------------------------------------------

struct Desktop {
  std::vector<Window> windows;
  Window tooltip = 0;
  bool tooltipShown = false;
  long userTime = 1;
  long titleChanges = 0;
};

enum Activity { kTitles = 1, kDrag = 2, kTooltip = 4, kUserTime = 8 };

// Runs the activities of the mask for seconds, on a 1 ms clock.
void Run(const X& x, Desktop& desk, int mask, double seconds) {
  const double start = NowMs();
  long titleTicks = 0, dragTicks = 0, tooltipTicks = 0, userTicks = 0;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    const double t = NowMs() - start;
    if (t >= seconds * 1000) break;
    // 20 windows × 50 Hz: one title every millisecond, in turn.
    for (; (mask & kTitles) && titleTicks <= long(t); ++titleTicks) {
      const Window w = desk.windows[std::size_t(titleTicks % 20)];
      SetTitle(x, w, "busy " + std::to_string(++desk.titleChanges));
    }
    for (; (mask & kDrag) && dragTicks <= long(t * 60 / 1000); ++dragTicks) {
      const double phase = double(dragTicks % 240) / 240.0 * 2 * M_PI;
      XMoveWindow(x.d, desk.windows[20], 500 + int(300 * std::cos(phase)), 300 + int(150 * std::sin(phase)));
    }
    for (; (mask & kTooltip) && tooltipTicks <= long(t / 50); ++tooltipTicks) {
      desk.tooltipShown = !desk.tooltipShown;
      if (desk.tooltipShown) {
        XMapRaised(x.d, desk.tooltip);
      } else {
        XUnmapWindow(x.d, desk.tooltip);
      }
    }
    for (; (mask & kUserTime) && userTicks <= long(t / 40); ++userTicks) {
      desk.userTime += 40;
      XChangeProperty(x.d, desk.windows[21], x.userTime, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&desk.userTime), 1);
    }
    XFlush(x.d);
    Drain(x);
    next.tv_nsec += 1000000;
    if (next.tv_nsec >= 1000000000) next.tv_nsec -= 1000000000, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  if (desk.tooltipShown) XUnmapWindow(x.d, desk.tooltip), desk.tooltipShown = false;
  XSync(x.d, False);
  Drain(x);
}

// --- the dock ------------------------------------------------------------

void SetStrut(const X& x, Window w, long bottom) {
  const long partial[12] = {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, x.width - 1};
  XChangeProperty(x.d, w, x.strutPartial, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(partial), 12);
  const long plain[4] = {0, 0, 0, bottom};
  XChangeProperty(x.d, w, x.strut, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(plain), 4);
}

Window Dock(const X& x) {
  XSetWindowAttributes a{};
  a.background_pixel = 0x404040;
  Window w = XCreateWindow(x.d, x.root, 0, x.height - 40, unsigned(x.width), 40, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel, &a);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = 0, hints.y = x.height - 40, hints.width = x.width, hints.height = 40;
  XSetWMNormalHints(x.d, w, &hints);
  XChangeProperty(x.d, w, x.type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&x.typeDock), 1);
  SetStrut(x, w, 40);
  return w;
}

// Milliseconds from the change to FrmBase's move, or a negative value when it
// did not move within 2 s.
double Follow(const X& x, Window stage, const std::function<void()>& change) {
  const int before = RootY(x, stage);
  Drain(x);
  const double t0 = NowMs();
  change();
  XFlush(x.d);
  while (NowMs() - t0 < 2000) {
    if (XPending(x.d) == 0) {
      usleep(200);
      continue;
    }
    XEvent e;
    XNextEvent(x.d, &e);
    if (e.type == ConfigureNotify && RootY(x, stage) != before) return NowMs() - t0;
  }
  return -1;
}

void PrintLatencies(const std::string& key, std::vector<double> v) {
  const auto missed = std::count_if(v.begin(), v.end(), [](double ms) { return ms < 0; });
  v.erase(std::remove_if(v.begin(), v.end(), [](double ms) { return ms < 0; }), v.end());
  std::sort(v.begin(), v.end());
  Print(key + ".n", double(v.size()));
  Print(key + ".missed", double(missed));
  if (v.empty()) return;
  Print(key + ".median", v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
  Print(key + ".worst", v.back());
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int windows = 60, latencyRuns = 10;
  std::string gamePath, floorPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Die("option " + a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--seconds") {
      seconds = std::stod(v);
    } else if (a == "--windows") {
      windows = std::stoi(v);
    } else if (a == "--latency-runs") {
      latencyRuns = std::stoi(v);
    } else if (a == "--game") {
      gamePath = v;
    } else if (a == "--floor") {
      floorPath = v;
    } else {
      Die("unknown option " + a);
    }
  }
  if (gamePath.empty() || floorPath.empty())
    Die("usage: bench_busy_desktop [--seconds S] [--windows N] "
        "[--latency-runs N] --game PATH --floor PATH");
  if (windows < 22) Die("--windows must be at least 22");

  X x;
  x.d = XOpenDisplay(nullptr);
  if (x.d == nullptr) Die("cannot open the display");
  x.root = DefaultRootWindow(x.d);
  x.width = DisplayWidth(x.d, DefaultScreen(x.d));
  x.height = DisplayHeight(x.d, DefaultScreen(x.d));
  x.netWmName = A(x.d, "_NET_WM_NAME");
  x.utf8 = A(x.d, "UTF8_STRING");
  x.userTime = A(x.d, "_NET_WM_USER_TIME");
  x.clientList = A(x.d, "_NET_CLIENT_LIST");
  x.role = A(x.d, "WM_WINDOW_ROLE");
  x.type = A(x.d, "_NET_WM_WINDOW_TYPE");
  x.typeDock = A(x.d, "_NET_WM_WINDOW_TYPE_DOCK");
  x.strutPartial = A(x.d, "_NET_WM_STRUT_PARTIAL");
  x.strut = A(x.d, "_NET_WM_STRUT");

  // The programs first, so that they meet the windows as they come.
  const pid_t game = Spawn(gamePath);
  const pid_t floor = Spawn(floorPath);
  const Window stage = WaitForRole(x, "FrmBase", game);
  WaitForRole(x, "floor", floor);

  Desktop desk;
  for (int i = 0; i < windows; ++i) desk.windows.push_back(OrdinaryWindow(x, i));
  XSetWindowAttributes over{};
  over.override_redirect = True;
  over.background_pixel = 0xffffe0;
  desk.tooltip = XCreateWindow(x.d, x.root, 600, 400, 160, 24, 1, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &over);
  XSync(x.d, False);
  const double deadline = NowMs() + 30000;
  auto managed = [&] {
    const auto list = ClientList(x);
    return std::all_of(desk.windows.begin(), desk.windows.end(),
                       [&](Window w) { return std::find(list.begin(), list.end(), w) != list.end(); });
  };
  while (!managed()) {
    if (NowMs() > deadline) Die("the window manager did not list the windows within 30 s");
    usleep(20000);
  }
  // Whatever the windows' arrival started is over.
  Run(x, desk, 0, 2);

  const std::vector<std::pair<const char*, int>> phases = {
      {"rest", 0},           {"titles", kTitles},     {"drag", kDrag},
      {"tooltip", kTooltip}, {"usertime", kUserTime}, {"all", kTitles | kDrag | kTooltip | kUserTime}};
  Print("busy.seconds", seconds);
  Print("busy.windows", windows);
  for (const auto& [name, mask] : phases) {
    std::fprintf(stderr, "bench_busy_desktop: %s, %.0f s\n", name, seconds);
    const Usage g0 = ReadUsage(game), f0 = ReadUsage(floor);
    Run(x, desk, mask, seconds);
    const Usage g1 = ReadUsage(game), f1 = ReadUsage(floor);
    Rate(std::string("busy.") + name + ".game", g0, g1);
    Rate(std::string("busy.") + name + ".floor", f0, f1);
    Run(x, desk, 0, 1);
  }

  std::fprintf(stderr, "bench_busy_desktop: the dock, %d runs\n", latencyRuns);
  const Window dock = Dock(x);
  XSelectInput(x.d, stage, StructureNotifyMask);
  Window top = stage;
  while (Parent(x, top) != x.root && Parent(x, top) != 0) top = Parent(x, top);
  if (top != stage) XSelectInput(x.d, top, StructureNotifyMask);
  std::map<std::string, std::vector<double>> latency;
  for (int run = 0; run < latencyRuns; ++run) {
    latency["appear"].push_back(Follow(x, stage, [&] { XMapWindow(x.d, dock); }));
    latency["strut"].push_back(Follow(x, stage, [&] { SetStrut(x, dock, 60); }));
    // A dock that grows reserves what it grew by.
    latency["move"].push_back(Follow(x, stage, [&] {
      XMoveResizeWindow(x.d, dock, 0, x.height - 100, unsigned(x.width), 100);
      SetStrut(x, dock, 100);
    }));
    latency["hide"].push_back(Follow(x, stage, [&] { XUnmapWindow(x.d, dock); }));
    // Back as it was, before the next run appears.
    XMoveResizeWindow(x.d, dock, 0, x.height - 40, unsigned(x.width), 40);
    SetStrut(x, dock, 40);
    Run(x, desk, 0, 0.3);
  }
  for (const auto& [kind, v] : latency) PrintLatencies("dock." + kind, v);

  EndProcess(game);
  EndProcess(floor);
  XCloseDisplay(x.d);
  return 0;
}
