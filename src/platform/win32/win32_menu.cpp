#include "platform/win32/win32_menu.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/identity.h"

namespace plat::win32 {
namespace {

// The class of the menu thread's windows: the program's name and ".Menu".
const wchar_t* MenuClass() {
  static const std::wstring name = std::wstring(kProgramNameW) + L".Menu";
  return name.c_str();
}
constexpr UINT kMakeAnchor = WM_APP + 20;
constexpr UINT kTrack = WM_APP + 21;
constexpr UINT kDrop = WM_APP + 22;
constexpr UINT kQuit = WM_APP + 23;
constexpr UINT kDiscard = WM_APP + 24;

// A menu asked for, handed to the menu's thread.
struct Track {
  HMENU menu = nullptr;
  ::POINT at{};
  unsigned serial = 0;
  ::HWND anchor = nullptr;
  ::HWND before = nullptr;  // in front before the menu
  bool foreground = false;  // the game's thread got the foreground for the anchor
};

// The menu thread's own state, reached from its window.
struct HostState {
  ::HWND window;
  UINT msg;
  std::function<bool(::HWND)> takeForeground;
  std::map<unsigned, std::pair<::HWND, ::HWND>> closed;  // serial -> anchor, window in front before
};

bool OfThisProcess(DWORD thread) {
  const HANDLE h = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
  if (h == nullptr) return false;
  const DWORD process = GetProcessIdOfThread(h);
  CloseHandle(h);
  return process == GetCurrentProcessId();
}

::HWND MakeAnchor(::HWND host, ::POINT at) {
  // The menu's keys go to the foreground window, which must be shown to
  // hold the keyboard (the X focus under Wine): one pixel under the
  // pointer, cut away to nothing, made afresh for each menu (Wine does not
  // hand the X focus to a window shown again that still has the focus).
  // Owned by the thread's own window: an owner on another thread would
  // join the two threads' input.
  ::HWND anchor = CreateWindowExW(WS_EX_TOOLWINDOW, MenuClass(), L"", WS_POPUP, at.x, at.y, 1, 1, host, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (anchor == nullptr) return nullptr;
  ::HRGN nothing = ::CreateRectRgn(0, 0, 0, 0);
  if (nothing != nullptr && ::SetWindowRgn(anchor, nothing, FALSE) == 0) ::DeleteObject(nothing);
  ShowWindow(anchor, SW_SHOWNOACTIVATE);
  return anchor;
}

// The anchor goes; restore gives the window in front before the menu the
// foreground back, so that none is left with a window nobody sees (asked
// while the anchor may still hold it).
void DropAnchor(::HWND anchor, ::HWND before, bool restore) {
  if (restore && before != nullptr && IsWindow(before) && IsWindowVisible(before) && GetForegroundWindow() != before)
    SetForegroundWindow(before);
  DestroyWindow(anchor);
}

LRESULT CALLBACK HostProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CLOSE: return 0;  // Alt+F4 on the anchor: the program ends only through its menu
    case WM_ACTIVATEAPP:
      // Another application is activated: the menu ends, as it would at a
      // click elsewhere had it held the foreground. The game's own thread
      // taking the activation is not that.
      if (!w && !OfThisProcess(DWORD(l))) EndMenu();
      return 0;
    default: break;
  }
  auto* host = reinterpret_cast<HostState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  switch (msg) {
    case kMakeAnchor: return reinterpret_cast<LRESULT>(MakeAnchor(hwnd, *reinterpret_cast<const ::POINT*>(l)));
    case kTrack: {
      std::unique_ptr<Track> t(reinterpret_cast<Track*>(l));
      // Asked again from the anchor's own thread, which also gives it the
      // keyboard at once (Wine: the X focus; a request from the game's
      // thread reaches it later and may be overtaken). The keyboard is
      // taken and given again even where the anchor has it: Wine stamps its
      // X focus request with the time of the last message this thread
      // retrieved, and the activation ran before this one was retrieved,
      // with a time from before the click, which X refuses once the focus
      // has moved since. Without the foreground the menu is not shown: it
      // would not close at a click elsewhere, and its keys would go to the
      // program in front.
      UINT id = 0;
      if (t->foreground && host->takeForeground(t->anchor)) {
        SetFocus(nullptr);
        SetFocus(t->anchor);
        id = UINT(TrackPopupMenuEx(t->menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, t->at.x,
                                   t->at.y, t->anchor, nullptr));
        // As TrackPopupMenu's documentation asks, so that the next menu works.
        PostMessageW(hwnd, WM_NULL, 0, 0);
      } else {
        DropAnchor(t->anchor, t->before, GetForegroundWindow() == t->anchor);
        t->anchor = nullptr;
      }
      DestroyMenu(t->menu);
      if (PostMessageW(host->window, host->msg, WPARAM(t->serial), LPARAM(id))) {
        if (t->anchor != nullptr) host->closed[t->serial] = {t->anchor, t->before};
      } else if (t->anchor != nullptr) {
        DestroyWindow(t->anchor);
      }
      return 0;
    }
    case kDiscard: {
      // A request that never reached the thread's queue.
      const auto* t = reinterpret_cast<const Track*>(l);
      DropAnchor(t->anchor, t->before, t->foreground);
      return 0;
    }
    case kDrop: {
      auto it = host->closed.find(unsigned(w));
      if (it == host->closed.end()) return 0;
      const auto [anchor, before] = it->second;
      host->closed.erase(it);
      DropAnchor(anchor, before, l != 0);
      return 0;
    }
    case kQuit:
      EndMenu();
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace

MenuThread::MenuThread(::HWND window, UINT msg) : window_(window), msg_(msg) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ready == nullptr) return;
  thread_ = std::thread([this, ready] { Run(ready); });
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

MenuThread::~MenuThread() {
  if (host_ != nullptr) PostMessageW(host_, kQuit, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void MenuThread::Run(HANDLE ready) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = MenuClass();
  ::HWND host = nullptr;
  if (RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
    host = CreateWindowExW(WS_EX_TOOLWINDOW, MenuClass(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  HostState state{window_, msg_, [this](::HWND anchor) { return TakeForeground(anchor); }, {}};
  if (host != nullptr) SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  host_ = host;
  SetEvent(ready);
  if (host == nullptr) return;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  for (const auto& [serial, windows] : state.closed) DestroyWindow(windows.first);
  SetWindowLongPtrW(host, GWLP_USERDATA, 0);
  DestroyWindow(host);
}

::HWND MenuThread::Open(HMENU menu, ::POINT at, unsigned serial) {
  auto t = std::make_unique<Track>();
  t->menu = menu;
  t->at = at;
  t->serial = serial;
  t->before = GetForegroundWindow();
  if (host_ != nullptr)
    t->anchor = reinterpret_cast<::HWND>(SendMessageW(host_, kMakeAnchor, 0, reinterpret_cast<LPARAM>(&at)));
  if (t->anchor == nullptr) {
    DestroyMenu(menu);
    return nullptr;
  }
  // Now, while the right-click is being handled, the process may take the
  // foreground; without it the menu would not close at a click elsewhere.
  t->foreground = TakeForeground(t->anchor);
  const ::HWND anchor = t->anchor;
  if (refusal_ == Refusal::Post || !PostMessageW(host_, kTrack, 0, reinterpret_cast<LPARAM>(t.get()))) {
    // The anchor may hold the foreground: it goes now, on its own thread
    // (a sent message needs no room in the queue; where the thread has
    // gone, its windows went with it).
    SendMessageW(host_, kDiscard, 0, reinterpret_cast<LPARAM>(t.get()));
    DestroyMenu(menu);
    return nullptr;
  }
  t.release();
  return anchor;
}

bool MenuThread::TakeForeground(::HWND anchor) const {
  if (refusal_ == Refusal::Foreground) return false;
  return SetForegroundWindow(anchor) != 0;
}

void MenuThread::Done(unsigned serial, bool restore) {
  if (host_ != nullptr) PostMessageW(host_, kDrop, WPARAM(serial), restore ? 1 : 0);
}

}  // namespace plat::win32
