#include "platform/win32/win32_platform.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/identity.h"
#include "platform/win32/dpi.h"
#include "platform/win32/win32_form.h"
#include "platform/win32/win32_picture.h"

namespace plat::win32 {
namespace {

// The hidden owner's class and title, by which a second start finds it, and
// the message that asks it to bring the stage forward: all named after the
// program.
const wchar_t* OwnerClass() {
  static const std::wstring name = std::wstring(kProgramNameW) + L".Owner";
  return name.c_str();
}
constexpr const wchar_t* kOwnerTitle = kProgramNameW;
constexpr UINT kMenuClosed = WM_APP + 1;  // wParam the menu's serial, lParam the chosen id or 0
constexpr UINT_PTR kScreenTimer = 1;
const wchar_t* ComeForwardMessage() {
  static const std::wstring name = std::wstring(kProgramNameW) + L".ComeForward";
  return name.c_str();
}
constexpr DWORD kMsgFltAllow = 1;  // MSGFLT_ALLOW
// A burst of display and work-area messages ends in one ScreenChanged.
constexpr UINT kScreenSettleMs = 100;

// plat::HWND is a whole number; this gives the system's handle.
::HWND SysWnd(HWND h) { return reinterpret_cast<::HWND>(h); }

int PrimaryDpi() {
  HMONITOR monitor = MonitorFromPoint(::POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  if (monitor != nullptr && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && y > 0) return int(y);
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

// A GDI region of the rectangles, each multiplied by scale; null on failure.
::HRGN SystemRegion(const Region& region, int scale) {
  const std::vector<RECT>& rects = region.Rects();
  if (rects.size() <= 1) {
    const RECT r = rects.empty() ? RECT{0, 0, 0, 0} : rects.front();
    return ::CreateRectRgn(r.left * scale, r.top * scale, r.right * scale, r.bottom * scale);
  }
  // The rectangles are already banded as RGNDATA wants them (region.h).
  std::vector<DWORD> data((sizeof(::RGNDATAHEADER) + rects.size() * sizeof(::RECT)) / sizeof(DWORD));
  auto* block = reinterpret_cast<RGNDATA*>(data.data());
  const RECT bounds = region.Bounds();
  block->rdh.dwSize = sizeof(::RGNDATAHEADER);
  block->rdh.iType = sdk::kRdhRectangles;
  block->rdh.nCount = DWORD(rects.size());
  block->rdh.nRgnSize = DWORD(rects.size() * sizeof(::RECT));
  block->rdh.rcBound = ::RECT{bounds.left * scale, bounds.top * scale, bounds.right * scale, bounds.bottom * scale};
  auto* out = reinterpret_cast<::RECT*>(block->Buffer);
  for (std::size_t i = 0; i < rects.size(); ++i)
    out[i] = ::RECT{rects[i].left * scale, rects[i].top * scale, rects[i].right * scale, rects[i].bottom * scale};
  return ::ExtCreateRegion(nullptr, DWORD(data.size() * sizeof(DWORD)), block);
}

RECT Logical(const ::RECT& r, int scale) {
  return RECT{ToLogical(r.left, scale), ToLogical(r.top, scale), ToLogical(r.right, scale), ToLogical(r.bottom, scale)};
}

// The menu of the items; ids index clicks from 1.
HMENU BuildMenu(const std::vector<MenuItem>& items, std::vector<std::function<void()>>& clicks) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : items) {
    if (item.caption == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (!item.submenu.empty()) {
      AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(BuildMenu(item.submenu, clicks)),
                  Wide(item.caption).c_str());
    } else {
      clicks.push_back(item.Click);
      AppendMenuW(menu, MF_STRING, UINT_PTR(clicks.size()), Wide(item.caption).c_str());
    }
  }
  return menu;
}

}  // namespace

Win32Platform::Win32Platform(std::string appTitle) : appTitle_(std::move(appTitle)) {
  formHost_.timing = &timing_;
  formHost_.FormMade = [this](HWND hwnd, Win32Form& form) { FormCreated(hwnd, form); };
  formHost_.FormGone = [this](HWND hwnd) { FormUnloading(hwnd); };
  formHost_.BoxOpened = [this](Win32Form& form) { BeginModal(form); };
  formHost_.BoxClosed = [this](Win32Form& form) { EndModal(form); };
  formHost_.BlockedPress = [this] { return BringModalForward(); };
  formHost_.KeyboardAsked = [this](::HWND form) { return GrantActivation(form); };
  formHost_.DpiChanged = [this] { NoteScreenChange(); };
  formHost_.WindowRefused = [this] { WindowSystemFailed(); };
  formHost_.TimerRefused = [this] { TimerFailed(); };
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = OwnerClass();
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, OwnerClass(), kOwnerTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  formHost_.owner = owner_;
  if (owner_ != nullptr) {
    SetWindowLongPtrW(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    menus_ = std::make_unique<MenuThread>(owner_, kMenuClosed);
    // A copy started "as administrator" runs at a higher integrity level
    // than a second start, and User Interface Privilege Isolation drops a
    // registered message from below unless its window lets it through
    // (Windows 7 and later).
    using MessageFilter = BOOL(WINAPI*)(::HWND, UINT, DWORD, void*);
    static const auto filter = User32Function<MessageFilter>("ChangeWindowMessageFilterEx");
    const UINT comeForward = RegisterWindowMessageW(ComeForwardMessage());
    comeForwardLetThrough_ =
        filter != nullptr && comeForward != 0 && filter(owner_, comeForward, kMsgFltAllow, nullptr);
  }
  formHost_.drawing.scale = ScaleForDpi(PrimaryDpi());
  Randomize();
}

Win32Platform::~Win32Platform() {
  menus_.reset();
  if (owner_ != nullptr) {
    SetWindowLongPtrW(owner_, GWLP_USERDATA, 0);
    DestroyWindow(owner_);
  }
}

// --- regions -------------------------------------------------------------------

bool Win32Platform::ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) {
  // Only the program's own windows are shaped.
  if (forms_.count(hwnd) == 0 || refuseShapes_) return false;
  ::HRGN given = nullptr;
  if (region != nullptr) {
    given = SystemRegion(*region, Scale());
    if (given == nullptr) return false;
  }
  // On success the window system owns the GDI region and frees it itself.
  if (::SetWindowRgn(SysWnd(hwnd), given, redraw ? TRUE : FALSE) != 0) return true;
  if (given != nullptr) ::DeleteObject(given);
  return false;
}

void Win32Platform::FormCreated(HWND hwnd, Win32Form& form) {
  forms_[hwnd] = &form;
  if (ModalBlocks(&form)) form.SetBlocked(true);
}

void Win32Platform::FormUnloading(HWND hwnd) {
  forms_.erase(hwnd);
  if (deferredActivation_ == SysWnd(hwnd)) deferredActivation_ = nullptr;
  // The window takes the region it holds with it.
  ReleaseWindow(hwnd);
}

// --- modality ------------------------------------------------------------------

void Win32Platform::BeginModal(Win32Form& form) {
  modal_ = &form;
  for (auto& [h, f] : forms_)
    if (f != &form) f->SetBlocked(true);
}

void Win32Platform::EndModal(Win32Form& form) {
  if (modal_ != &form) return;
  modal_ = nullptr;
  for (auto& [h, f] : forms_)
    if (f != &form) f->SetBlocked(false);
}

bool Win32Platform::GrantActivation(::HWND form) {
  // The menu holds the keyboard until the player closes it.
  if (MenuOpen()) {
    deferredActivation_ = form;
    return false;
  }
  ++activations_;
  return true;
}

// --- input, screen, time -------------------------------------------------------

bool Win32Platform::GetCursorPos(POINT* pt) {
  ::POINT p;
  if (pt == nullptr || !::GetCursorPos(&p)) return false;
  *pt = POINT{ToLogical(p.x, Scale()), ToLogical(p.y, Scale())};
  return true;
}

ScreenInfo Win32Platform::Screen() {
  ScreenInfo info{};
  HMONITOR monitor = MonitorFromPoint(::POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &mi)) return info;
  info.screenPx = Logical(mi.rcMonitor, Scale());
  info.workAreaPx = Logical(mi.rcWork, Scale());
  info.twipsPerPixelX = kTwipsPerLogicalPixel;
  info.twipsPerPixelY = kTwipsPerLogicalPixel;
  return info;
}

void Win32Platform::Sleep(int ms) {
  // What the handler changed before sleeping must show while it sleeps
  // (asked once first: most sleeps have nothing to paint).
  if (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT)
    for (const auto& [h, form] : forms_) UpdateWindow(SysWnd(h));
  GdiFlush();
  // For Wine, which copies what a window drew to the X server only when the
  // thread waits for messages: without it a change shows only after the
  // pause. On Windows it returns at once and does nothing.
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
  timing_.Pause(ms);
}

void Win32Platform::Dispatch(MSG& msg) {
  // Esc closes a dialog form as its close box does.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    auto it = forms_.find(reinterpret_cast<HWND>(GetAncestor(msg.hwnd, GA_ROOT)));
    if (it != forms_.end() && it->second->IsDialog() && IsWindowEnabled(it->second->Window())) {
      SendMessageW(it->second->Window(), WM_CLOSE, 0, 0);
      return;
    }
  }
  // Enter presses the default button of the form that has the keyboard.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    auto it = forms_.find(reinterpret_cast<HWND>(GetAncestor(msg.hwnd, GA_ROOT)));
    if (it != forms_.end() && it->second->DefaultButton() != nullptr && IsWindowEnabled(it->second->Window())) {
      SendMessageW(it->second->DefaultButton(), BM_CLICK, 0, 0);
      return;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Platform::DoEvents() {
  // The menu's input goes to its own thread: everything here is the game's.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void Win32Platform::WaitEvents(int ms) {
  // Returns at once when input is already queued; otherwise sleeps in the
  // kernel until some arrives or the time is up. A wake that leaves nothing
  // queued sleeps on for the rest of the time (Wine wakes the wait for an X
  // event that it keeps to itself).
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    if (MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) break;
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) break;
  }
  DoEvents();
}

int Win32Platform::Run() {
  MSG msg{};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) Dispatch(msg);
  return got == 0 ? int(msg.wParam) : kExitFailed;
}

// --- forms, menus, boxes -------------------------------------------------------

std::unique_ptr<Form> Win32Platform::CreateForm(const FormSpec& spec) {
  return std::make_unique<Win32Form>(formHost_, spec);
}

PicturePtr Win32Platform::LoadPicture(const Bitmap& bitmap) { return std::make_shared<Win32Picture>(bitmap); }

void Win32Platform::PopupMenu(const std::vector<MenuItem>& items) {
  // Shown by the menu's thread, so the caller returns at once, as on other
  // desktops.
  if (menus_ == nullptr) return;
  ::POINT at{};
  ::GetCursorPos(&at);
  OpenMenu open;
  HMENU menu = BuildMenu(items, open.clicks);
  const unsigned serial = ++menuSerial_;
  open.anchor = menus_->Open(menu, at, serial);
  if (open.anchor != nullptr) openMenus_[serial] = std::move(open);
}

void Win32Platform::MenuClosed(unsigned serial, UINT id) {
  auto it = openMenus_.find(serial);
  if (it == openMenus_.end()) return;
  OpenMenu menu = std::move(it->second);
  openMenus_.erase(it);
  const unsigned asked = activations_;
  if (id >= 1 && id <= menu.clicks.size() && menu.clicks[id - 1]) menu.clicks[id - 1]();
  if (!MenuOpen() && deferredActivation_ != nullptr) {
    auto form = forms_.find(reinterpret_cast<HWND>(deferredActivation_));
    deferredActivation_ = nullptr;
    if (form != forms_.end()) form->second->Activate();
  }
  // Nothing the pick ran asked for the foreground (Wine hands it over a
  // moment later): it goes back to the window that had it before the menu.
  menus_->Done(serial, activations_ == asked && GetForegroundWindow() == menu.anchor);
}

void Win32Platform::MsgBox(const std::string& text, const std::string& title) {
  // Owned like the dialogs (no taskbar button of its own) and in front of
  // the stage; the thread's other windows are disabled while it is up.
  for (auto& [h, f] : forms_) f->SetBlocked(true);
  MessageBoxW(owner_, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
  for (auto& [h, f] : forms_)
    if (!ModalBlocks(f)) f->SetBlocked(false);
}

bool Win32Platform::BringModalForward() {
  // The version box and the message box are the owner's popups.
  ::HWND front = owner_ != nullptr ? GetLastActivePopup(owner_) : nullptr;
  if (front == nullptr || front == owner_ || !IsWindowVisible(front)) return false;
  SetForegroundWindow(front);
  FLASHWINFO flash{sizeof flash, front, FLASHW_CAPTION, 3, 0};
  FlashWindowEx(&flash);
  return true;
}

void Win32Platform::ComeForward() {
  // Every shown stage window over the other programs' windows, in the order
  // they stand now (bottom first), then the box that holds the stage if one is up.
  std::vector<::HWND> shown;
  for (::HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (forms_.count(reinterpret_cast<HWND>(w)) != 0 && IsWindowVisible(w)) shown.push_back(w);
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) SetWindowPos(*it, nullptr, 0, 0, 0, 0, flags);  // HWND_TOP
  BringModalForward();
}

bool AskRunningInstanceToComeForward() {
  ::HWND owner = FindWindowW(OwnerClass(), kOwnerTitle);
  if (owner == nullptr) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(owner, &pid);
  // This process was just started by the player, so it may hand the
  // foreground on.
  AllowSetForegroundWindow(pid);
  return PostMessageW(owner, RegisterWindowMessageW(ComeForwardMessage()), 0, 0) != 0;
}

void Win32Platform::WindowSystemFailed() {
  MsgBox("The window system refused to make a window.", appTitle_);
  End(kExitFailed);
}

void Win32Platform::TimerFailed() {
  MsgBox("The system refused to start a timer.", appTitle_);
  End(kExitFailed);
}

void Win32Platform::End(int exitStatus) { ExitProcess(UINT(exitStatus)); }

// --- screen changes --------------------------------------------------------------

void Win32Platform::NoteScreenChange() {
  // Restarting the timer merges a burst into one call.
  if (owner_ != nullptr) SetTimer(owner_, kScreenTimer, kScreenSettleMs, nullptr);
}

void Win32Platform::RescaleWindowRegion(HWND hwnd) {
  // The table keeps the logical region; the window gets it at the new scale
  // (on failure it keeps the old one).
  if (const Region* region = WindowRegion(hwnd)) ApplyWindowShape(hwnd, region, true);
}

void Win32Platform::ApplyScreenChange() {
  const int scale = ScaleForDpi(PrimaryDpi());
  if (scale != Scale()) {
    formHost_.drawing.scale = scale;
    for (auto& [hwnd, form] : forms_) {
      form->Place(PlacedForm::Change::Sized);
      RescaleWindowRegion(hwnd);
      form->Invalidate(nullptr);
    }
  }
  if (ScreenChanged) ScreenChanged();
}

LRESULT CALLBACK Win32Platform::OwnerProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Alt+F4 on the owner: the program ends only through its menu.
  if (msg == WM_CLOSE) return 0;
  static const UINT comeForward = RegisterWindowMessageW(ComeForwardMessage());
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  switch (msg) {
    case kMenuClosed: self->MenuClosed(unsigned(w), UINT(l)); return 0;
    case WM_DISPLAYCHANGE: self->NoteScreenChange(); return 0;
    case WM_SETTINGCHANGE:
      if (w == SPI_SETWORKAREA) self->NoteScreenChange();
      return 0;
    case WM_TIMER:
      if (w == kScreenTimer) {
        KillTimer(hwnd, kScreenTimer);
        self->ApplyScreenChange();
      }
      return 0;
    default:
      if (msg == comeForward && comeForward != 0) {
        self->ComeForward();
        return 0;
      }
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace plat::win32
