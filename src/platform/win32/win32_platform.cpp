#include "platform/win32/win32_platform.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/dpi.h"
#include "platform/win32/win32_forms.h"

namespace plat::win32 {
namespace {

constexpr wchar_t kOwnerClass[] = L"dosukoi.Owner";
constexpr UINT kRunClick = WM_APP + 1;
constexpr UINT kShowMenu = WM_APP + 2;
constexpr UINT_PTR kScreenTimer = 1;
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

Win32Platform::Win32Platform() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kOwnerClass;
  RegisterClassExW(&wc);
  owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (owner_ != nullptr) SetWindowLongPtrW(owner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  scale_ = ScaleForDpi(PrimaryDpi());
  Randomize();
}

Win32Platform::~Win32Platform() {
  if (owner_ != nullptr) {
    SetWindowLongPtrW(owner_, GWLP_USERDATA, 0);
    DestroyWindow(owner_);
  }
}

// --- regions -------------------------------------------------------------------

bool Win32Platform::ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) {
  // Only the program's own windows are shaped.
  if (forms_.count(hwnd) == 0) return false;
  ::HRGN given = nullptr;
  if (region != nullptr) {
    given = SystemRegion(*region, scale_);
    if (given == nullptr) return false;
  }
  // On success the window system owns the GDI region and frees it itself.
  if (::SetWindowRgn(SysWnd(hwnd), given, redraw ? TRUE : FALSE) != 0) return true;
  if (given != nullptr) ::DeleteObject(given);
  return false;
}

void Win32Platform::FormUnloading(HWND hwnd) {
  forms_.erase(hwnd);
  // The window takes the region it holds with it.
  ReleaseWindow(hwnd);
}

// --- modality ------------------------------------------------------------------

void Win32Platform::BeginModal(Win32Form* form) {
  modal_ = form;
  for (auto& [h, f] : forms_)
    if (f != form) f->SetBlocked(true);
}

void Win32Platform::EndModal(Win32Form* form) {
  if (modal_ != form) return;
  modal_ = nullptr;
  for (auto& [h, f] : forms_)
    if (f != form) f->SetBlocked(false);
}

// --- input, screen, time -------------------------------------------------------

bool Win32Platform::GetCursorPos(POINT* pt) {
  ::POINT p;
  if (pt == nullptr || !::GetCursorPos(&p)) return false;
  *pt = POINT{ToLogical(p.x, scale_), ToLogical(p.y, scale_)};
  return true;
}

ScreenInfo Win32Platform::Screen() {
  ScreenInfo info{};
  HMONITOR monitor = MonitorFromPoint(::POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &mi)) return info;
  info.screenPx = Logical(mi.rcMonitor, scale_);
  info.workAreaPx = Logical(mi.rcWork, scale_);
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
  // Lets the window system push out what it has queued for the display.
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
  ::Sleep(DWORD(std::max(ms, 0)));
}

void Win32Platform::Dispatch(MSG& msg) {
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
  // kernel until some arrives or the time is up.
  MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(std::max(ms, 0)), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  DoEvents();
}

int Win32Platform::Run() {
  MSG msg{};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) Dispatch(msg);
  return got == 0 ? int(msg.wParam) : kExitFailed;
}

void Win32Platform::Randomize() {
  rng_.seed(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

double Win32Platform::Rnd() {
  // 53 random bits: exactly uniform on [0, 1), never 1.
  return double(rng_() >> 11) * 0x1.0p-53;
}

// --- forms, menus, boxes -------------------------------------------------------

std::unique_ptr<Form> Win32Platform::CreateForm(const FormSpec& spec) {
  return std::make_unique<Win32Form>(*this, spec);
}

PicturePtr Win32Platform::LoadPicture(const Bitmap& bitmap) { return std::make_shared<Win32Picture>(bitmap); }

void Win32Platform::PopupMenu(const std::vector<MenuItem>& items) {
  // Shown from the loop, so the caller returns at once, as on other desktops.
  PendingMenu menu{items, {}};
  ::GetCursorPos(&menu.at);
  pendingMenus_.push_back(std::move(menu));
  PostMessageW(owner_, kShowMenu, 0, 0);
}

void Win32Platform::RunPendingClick() {
  if (pendingClicks_.empty()) return;
  std::function<void()> click = std::move(pendingClicks_.front());
  pendingClicks_.pop_front();
  if (click) click();
}

void Win32Platform::MsgBox(const std::string& text, const std::string& title) {
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_TASKMODAL);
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
  if (scale != scale_) {
    scale_ = scale;
    for (auto& [hwnd, form] : forms_) {
      form->Place();
      RescaleWindowRegion(hwnd);
      form->Invalidate(nullptr);
    }
  }
  if (ScreenChanged) ScreenChanged();
}

LRESULT CALLBACK Win32Platform::OwnerProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  switch (msg) {
    case kRunClick: self->RunPendingClick(); return 0;
    case kShowMenu: {
      if (self->pendingMenus_.empty()) return 0;
      PendingMenu pending = std::move(self->pendingMenus_.front());
      self->pendingMenus_.pop_front();
      std::vector<std::function<void()>> clicks;
      HMENU menu = BuildMenu(pending.items, clicks);
      // The owner must be in front, or the menu does not close when the
      // user clicks elsewhere.
      SetForegroundWindow(hwnd);
      const UINT id = UINT(TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                            pending.at.x, pending.at.y, hwnd, nullptr));
      PostMessageW(hwnd, WM_NULL, 0, 0);
      DestroyMenu(menu);
      // The choice runs from the loop, after the menu has closed.
      if (id >= 1 && id <= clicks.size() && clicks[id - 1]) {
        self->pendingClicks_.push_back(std::move(clicks[id - 1]));
        PostMessageW(hwnd, kRunClick, 0, 0);
      }
      return 0;
    }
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
    default: return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace plat::win32
