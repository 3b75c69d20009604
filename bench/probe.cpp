// Watches a program's windows from outside, through the X server's own
// events (maps, unmaps, moves, resizes, shape changes), timestamped with
// CLOCK_MONOTONIC, and drives the pointer with xdotool. Prints key=value lines.
//
//   probe startup [--need ROLE[:shaped],...] -- command [args...]
//       time from exec until every ROLE window is viewable (and shaped),
//       then the program's peak resident memory; the program is then ended
//   probe match [--rest-s N] [--celebration-s N] [--log FILE] -- command [args...]
//       the whole game: start-up, rest in "waits", a match with the pointer
//       still (the bear wins), then matches driven until a clean sweep and its
//       celebration; CPU, wake-ups, memory and timing of what the window
//       system saw
//
// Windows are told apart by WM_WINDOW_ROLE. Programs that cannot set it (a
// Win32 program under Wine) name their windows by creation order instead:
// --class C --roles-in-order R1,R2,... gives the named windows of WM_CLASS C
// those roles in the order they were created, the last to every later one
// (nameless and "Default IME" windows get none). A managed window is reparented
// into the window manager's frame: its position on the root comes from the
// synthetic ConfigureNotify the manager sends, or from the frame's own
// ConfigureNotify plus the window's offset inside it; it is viewable when it
// and its frame are both mapped.
#include "proc.h"
#include "tick_rhythm.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <dirent.h>
#include <poll.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::EndProcess;
using bench::NowMs;
using bench::ReadFile;
using bench::StatusField;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "probe: %s\n", why.c_str());
  std::exit(1);
}

// --- processes ---------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    execvp(args[0], args.data());
    std::fprintf(stderr, "probe: cannot run %s\n", args[0]);
    _exit(127);
  }
  return pid;
}

// --- /proc -------------------------------------------------------------

struct Usage {
  double t = 0;          // when read, ms
  double statMs = 0;     // utime + stime of the process (clock ticks), ms
  double runNs = 0;      // time on a CPU of every thread (schedstat), ns
  long wakeups = 0;      // voluntary + involuntary switches of every thread
  long wakeupsMain = 0;  // the same, main thread only
  int threads = 0;
};

Usage ReadUsage(pid_t pid) {
  Usage u;
  u.t = NowMs();
  const std::string base = "/proc/" + std::to_string(pid);
  const std::string stat = ReadFile(base + "/stat");
  const auto close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string x; fields >> x;) f.push_back(x);
    if (f.size() > 12) {
      const double tick = double(sysconf(_SC_CLK_TCK));
      u.statMs = (std::stod(f[11]) + std::stod(f[12])) * 1000.0 / tick;  // fields 14, 15
    }
  }
  u.wakeupsMain = bench::Switches(ReadFile(base + "/status"));
  const bench::ThreadTotals all = bench::ReadThreadTotals(pid);
  u.runNs = all.runNs;
  u.wakeups = all.wakeups;
  u.threads = all.threads;
  return u;
}

long VmHWMKiB(pid_t pid) { return StatusField(ReadFile("/proc/" + std::to_string(pid) + "/status"), "VmHWM:"); }

// --- statistics ----------------------------------------------------------

struct Stats {
  std::size_t n = 0;
  double median = 0, worst = 0;  // worst: the value farthest from the target
};

Stats Summarise(std::vector<double> v, double target) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  s.worst = v.front();
  for (double x : v)
    if (std::fabs(x - target) > std::fabs(s.worst - target)) s.worst = x;
  return s;
}

void Print(const std::string& key, double value) { std::printf("%s=%.3f\n", key.c_str(), value); }
void Print(const std::string& key, const Stats& s, double target) {
  std::printf("%s.n=%zu\n", key.c_str(), s.n);
  if (s.n == 0) return;
  Print(key + ".target", target);
  Print(key + ".median", s.median);
  Print(key + ".worst", s.worst);
}

// --- the observer ----------------------------------------------------------

enum class Kind { Create, Map, Unmap, Move, Size, Shape, Destroy };
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Create: return "create";
    case Kind::Map: return "map";
    case Kind::Unmap: return "unmap";
    case Kind::Move: return "move";
    case Kind::Size: return "size";
    case Kind::Shape: return "shape";
    case Kind::Destroy: return "destroy";
  }
  return "?";
}

struct Event {
  double t;
  Kind kind;
  Window w;
  std::string role;
  int x, y, width, height;  // root position and size after the event
};

struct Win {
  std::string role;
  bool selfMapped = false;
  Window frame = 0;                // the root child holding it; 0 when it is one itself
  int x = 0, y = 0, w = 0, h = 0;  // on the root
  int offX = 0, offY = 0;          // inside its frame
  bool viewable = false;
  bool shaped = false;
  bool placed = false;
  std::string windowClass, instance, name;  // WM_CLASS and WM_NAME
};

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Roles by creation order, for windows without WM_WINDOW_ROLE.
struct RoleOrder {
  std::vector<std::string> roles;
  std::string windowClass;
};

class Observer {
 public:
  explicit Observer(RoleOrder order = {}) : order_(std::move(order)) {
    dpy_ = XOpenDisplay(nullptr);
    if (dpy_ == nullptr) Die("cannot open the display");
    XSetErrorHandler(IgnoreErrors);
    root_ = DefaultRootWindow(dpy_);
    int err = 0;
    if (!XShapeQueryExtension(dpy_, &shapeBase_, &err)) Die("the X server has no Shape extension");
    roleAtom_ = XInternAtom(dpy_, "WM_WINDOW_ROLE", False);
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~Observer() { XCloseDisplay(dpy_); }

  const std::vector<Event>& log() const { return log_; }
  const std::map<Window, Win>& windows() const { return wins_; }
  std::function<void(const Event&)> onEvent;

  // Handles events until deadline (ms, monotonic).
  void PumpUntil(double deadline) {
    for (;;) {
      while (XPending(dpy_) > 0) {
        const double t = NowMs();
        while (XPending(dpy_) > 0) {
          XEvent e;
          XNextEvent(dpy_, &e);
          Handle(e, t);
        }
      }
      const double left = deadline - NowMs();
      if (left <= 0) return;
      pollfd pfd{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&pfd, 1, int(std::ceil(left)));
    }
  }
  void PumpFor(double ms) { PumpUntil(NowMs() + ms); }

  // The viewable window of that role (the first, if several).
  const Win* Find(const std::string& role) const {
    for (const auto& [id, w] : wins_)
      if (w.role == role && w.viewable) return &w;
    return nullptr;
  }
  bool Viewable(const std::string& role) const { return Find(role) != nullptr; }

  void Dump(const std::string& path, double t0) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    for (const Event& e : log_)
      std::fprintf(f, "%10.3f %-8s %-12s 0x%lx %d,%d %dx%d\n", e.t - t0, KindName(e.kind), e.role.c_str(), e.w, e.x,
                   e.y, e.width, e.height);
    std::fclose(f);
  }

 private:
  void Track(Window id) {
    XSelectInput(dpy_, id, StructureNotifyMask | PropertyChangeMask);
    XShapeSelectInput(dpy_, id, ShapeNotifyMask);
    Win w;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy_, id, &a)) return;
    w.selfMapped = a.map_state != IsUnmapped;
    w.x = a.x;
    w.y = a.y;
    w.w = a.width;
    w.h = a.height;
    w.role = ReadRole(id);
    Bool bShaped = False, cShaped = False;
    int xb, yb, xc, yc;
    unsigned wb, hb, wc, hc;
    if (XShapeQueryExtents(dpy_, id, &bShaped, &xb, &yb, &wb, &hb, &cShaped, &xc, &yc, &wc, &hc)) w.shaped = bShaped;
    wins_[id] = w;
    if (w.role.empty() && !order_.roles.empty()) {
      ordered_.push_back(id);
      ReadNames(id);
      AssignOrderedRoles(NowMs());
    }
    // Frames and windows without a role yet are logged under "-".
    log_.push_back({NowMs(), Kind::Create, id, w.role.empty() ? "-" : w.role, w.x, w.y, w.w, w.h});
    SetParent(id, Parent(id));
  }

  std::string ReadRole(Window id) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string role;
    if (XGetWindowProperty(dpy_, id, roleAtom_, 0, 64, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        data != nullptr) {
      if (format == 8) role.assign(reinterpret_cast<char*>(data), n);
      XFree(data);
    }
    return role;
  }

  void ReadNames(Window id) {
    auto it = wins_.find(id);
    if (it == wins_.end()) return;
    XClassHint hint{};
    if (XGetClassHint(dpy_, id, &hint)) {
      it->second.windowClass = hint.res_class ? hint.res_class : "";
      it->second.instance = hint.res_name ? hint.res_name : "";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    char* name = nullptr;
    if (XFetchName(dpy_, id, &name) && name) {
      it->second.name = name;
      XFree(name);
    }
  }

  void AssignOrderedRoles(double t) {
    std::size_t k = 0;
    for (Window id : ordered_) {
      auto it = wins_.find(id);
      if (it == wins_.end()) continue;
      Win& w = it->second;
      if (w.windowClass != order_.windowClass && w.instance != order_.windowClass) continue;
      if (w.name.empty() || w.name == "Default IME") continue;
      const std::string& role = order_.roles[std::min(k++, order_.roles.size() - 1)];
      if (w.role != role) {
        w.role = role;
        Refresh(id, t);
      }
    }
  }

  Window Parent(Window id) {
    Window r, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy_, id, &r, &parent, &kids, &n) && kids) XFree(kids);
    return parent;
  }

  // The child of the root that holds window id (id itself when it is one).
  Window TopLevel(Window id) {
    for (int depth = 0; depth < 16; ++depth) {
      const Window p = Parent(id);
      if (p == 0 || p == root_) return id;
      id = p;
    }
    return id;
  }

  void SetParent(Window id, Window parent) {
    auto it = wins_.find(id);
    if (it == wins_.end()) return;
    Win& w = it->second;
    if (parent == root_ || parent == 0) {
      w.frame = 0;
    } else {
      w.frame = TopLevel(parent);
      Window child;
      XTranslateCoordinates(dpy_, id, w.frame, 0, 0, &w.offX, &w.offY, &child);
    }
    Refresh(id, NowMs());
  }

  // Recomputes what follows from the tracked state and logs what changed.
  void Refresh(Window id, double t) {
    auto it = wins_.find(id);
    if (it == wins_.end()) return;
    Win& w = it->second;
    bool viewable = w.selfMapped;
    if (w.frame != 0) {
      auto f = wins_.find(w.frame);
      viewable = viewable && f != wins_.end() && f->second.selfMapped;
    }
    if (viewable != w.viewable) {
      w.viewable = viewable;
      Log(t, viewable ? Kind::Map : Kind::Unmap, id, w);
    }
  }

  void Placed(Window id, double t, int x, int y, int width, int height) {
    auto it = wins_.find(id);
    if (it == wins_.end()) return;
    Win& w = it->second;
    const bool moved = x != w.x || y != w.y;
    const bool sized = width != w.w || height != w.h;
    w.x = x;
    w.y = y;
    w.w = width;
    w.h = height;
    if (moved || !w.placed) Log(t, Kind::Move, id, w);
    if (sized) Log(t, Kind::Size, id, w);
    w.placed = true;
  }

  void Log(double t, Kind k, Window id, const Win& w) {
    if (w.role.empty()) return;
    log_.push_back({t, k, id, w.role, w.x, w.y, w.w, w.h});
    if (onEvent) onEvent(log_.back());
  }

  void Handle(XEvent& e, double t) {
    if (e.type == shapeBase_ + ShapeNotify) {
      auto& se = reinterpret_cast<XShapeEvent&>(e);
      if (se.kind != ShapeBounding) return;
      auto it = wins_.find(se.window);
      if (it == wins_.end()) return;
      it->second.shaped = se.shaped;
      Log(t, Kind::Shape, se.window, it->second);
      return;
    }
    switch (e.type) {
      case CreateNotify:
        if (e.xcreatewindow.parent == root_) Track(e.xcreatewindow.window);
        break;
      case ReparentNotify:
        if (e.xreparent.event == e.xreparent.window) SetParent(e.xreparent.window, e.xreparent.parent);
        break;
      case MapNotify:
      case UnmapNotify: {
        const Window id = e.type == MapNotify ? e.xmap.window : e.xunmap.window;
        const Window ev = e.type == MapNotify ? e.xmap.event : e.xunmap.event;
        if (ev != id) break;
        auto it = wins_.find(id);
        if (it == wins_.end()) break;
        it->second.selfMapped = e.type == MapNotify;
        Refresh(id, t);
        for (auto& [cid, c] : wins_)
          if (c.frame == id) Refresh(cid, t);
        break;
      }
      case ConfigureNotify: {
        const XConfigureEvent& c = e.xconfigure;
        if (c.event != c.window) break;
        auto it = wins_.find(c.window);
        if (it == wins_.end()) break;
        Win& w = it->second;
        if (c.send_event || w.frame == 0) {
          Placed(c.window, t, c.x, c.y, c.width, c.height);
        } else {
          Window child;
          XTranslateCoordinates(dpy_, c.window, w.frame, 0, 0, &w.offX, &w.offY, &child);
          const auto f = wins_.find(w.frame);
          if (f != wins_.end()) Placed(c.window, t, f->second.x + w.offX, f->second.y + w.offY, c.width, c.height);
        }
        for (auto& [cid, cw] : wins_)
          if (cw.frame == c.window) Placed(cid, t, c.x + cw.offX, c.y + cw.offY, cw.w, cw.h);
        break;
      }
      case DestroyNotify: {
        if (e.xdestroywindow.event != e.xdestroywindow.window) break;
        auto it = wins_.find(e.xdestroywindow.window);
        if (it == wins_.end()) break;
        Log(t, Kind::Destroy, it->first, it->second);
        wins_.erase(it);
        break;
      }
      case PropertyNotify:
        if (e.xproperty.atom == roleAtom_) {
          auto it = wins_.find(e.xproperty.window);
          if (it != wins_.end()) {
            it->second.role = ReadRole(e.xproperty.window);
            Refresh(e.xproperty.window, t);
          }
        } else if ((e.xproperty.atom == XA_WM_CLASS || e.xproperty.atom == XA_WM_NAME) &&
                   std::find(ordered_.begin(), ordered_.end(), e.xproperty.window) != ordered_.end()) {
          ReadNames(e.xproperty.window);
          AssignOrderedRoles(t);
        }
        break;
      default: break;
    }
  }

  Display* dpy_ = nullptr;
  Window root_ = 0;
  int shapeBase_ = 0;
  Atom roleAtom_ = 0;
  RoleOrder order_;
  std::vector<Window> ordered_;  // windows without a role, in creation order
  std::map<Window, Win> wins_;
  std::vector<Event> log_;
};

// --- the pointer through xdotool ------------------------------------------

class Pointer {
 public:
  ~Pointer() { Reap(true); }
  // Moves without waiting for xdotool to finish.
  void MoveTo(int x, int y) {
    pending_.push_back(Spawn({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}));
    Reap(false);
  }
  // Presses and releases the left button at (x, y); returns the time when
  // the press had been sent (xdotool returned) and how long that took.
  std::pair<double, double> ClickAt(int x, int y) {
    Reap(true);
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    const double t0 = NowMs();
    Run({"xdotool", "mousedown", "1"});
    const double t1 = NowMs();
    Run({"xdotool", "mouseup", "1"});
    return {t1, t1 - t0};
  }

 private:
  static void Run(const std::vector<std::string>& argv) { waitpid(Spawn(argv), nullptr, 0); }
  void Reap(bool all) {
    std::vector<pid_t> still;
    for (pid_t p : pending_)
      if (waitpid(p, nullptr, all ? 0 : WNOHANG) != p) still.push_back(p);
    pending_ = still;
  }
  std::vector<pid_t> pending_;
};

// --- options -----------------------------------------------------------------

struct Options {
  std::vector<std::string> command;
  std::vector<std::pair<std::string, bool>> need;  // role, must be shaped
  double restS = 30, celebrationS = 30;
  std::string logPath;
  RoleOrder order;
};

Options Parse(int argc, char** argv) {
  Options o;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) Die("option " + a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--need") {
      std::stringstream s(v);
      for (std::string item; std::getline(s, item, ',');) {
        const auto colon = item.find(':');
        o.need.emplace_back(item.substr(0, colon), colon != std::string::npos && item.substr(colon + 1) == "shaped");
      }
    } else if (a == "--rest-s") {
      o.restS = std::stod(v);
    } else if (a == "--celebration-s") {
      o.celebrationS = std::stod(v);
    } else if (a == "--log") {
      o.logPath = v;
    } else if (a == "--roles-in-order") {
      std::stringstream s(v);
      for (std::string item; std::getline(s, item, ',');) o.order.roles.push_back(item);
    } else if (a == "--class") {
      o.order.windowClass = v;
    } else {
      Die("unknown option " + a);
    }
  }
  for (; i < argc; ++i) o.command.emplace_back(argv[i]);
  if (o.command.empty()) Die("no command given");
  return o;
}

bool Ready(const Observer& obs, const std::vector<std::pair<std::string, bool>>& need) {
  for (const auto& [role, shaped] : need) {
    const Win* w = obs.Find(role);
    if (w == nullptr || (shaped && !w->shaped)) return false;
  }
  return true;
}

// Pumps until cond holds; false on timeout or when the program has ended.
bool WaitFor(Observer& obs, pid_t pid, const std::function<bool()>& cond, double timeoutMs,
             const std::function<void()>& each = {}) {
  const double deadline = NowMs() + timeoutMs;
  while (!cond()) {
    if (NowMs() > deadline) return false;
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) Die("the program ended unexpectedly");
    obs.PumpFor(each ? 5 : 20);
    if (each) each();
  }
  return true;
}

// --- probe startup -------------------------------------------------------------

int Startup(const Options& o) {
  Observer obs(o.order);
  std::optional<double> ready;
  pid_t pid = 0;
  double cpuMs = 0;  // the program's time on a CPU until then
  obs.onEvent = [&](const Event& e) {
    if (!ready && Ready(obs, o.need)) {
      ready = e.t;
      cpuMs = ReadUsage(pid).runNs / 1e6;
    }
  };
  const double t0 = NowMs();
  pid = Spawn(o.command);
  if (!WaitFor(
          obs, pid, [&] { return ready.has_value(); }, 30000)) {
    EndProcess(pid);
    Die("the windows did not all appear within 30 s");
  }
  Print("startup_ms", *ready - t0);
  Print("startup_cpu_ms", cpuMs);
  obs.PumpFor(1000);
  if (!o.logPath.empty()) obs.Dump(o.logPath, t0);
  Print("vmhwm_kib", double(VmHWMKiB(pid)));
  EndProcess(pid);
  return 0;
}

// --- probe match -----------------------------------------------------------------

// The pointer while the program is at rest and during a still bout: away
// from every window of the stage.
constexpr int kRestX = 200, kRestY = 200;

struct Bout {
  int match = 0, index = 0;
  bool driven = false;
  double click = 0, clickCost = 0;  // the press of the start click
  double play = 0;                  // the wrestlers appeared
  double contact = 0;               // the message box went away
  double end = 0;                   // the message box came back with the winner
  Usage atPlay, atEnd;
};

void Rate(const std::string& key, const Usage& a, const Usage& b) {
  const double s = (b.t - a.t) / 1000.0;
  Print(key + ".seconds", s);
  Print(key + ".cpu_pct_stat", 100.0 * (b.statMs - a.statMs) / 1000.0 / s);
  Print(key + ".cpu_pct", 100.0 * (b.runNs - a.runNs) / 1e9 / s);
  Print(key + ".wakeups_per_s", double(b.wakeups - a.wakeups) / s);
  Print(key + ".wakeups_main_per_s", double(b.wakeupsMain - a.wakeupsMain) / s);
  Print(key + ".threads", b.threads);
}

std::vector<const Event*> Of(const std::vector<Event>& log, const std::string& role, double from, double to) {
  std::vector<const Event*> out;
  for (const Event& e : log)
    if (e.role == role && e.t >= from && e.t <= to) out.push_back(&e);
  return out;
}

const Event* First(const std::vector<Event>& log, const std::string& role, Kind k, double after) {
  for (const Event& e : log)
    if (e.role == role && e.kind == k && e.t > after) return &e;
  return nullptr;
}

// Hops of a wrestler between from and to: moves two pixels up at the same
// left, then back down.
struct Hop {
  double up, down;
};
std::vector<Hop> Hops(const std::vector<Event>& log, const std::string& role, double from, double to) {
  std::vector<Hop> hops;
  const Event* prev = nullptr;
  const Event* up = nullptr;
  for (const Event* e : Of(log, role, from, to)) {
    if (e->kind != Kind::Move) continue;
    if (prev && e->x == prev->x && e->y == prev->y - 2) {
      up = e;
    } else if (up && prev == up && e->x == prev->x && e->y == prev->y + 2) {
      hops.push_back({up->t, e->t});
      up = nullptr;
    } else {
      up = nullptr;
    }
    prev = e;
  }
  return hops;
}

int Match(const Options& o) {
  Observer obs(o.order);
  Pointer pointer;
  const std::vector<std::pair<std::string, bool>> stage = {
      {"FrmBase", true}, {"frmPow", true}, {"FrmMbox", false}, {"frmPlayer", true}};

  pointer.MoveTo(kRestX, kRestY);
  const double t0 = NowMs();
  const pid_t pid = Spawn(o.command);
  if (!WaitFor(
          obs, pid, [&] { return Ready(obs, stage); }, 30000)) {
    EndProcess(pid);
    Die("the stage did not appear within 30 s");
  }
  Print("startup_ms", NowMs() - t0);
  obs.PumpFor(1000);
  Print("vmhwm_startup_kib", double(VmHWMKiB(pid)));

  // At rest in "waits".
  std::fprintf(stderr, "probe: at rest, pid %d\n", int(pid));
  const Usage rest0 = ReadUsage(pid);
  obs.PumpFor(o.restS * 1000);
  Rate("rest", rest0, ReadUsage(pid));

  auto clickMbox = [&]() {
    const Win* m = obs.Find("FrmMbox");
    if (m == nullptr) Die("the message box is not on the screen");
    const auto press = pointer.ClickAt(m->x + 20, m->y + 8);
    pointer.MoveTo(kRestX, kRestY);
    return press;
  };

  // The driver: the rhythm of a player who wins by the game's rules
  // (tests/e2e/tick_rhythm.h), on what this observer sees of the stage.
  std::optional<e2e::TickRhythm> rhythm;
  auto startDriving = [&] {
    const Win* boy = obs.Find("frmPlayer");
    if (boy == nullptr) return;
    rhythm.emplace(boy->y, boy->x);
    const e2e::TickRhythm::Move m = rhythm->Start(e2e::TickRhythm::Clock::now());
    pointer.MoveTo(m.x, m.y);
  };
  auto drive = [&] {
    const Win* boy = obs.Find("frmPlayer");
    const Win* bear = obs.Find("frmCom");
    if (!rhythm || boy == nullptr || bear == nullptr) return;
    const auto now = e2e::TickRhythm::Clock::now();
    if (!rhythm->Due({boy->x, boy->y, bear->y, obs.Viewable("FrmMbox")}, now)) return;
    const e2e::TickRhythm::Move m = rhythm->Take(now);
    pointer.MoveTo(m.x, m.y);
  };

  std::vector<Bout> bouts;
  int sweepMatch = -1;
  double celebration = 0, celebrationEnd = 0;
  Usage cel0, cel1;
  for (int match = 0; match < 4 && sweepMatch < 0; ++match) {
    clickMbox();  // "waits": the bout is set up
    int wins = 0;
    for (int b = 0; b < 3; ++b) {
      if (!WaitFor(
              obs, pid, [&] { return obs.Viewable("FrmDisp") && obs.Viewable("FrmMbox"); }, 10000))
        Die("the bout was not set up");
      obs.PumpFor(300);
      Bout bout;
      bout.match = match;
      bout.index = b;
      bout.driven = match > 0;
      std::tie(bout.click, bout.clickCost) = clickMbox();
      if (!WaitFor(
              obs, pid, [&] { return obs.Viewable("frmCom") && obs.Viewable("frmPlayer") && !obs.Viewable("FrmDisp"); },
              10000))
        Die("the bout did not start");
      bout.play = NowMs();
      bout.atPlay = ReadUsage(pid);
      if (bout.driven) startDriving();
      if (!WaitFor(
              obs, pid, [&] { return !obs.Viewable("FrmMbox"); }, 120000, drive))
        Die("the wrestlers never met");
      bout.contact = NowMs();
      if (!WaitFor(
              obs, pid, [&] { return obs.Viewable("FrmMbox"); }, 120000, drive))
        Die("the bout did not end");
      bout.atEnd = ReadUsage(pid);
      bout.end = NowMs();
      rhythm.reset();
      pointer.MoveTo(kRestX, kRestY);
      // The winner is the one that did not fall: the loser moves last.
      const Event* last = nullptr;
      for (const Event& e : obs.log())
        if ((e.role == "frmPlayer" || e.role == "frmCom") && e.t >= bout.play && e.t <= bout.end) last = &e;
      if (last && last->role == "frmCom") ++wins;
      bouts.push_back(bout);
    }
    if (wins == 3) {
      sweepMatch = match;
      if (!WaitFor(
              obs, pid, [&] { return obs.Viewable("frmRGNCommon"); }, 15000))
        Die("no confetti after the sweep");
      celebration = NowMs();
      // For profilers waiting to attach.
      std::fprintf(stderr, "probe: celebration running, pid %d\n", int(pid));
      obs.PumpFor(1000);
      cel0 = ReadUsage(pid);
      obs.PumpFor(o.celebrationS * 1000);
      cel1 = ReadUsage(pid);
      clickMbox();
      if (!WaitFor(
              obs, pid, [&] { return !obs.Viewable("frmRGNCommon"); }, 10000))
        Die("the confetti did not end");
      celebrationEnd = NowMs();
    } else {
      if (!WaitFor(
              obs, pid, [&] { return !obs.Viewable("frmCom"); }, 10000))
        Die("the match did not end");
    }
    obs.PumpFor(500);
  }
  Print("vmhwm_after_match_kib", double(VmHWMKiB(pid)));
  EndProcess(pid);
  if (!o.logPath.empty()) obs.Dump(o.logPath, t0);

  const std::vector<Event>& log = obs.log();
  Print("bouts", double(bouts.size()));
  Print("sweep", sweepMatch >= 0 ? 1 : 0);

  // CPU during the driven bouts, from the wrestlers' appearance to the result.
  double playMs = 0, playRunNs = 0, playStatMs = 0;
  long playWake = 0;
  for (const Bout& b : bouts) {
    if (!b.driven) continue;
    playMs += b.atEnd.t - b.atPlay.t;
    playRunNs += b.atEnd.runNs - b.atPlay.runNs;
    playStatMs += b.atEnd.statMs - b.atPlay.statMs;
    playWake += b.atEnd.wakeups - b.atPlay.wakeups;
  }
  Print("play.seconds", playMs / 1000);
  if (playMs > 0) {
    Print("play.cpu_pct", 100.0 * playRunNs / 1e6 / playMs);
    Print("play.cpu_pct_stat", 100.0 * playStatMs / playMs);
    Print("play.wakeups_per_s", double(playWake) * 1000 / playMs);
  }
  if (sweepMatch >= 0) Rate("celebration", cel0, cel1);

  // Timer periods: successive ticks, each seen by its first hop, in the bouts
  // with the pointer still (their ticks have at most the bear's one hop).
  std::vector<double> approach, grapple, drivenPeriods, hops, startSeq, pause1, pause2, flight;
  for (const Bout& b : bouts) {
    std::vector<double> marks;
    for (const char* role : {"frmPlayer", "frmCom"})
      for (const Hop& h : Hops(log, role, b.play, b.end)) {
        marks.push_back(h.up);
        hops.push_back(h.down - h.up);
      }
    std::sort(marks.begin(), marks.end());
    std::vector<double> ticks;
    for (double m : marks)
      if (ticks.empty() || m - ticks.back() > 150) ticks.push_back(m);
    // A gap of n periods (ticks without a hop lie between) counts as n.
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      const double gap = ticks[i] - ticks[i - 1];
      const double n = std::round(gap / 200);
      if (n < 1 || n > 3) continue;
      const double dt = gap / n;
      const bool sameApproach = ticks[i] < b.contact && ticks[i - 1] < b.contact;
      const bool sameGrapple = ticks[i - 1] > b.contact;
      if (!b.driven && sameApproach) approach.push_back(dt);
      if (!b.driven && sameGrapple) grapple.push_back(dt);
      if (b.driven && (sameApproach || sameGrapple)) drivenPeriods.push_back(dt);
    }
    // The start sequence: the press, one second, the face-off figure goes.
    if (const Event* gone = First(log, "FrmDisp", Kind::Unmap, b.click)) startSeq.push_back(gone->t - b.click);
    // EndBout: the loser's last change, one second, the winner's message
    // box; two seconds more, the next change of the stage.
    const Event* last = nullptr;
    for (const Event& e : log)
      if ((e.role == "frmPlayer" || e.role == "frmCom") && e.t >= b.play && e.t < b.end) last = &e;
    const Event* shown = First(log, "FrmMbox", Kind::Map, b.play);
    if (last && shown) pause1.push_back(shown->t - last->t);
    if (shown) {
      const Event* next = nullptr;
      for (const Event& e : log)
        // Only the game's own windows: other clients create windows too.
        if (e.t > shown->t && e.role != "FrmMbox" && e.role != "-") {
          next = &e;
          break;
        }
      const bool sweepEnd = b.match == sweepMatch && b.index == 2;
      if (next && !sweepEnd) pause2.push_back(next->t - shown->t);
      if (next && sweepEnd) Print("endmatch_sweep_4000_ms", next->t - shown->t);
    }
    // The loser's flight: five steps with 100 ms sleeps, after the winner's
    // change of pose.
    if (last) {
      const std::string winner = last->role == "frmCom" ? "frmPlayer" : "frmCom";
      double posed = 0;
      for (const Event& e : log)
        if (e.role == winner && e.kind == Kind::Shape && e.t >= b.play && e.t < last->t) posed = e.t;
      std::vector<double> moves;
      for (const Event* e : Of(log, last->role, posed, last->t))
        if (e->kind == Kind::Move) moves.push_back(e->t);
      if (moves.size() >= 6)
        for (std::size_t i = moves.size() - 5; i < moves.size(); ++i) flight.push_back(moves[i] - moves[i - 1]);
    }
  }
  Print("timer2_period_ms", Summarise(approach, 200), 200);
  Print("timer1_period_ms", Summarise(grapple, 200), 200);
  Print("driven_tick_period_ms", Summarise(drivenPeriods, 200), 200);
  Print("hop_ms", Summarise(hops, 100), 100);
  Print("flight_step_ms", Summarise(flight, 100), 100);
  Print("start_sequence_ms", Summarise(startSeq, 1000), 1000);
  Print("endbout_1s_ms", Summarise(pause1, 1000), 1000);
  Print("endbout_2s_ms", Summarise(pause2, 2000), 2000);
  double clickCost = 0;
  for (const Bout& b : bouts) clickCost = std::max(clickCost, b.clickCost);
  Print("click_uncertainty_ms", clickCost);

  // The celebration: every confetti move replaces a window's shape.
  if (sweepMatch >= 0) {
    std::vector<double> any, per;
    std::map<Window, double> lastOf;
    double prev = 0;
    for (const Event& e : log) {
      if (e.role != "frmRGNCommon" || e.kind != Kind::Shape || e.t < celebration || e.t > celebrationEnd) continue;
      if (prev > 0) any.push_back(e.t - prev);
      prev = e.t;
      if (auto it = lastOf.find(e.w); it != lastOf.end()) per.push_back(e.t - it->second);
      lastOf[e.w] = e.t;
    }
    Print("confetti_move_interval_ms", Summarise(any, 40), 40);
    Print("confetti_object_period_ms", Summarise(per, 120), 120);
    Print("confetti_windows", double(lastOf.size()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Die("usage: probe startup|match [options] -- command [args...]");
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const Options o = Parse(argc, argv);
  if (mode == "startup") return Startup(o);
  if (mode == "match") return Match(o);
  Die("unknown mode " + mode);
}
