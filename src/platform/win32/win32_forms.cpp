#include "platform/win32/win32_forms.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/identity.h"
#include "platform/numbers.h"
#include "platform/win32/dpi.h"
#include "platform/win32/win32_fonts.h"
#include "platform/win32/win32_platform.h"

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

void Fill(HDC dc, const ::RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// A border of the given thickness just inside r.
void Frame(HDC dc, ::RECT r, int thickness, COLORREF color) {
  for (int i = 0; i < thickness && r.left < r.right && r.top < r.bottom; ++i) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
    InflateRect(&r, -1, -1);
  }
}

// A face named in Japanese is asked for with the Japanese character set.
BYTE CharsetOf(const std::string& face) {
  const bool ascii = std::all_of(face.begin(), face.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? DEFAULT_CHARSET : SHIFTJIS_CHARSET;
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

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(std::size_t(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

HFONT CreateFormFont(const Font& font, int scale) {
  // Points at 96 dpi, times the scale: the text grows with the pictures.
  const int height = -int(std::lround(font.points * kBaseDpi * scale / 72.0));
  return CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, CharsetOf(font.name),
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     FaceFor(font.name).c_str());
}

// --- pictures ---------------------------------------------------------------

BITMAPINFO TopDownDib32(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

Win32Picture::Win32Picture(const Bitmap& bitmap)
    : width_(bitmap.width), height_(bitmap.height), pixels_(bitmap.pixels) {}

Win32Picture::~Win32Picture() {
  if (icon_ != nullptr) DestroyIcon(icon_);
}

void Win32Picture::Paint(HDC dc, int x, int y, int scale) const {
  if (width_ <= 0 || height_ <= 0) return;
  const BITMAPINFO bmi = TopDownDib32(width_, height_);
  // 0x00RRGGBB in memory is the DIB's blue, green, red, unused; whole blocks, no smoothing.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, width_ * scale, height_ * scale, 0, 0, width_, height_, pixels_.data(), &bmi, DIB_RGB_COLORS,
                SRCCOPY);
}

HICON Win32Picture::Icon() const {
  if (icon_ != nullptr || width_ <= 0 || height_ <= 0) return icon_;
  HDC screen = GetDC(nullptr);
  const BITMAPINFO bmi = TopDownDib32(width_, height_);
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  // Opaque everywhere: alpha 255 in the colour bitmap, an all-zero mask.
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels_.size(); ++i) out[i] = 0xff000000u | pixels_[i];
  std::vector<std::uint8_t> maskBits(std::size_t((width_ + 15) / 16 * 2) * std::size_t(height_), 0);
  HBITMAP mask = CreateBitmap(width_, height_, 1, 1, maskBits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  icon_ = CreateIconIndirect(&info);
  ::DeleteObject(color);
  ::DeleteObject(mask);
  return icon_;
}

// --- controls ----------------------------------------------------------------

// Controls act only while their form is loaded.
class Win32Label final : public Label {
 public:
  Win32Label(Win32Form& form, const LabelSpec& spec) : form_(form), spec_(spec), caption_(spec.caption) {}
  ~Win32Label() override {
    if (font_ != nullptr) ::DeleteObject(font_);
  }
  void SetCaption(const std::string& text) override {
    if (!form_.Loaded()) return;
    caption_ = text;
    Invalidate();
  }
  std::string Caption() const override { return form_.Loaded() ? caption_ : std::string(); }
  void SetVisible(bool visible) override {
    if (!form_.Loaded() || visible == visible_) return;
    visible_ = visible;
    Invalidate();
  }
  bool Visible() const override { return form_.Loaded() && visible_; }

  bool Shown() const { return visible_; }
  ::RECT Area() const {
    return form_.ToScreenPx(form_.PxX(spec_.left), form_.PxY(spec_.top), form_.PxX(spec_.width),
                            form_.PxY(spec_.height));
  }
  void Paint(HDC dc) {
    if (!visible_) return;
    const int scale = form_.Scale();
    ::RECT r = Area();
    if (!spec_.transparent) Fill(dc, r, spec_.backColor);
    if (spec_.border) {
      Frame(dc, r, scale, RGB(0, 0, 0));
      InflateRect(&r, -scale, -scale);
    }
    if (font_ == nullptr || fontScale_ != scale) {
      if (font_ != nullptr) ::DeleteObject(font_);
      font_ = CreateFormFont(spec_.font, scale);
      fontScale_ = scale;
    }
    const std::wstring text = Wide(caption_);
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const UINT align = spec_.align == Align::Center ? DT_CENTER : spec_.align == Align::Right ? DT_RIGHT : DT_LEFT;
    // A caption as wide as the label or narrower is one line, whatever
    // DrawText's own line breaking makes of the same width; only a wider one
    // wraps, as on Linux.
    SIZE extent{};
    const bool fits =
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent) && extent.cx <= r.right - r.left;
    DrawTextW(dc, text.c_str(), int(text.size()), &r,
              align | DT_TOP | DT_NOPREFIX | (fits ? DT_SINGLELINE : DT_WORDBREAK));
    SelectObject(dc, old);
  }

 private:
  void Invalidate() {
    const ::RECT r = Area();
    form_.Invalidate(&r);
  }

  Win32Form& form_;
  LabelSpec spec_;
  std::string caption_;
  bool visible_ = true;
  HFONT font_ = nullptr;
  int fontScale_ = 0;
};

class Win32PictureBox final : public PictureBox {
 public:
  Win32PictureBox(Win32Form& form, const PictureBoxSpec& spec) : form_(form), spec_(spec) {}
  void SetWidth(double twips) override {
    if (!form_.Loaded()) return;
    const ::RECT before = Area();
    spec_.width = twips;
    const ::RECT after = Area();
    ::RECT both;
    UnionRect(&both, &before, &after);
    form_.Invalidate(&both);
  }
  double Width() const override { return form_.Loaded() ? spec_.width : 0; }
  ::RECT Area() const {
    return form_.ToScreenPx(form_.PxX(spec_.left), form_.PxY(spec_.top), std::max(form_.PxX(spec_.width), 0),
                            form_.PxY(spec_.height));
  }
  void Paint(HDC dc) const {
    const ::RECT r = Area();
    Fill(dc, r, spec_.backColor);
    if (spec_.border) Frame(dc, r, form_.Scale(), RGB(0, 0, 0));
  }

 private:
  Win32Form& form_;
  PictureBoxSpec spec_;
};

class Win32Button final : public CommandButton {};

class Win32Timer final : public Timer {
 public:
  Win32Timer(Win32Form& form, Win32Platform& platform, UINT_PTR id, int intervalMs)
      : form_(form),
        platform_(platform),
        timing_(platform.Timers()),
        id_(id),
        interval_(intervalMs),
        index_(timing_.Add(form.Window(), id)) {}
  ~Win32Timer() override { timing_.Remove(index_); }
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;
  void SetEnabled(bool enabled) override {
    if (!form_.Loaded() || enabled == enabled_) return;  // enabling an enabled timer does not restart it
    enabled_ = enabled;
    if (enabled) {
      // A timer that never ticks would leave the bout standing for ever.
      if (!timing_.Start(index_, interval_)) platform_.TimerFailed();
    } else {
      timing_.Stop(index_);
    }
  }
  bool Enabled() const override { return form_.Loaded() && enabled_; }
  int Interval() const override { return form_.Loaded() ? interval_ : 0; }
  UINT_PTR Id() const { return id_; }
  void Stop() {
    if (enabled_) timing_.Stop(index_);
    enabled_ = false;
  }
  // A tick message of this timer has arrived.
  void Arrived(LPARAM generation) {
    switch (timing_.Take(index_, generation)) {
      case Timing::Tick::Run:
        if (enabled_ && Tick) Tick();
        return;
      // It will not tick again, and the bout would stand for ever.
      case Timing::Tick::Failed: platform_.TimerFailed();
      case Timing::Tick::Skip: return;
    }
  }

 private:
  Win32Form& form_;
  Win32Platform& platform_;
  Timing& timing_;
  UINT_PTR id_;
  int interval_;
  int index_;
  bool enabled_ = false;
};

// --- the form -----------------------------------------------------------------

Win32Form::Win32Form(Win32Platform& platform, const FormSpec& spec)
    : PlacedForm(spec.width, spec.height),
      platform_(platform),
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
                          dialog_ ? platform_.owner_ : nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) platform_.WindowSystemFailed();
  if (clickThrough_) SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);
  if (icon_) {
    HICON icon = static_cast<const Win32Picture&>(*icon_).Icon();
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  platform_.FormCreated(hwnd(), this);
  if (platform_.ModalBlocks(this)) SetBlocked(true);
  Place(Change::Sized);
}

Win32Form::~Win32Form() { Unload(); }

int Win32Form::PxX(double twips) const { return TwipsToPixels(twips, kTwipsPerLogicalPixel); }
int Win32Form::PxY(double twips) const { return TwipsToPixels(twips, kTwipsPerLogicalPixel); }
int Win32Form::Scale() const { return platform_.Scale(); }

::RECT Win32Form::ToScreenPx(int left, int top, int width, int height) const {
  const int s = Scale();
  return ::RECT{left * s, top * s, (left + width) * s, (top + height) * s};
}

::RECT Win32Form::WindowRectAt(UINT dpi) const {
  const RECT px = ClientPx();
  const ::RECT client = ToScreenPx(px.left, px.top, px.right - px.left, px.bottom - px.top);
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
  if (!Loaded()) return;
  // The menu holds the keyboard until the player closes it.
  if (platform_.MenuOpen()) {
    platform_.DeferActivation(hwnd_);
    return;
  }
  platform_.NoteActivation();
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  if (defaultButton_ != nullptr) SetFocus(defaultButton_);
}

void Win32Form::ShowModal() {
  if (!Loaded()) return;
  // No loop of its own: the other forms are disabled until this one goes.
  platform_.BeginModal(this);
  ShowWindow(hwnd_, SW_SHOW);
  Activate();
}

void Win32Form::SetBlocked(bool blocked) {
  if (Loaded()) EnableWindow(hwnd_, blocked ? FALSE : TRUE);
}

void Win32Form::Unload() {
  if (!Loaded()) return;
  for (auto& t : timers_) t->Stop();
  platform_.EndModal(this);
  ::HWND window = hwnd_;
  // Unload may run inside one of this window's own messages; nothing reaches
  // the form any more from here on.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  defaultButton_ = nullptr;
  platform_.FormUnloading(reinterpret_cast<plat::HWND>(window));
  DestroyWindow(window);
}

void Win32Form::Invalidate(const ::RECT* area) {
  if (Loaded()) InvalidateRect(hwnd_, area, FALSE);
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
  labels_.push_back(std::make_unique<Win32Label>(*this, spec));
  Invalidate(nullptr);
  return labels_.back().get();
}

PictureBox* Win32Form::AddPictureBox(const PictureBoxSpec& spec) {
  pictureBoxes_.push_back(std::make_unique<Win32PictureBox>(*this, spec));
  Invalidate(nullptr);
  return pictureBoxes_.back().get();
}

CommandButton* Win32Form::AddButton(const ButtonSpec& spec) {
  buttons_.push_back(std::make_unique<Win32Button>());
  if (!Loaded()) return buttons_.back().get();
  const int id = kFirstButtonId + int(buttons_.size()) - 1;
  const ::RECT r = ToScreenPx(PxX(spec.left), PxY(spec.top), PxX(spec.width), PxY(spec.height));
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DWORD(spec.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  ::HWND button = CreateWindowExW(0, L"BUTTON", Wide(spec.caption).c_str(), style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
  if (button != nullptr) {
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (spec.isDefault) defaultButton_ = button;
  }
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
  timers_.push_back(std::make_unique<Win32Timer>(*this, platform_, UINT_PTR(timers_.size() + 1), intervalMs));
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
  const int s = Scale();

  Fill(mem, client, back_);
  if (picture_) static_cast<const Win32Picture&>(*picture_).Paint(mem, 0, 0, s);
  for (const auto& box : pictureBoxes_) box->Paint(mem);
  for (const ImageSpec& image : images_)
    if (image.picture)
      static_cast<const Win32Picture&>(*image.picture).Paint(mem, PxX(image.left) * s, PxY(image.top) * s, s);
  for (const LineSpec& line : lines_) {
    const COLORREF colour = IsSystemColour(line.color) ? GetSysColor(int(line.color & 0xff)) : line.color;
    LOGBRUSH brush{BS_SOLID, colour, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, DWORD(std::max(line.widthPx, 1) * s), &brush, 0,
                            nullptr);
    HGDIOBJ oldPen = SelectObject(mem, pen);
    MoveToEx(mem, PxX(line.x1) * s, PxY(line.y1) * s, nullptr);
    LineTo(mem, PxX(line.x2) * s, PxY(line.y2) * s);
    SelectObject(mem, oldPen);
    ::DeleteObject(pen);
  }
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
      if (short(LOWORD(l)) == HTERROR && VbButton(HIWORD(l)) != 0 && platform_.BringModalForward()) {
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
    case Win32Platform::kTimerTick:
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
      platform_.NoteScreenChange();
      return true;
    default: return false;
  }
}

}  // namespace plat::win32
