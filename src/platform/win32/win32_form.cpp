#include "platform/win32/win32_form.h"

#include <algorithm>
#include <string>

#include "platform/identity.h"
#include "platform/win32/win32_picture.h"

namespace plat::win32 {
namespace {

// The window class of every form: the program's name and ".Form".
const wchar_t* FormClass() {
  static const std::wstring name = std::wstring(kProgramNameW) + L".Form";
  return name.c_str();
}
constexpr int kFirstButtonId = 100;

// vbLeftButton and the others; mouse-down messages only.
int VbButton(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: return vbLeftButton;
    case WM_RBUTTONDOWN: return vbRightButton;
    case WM_MBUTTONDOWN: return vbMiddleButton;
    default: return 0;
  }
}

LRESULT CALLBACK FormProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (form != nullptr && form->Handle(msg, w, l, &result)) return result;
  return DefWindowProcW(hwnd, msg, w, l);
}

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon (resource 1) for every window that names none.
    wc.hIcon = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    wc.lpszClassName = FormClass();
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

UINT WindowDpi(::HWND hwnd) {
  // Windows 10 1607 and later.
  using DpiForWindow = UINT(WINAPI*)(::HWND);
  static const auto dpiForWindow = User32Function<DpiForWindow>("GetDpiForWindow");
  const UINT dpi = dpiForWindow != nullptr && hwnd != nullptr ? dpiForWindow(hwnd) : 0;
  return dpi != 0 ? dpi : UINT(kBaseDpi);
}

::RECT WindowRectForClient(::RECT client, DWORD style, DWORD exStyle, UINT dpi) {
  // Under per-monitor awareness AdjustWindowRectEx measures the frame at the
  // system's DPI; the window's own monitor may have another.
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
  if (adjustForDpi == nullptr || !adjustForDpi(&client, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  return client;
}

Win32Form::Win32Form(const FormHost& host, const FormSpec& spec)
    : PlacedForm(spec.width, spec.height),
      host_(host),
      drawing_(host.drawing),
      dialog_(spec.border == Border::FixedDialog),
      clickThrough_(spec.clickThrough),
      back_(spec.backColor),
      icon_(spec.icon) {
  RegisterFormClass();
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  if (dialog_) {
    // A fixed dialog frame, a caption, the close box and nothing else.
    style |= WS_CAPTION | WS_SYSMENU;
    exStyle |= WS_EX_DLGMODALFRAME;
  } else {
    exStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  }
  // Fully opaque, but transparent to the mouse: clicks go to what lies beneath.
  if (clickThrough_) exStyle |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
  // Owned by the hidden window: no taskbar button, even for the dialog.
  hwnd_ = CreateWindowExW(exStyle, FormClass(), Wide(spec.caption).c_str(), style, 0, 0, 1, 1,
                          dialog_ ? host_.owner : nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) {
    host_.WindowRefused();
    return;
  }
  if (clickThrough_) SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
  if (icon_) {
    HICON icon = static_cast<const Win32Picture&>(*icon_).Icon();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  host_.FormMade(hwnd(), *this);
  Place(Change::Sized);
}

Win32Form::~Win32Form() { Unload(); }

::RECT Win32Form::WindowRectAt(UINT dpi) const {
  const RECT px = ClientPx();
  const ::RECT client = drawing_.ToScreen(px.left, px.top, px.right - px.left, px.bottom - px.top);
  // The twips are the client area's; a dialog's frame lies outside it.
  return WindowRectForClient(client, DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                             DWORD(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi);
}

void Win32Form::Place(Change) {
  if (!Loaded()) return;
  const ::RECT r = WindowRectAt(WindowDpi(hwnd_));
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Form::Show() {
  if (Loaded() && !IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

void Win32Form::Hide() {
  if (Loaded()) ShowWindow(hwnd_, SW_HIDE);
}

bool Win32Form::Visible() const { return Loaded() && IsWindowVisible(hwnd_); }

void Win32Form::Activate() {
  if (!Loaded() || !host_.KeyboardAsked(hwnd_)) return;
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  if (defaultButton_ != nullptr) SetFocus(defaultButton_);
}

void Win32Form::ShowModal() {
  if (!Loaded()) return;
  // No loop of its own: the other forms are disabled until this one goes.
  host_.BoxOpened(*this);
  ShowWindow(hwnd_, SW_SHOW);
  Activate();
}

void Win32Form::SetBlocked(bool blocked) {
  if (Loaded()) EnableWindow(hwnd_, blocked ? FALSE : TRUE);
}

void Win32Form::Unload() {
  if (!Loaded()) return;
  for (auto& t : timers_) t->Stop();
  host_.BoxClosed(*this);
  ::HWND window = hwnd_;
  // Unload may run inside one of this window's own messages; nothing reaches
  // the form any more from here on.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  defaultButton_ = nullptr;
  for (auto& label : labels_) label->Detach();
  for (auto& box : pictureBoxes_) box->Detach();
  host_.FormGone(reinterpret_cast<plat::HWND>(window));
  DestroyWindow(window);
}

void Win32Form::Invalidate(const ::RECT* area) {
  if (Loaded()) InvalidateRect(hwnd_, area, FALSE);
}

Repaint Win32Form::Repainter() {
  return [this](const ::RECT& area) { Invalidate(&area); };
}

void Win32Form::SetPicture(PicturePtr picture) {
  if (!Loaded()) return;
  picture_ = std::move(picture);
  Invalidate(nullptr);
}

void Win32Form::SetBackColor(COLORREF color) {
  if (!Loaded()) return;
  back_ = color;
  Invalidate(nullptr);
}

// On an unloaded form the Add calls hand out controls that do nothing.
Label* Win32Form::AddLabel(const LabelSpec& spec) {
  labels_.push_back(std::make_unique<Win32Label>(spec, drawing_, Repainter()));
  if (!Loaded()) labels_.back()->Detach();
  Invalidate(nullptr);
  return labels_.back().get();
}

PictureBox* Win32Form::AddPictureBox(const PictureBoxSpec& spec) {
  pictureBoxes_.push_back(std::make_unique<Win32PictureBox>(spec, drawing_, Repainter()));
  if (!Loaded()) pictureBoxes_.back()->Detach();
  Invalidate(nullptr);
  return pictureBoxes_.back().get();
}

CommandButton* Win32Form::AddButton(const ButtonSpec& spec) {
  const int id = kFirstButtonId + int(buttons_.size());
  buttons_.push_back(MakeButton(hwnd_, spec, drawing_, id));
  if (spec.isDefault && buttons_.back()->Window() != nullptr) defaultButton_ = buttons_.back()->Window();
  return buttons_.back().get();
}

void Win32Form::AddImage(const ImageSpec& spec) {
  if (!Loaded()) return;
  images_.push_back(spec);
  Invalidate(nullptr);
}

void Win32Form::AddLine(const LineSpec& spec) {
  if (!Loaded()) return;
  lines_.push_back(spec);
  Invalidate(nullptr);
}

Timer* Win32Form::AddTimer(const std::string&, int intervalMs) {
  timers_.push_back(
      std::make_unique<Win32Timer>(*host_.timing, hwnd_, UINT_PTR(timers_.size() + 1), intervalMs, host_.TimerRefused));
  return timers_.back().get();
}

void Win32Form::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  ::RECT client;
  GetClientRect(hwnd_, &client);
  const int w = std::max<int>(client.right, 1), h = std::max<int>(client.bottom, 1);
  // Drawn off screen and copied in one go, so a repaint never flickers.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);

  Fill(mem, client, back_);
  if (picture_) static_cast<const Win32Picture&>(*picture_).Paint(mem, 0, 0, drawing_.scale);
  for (const auto& box : pictureBoxes_) box->Paint(mem);
  for (const ImageSpec& image : images_) PaintImage(mem, image, drawing_);
  for (const LineSpec& line : lines_) PaintLine(mem, line, drawing_);
  for (const auto& label : labels_) label->Paint(mem);

  BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top,
         mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  SelectObject(mem, oldBitmap);
  ::DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(hwnd_, &ps);
}

void Win32Form::OnMouseDown(int button, LPARAM l) {
  const ::POINT p{short(LOWORD(l)), short(HIWORD(l))};
  // The topmost visible label under the pointer takes the click; the form
  // takes the rest (the picture box and images are the form's).
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
    const ::RECT r = (*it)->Area();
    if ((*it)->Shown() && PtInRect(&r, p)) {
      if ((*it)->MouseDown) (*it)->MouseDown(button);
      return;
    }
  }
  if (MouseDown) MouseDown(button);
}

bool Win32Form::Handle(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_PAINT: Paint(); return true;
    case WM_ERASEBKGND: *result = 1; return true;
    case WM_MOUSEACTIVATE:
      if (dialog_) return false;
      *result = MA_NOACTIVATE;
      return true;
    case WM_SETCURSOR:
      // A press on a form disabled by a box: the box comes forward, and the
      // system's error sound is not played.
      if (short(LOWORD(l)) == HTERROR && VbButton(HIWORD(l)) != 0 && host_.BlockedPress()) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        *result = TRUE;
        return true;
      }
      return false;
    case WM_NCHITTEST:
      if (!clickThrough_) return false;
      *result = HTTRANSPARENT;
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: OnMouseDown(VbButton(msg), l); return true;
    case kTimerTick:
      for (const auto& t : timers_)
        if (t->Id() == w) {
          t->Arrived(l);
          break;
        }
      return true;
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) {
        const int index = int(LOWORD(w)) - kFirstButtonId;
        if (index >= 0 && index < int(buttons_.size()) && buttons_[std::size_t(index)]->Click)
          buttons_[std::size_t(index)]->Click();
        return true;
      }
      return false;
    case WM_CLOSE:
      // The close box only asks; the game decides whether to unload.
      if (QueryClose) QueryClose();
      return true;
    case WM_GETDPISCALEDSIZE:
      // Per-monitor v2 (Windows 10 1703), before WM_DPICHANGED: the box's
      // client area keeps its size (the platform scales what it draws by the
      // primary monitor's whole-number scale alone) and only its frame
      // follows the new DPI, where Windows would scale both.
      if (!dialog_) return false;
      {
        const ::RECT r = WindowRectAt(UINT(w));
        *reinterpret_cast<::SIZE*>(l) = ::SIZE{r.right - r.left, r.bottom - r.top};
      }
      *result = TRUE;
      return true;
    case WM_DPICHANGED:
      // The box goes where Windows suggests (under the pointer that drags
      // it), its frame redrawn at the new DPI around the same client area.
      // The platform places the stage itself at a new scale.
      if (dialog_) {
        const auto* suggested = reinterpret_cast<const ::RECT*>(l);
        const ::RECT r = WindowRectAt(HIWORD(w));
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
      }
      host_.DpiChanged();
      return true;
    default: return false;
  }
}

}  // namespace plat::win32
