// The floor of the Windows benchmarks: the least a Win32 program must do to
// put one shaped popup window on the screen. The Windows build's start-up
// and memory under Wine are measured against it, run the same way.
//
//   bench_floor_win32.exe [--windows N] [--label]
//
// --windows N shows N such windows, --label puts one line of Japanese text
// in the first, as the game's message box does.
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 76, kHeight = 34;
bool gLabel = false;
HWND gFirst = nullptr;

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(200, 60, 40));
      RECT all{0, 0, kWidth, kHeight};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      if (gLabel && hwnd == gFirst) {
        HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"ＭＳ Ｐ明朝");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, L"熊さんと相撲", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 1;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--label") == 0) gLabel = true;
    if (std::wcscmp(argv[i], L"--windows") == 0 && i + 1 < argc) count = _wtoi(argv[++i]);
  }
  LocalFree(argv);
  if (count < 1) count = 1;

  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"floor";
  if (!RegisterClassW(&wc)) return 1;
  for (int i = 0; i < count; ++i) {
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"floor", L"floor", WS_POPUP, 600, 700 - 40 * i,
                                kWidth, kHeight, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) return 1;
    if (i == 0) gFirst = hwnd;
    SetWindowRgn(hwnd, CreateEllipticRgn(0, 0, kWidth, kHeight), TRUE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
