// The player's hand through SendInput: the input goes through the window
// system's queues as a real mouse's and keyboard's would, to whichever
// thread holds the capture, the foreground or the window under the pointer;
// and the windows of the program that a test waits for.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity.h"
#include "platform/win32/win.h"

namespace win32_test {

// Moves the pointer to a point of the screen, waits a moment (a menu
// highlights the item under the pointer first) and clicks the left button,
// or the right one.
inline void SendClickAt(::POINT at, bool right = false) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = LONG((at.x * 65535 + w / 2) / (w - 1));
    i.mi.dy = LONG((at.y * 65535 + h / 2) / (h - 1));
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = DWORD(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN) | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = DWORD(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP) | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in[0], sizeof(INPUT));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SendInput(2, &in[1], sizeof(INPUT));
}

// Presses and releases a key.
inline void SendKey(WORD vk) {
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
  }
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// The popup menu's window while one is shown, or null.
inline ::HWND ShownMenu() {
  ::HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu) ? menu : nullptr;
}

// The class of the program's windows of a kind ("Form", "Owner", "Menu"):
// the program's name, a dot and the kind.
inline std::wstring WindowClass(const wchar_t* kind) { return std::wstring(plat::kProgramNameW) + L"." + kind; }

// Every top-level window of this process.
inline std::vector<::HWND> OwnWindows() {
  std::vector<::HWND> found;
  EnumWindows(
      [](::HWND w, LPARAM out) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) reinterpret_cast<std::vector<::HWND>*>(out)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Waits up to the timeout for poll() to hold; its last answer.
template <typename Poll>
bool WaitFor(Poll poll, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!poll()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace win32_test
