// A window system that refuses the program's windows: the program says so in
// a box and ends with status 1, whether the refusal comes at its hidden owner
// window or at a form. A CBT hook does the refusing (CreateWindowEx returns
// NULL when HCBT_CREATEWND is answered with nonzero, on Windows as under
// Wine), for the program's own window classes only; a thread reads the box,
// tells its text on the standard error and presses OK. Each case runs in a
// child process, as it ends the process.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

#include "send_input.h"

namespace {

using namespace std::chrono_literals;
using plat::win32::Win32Platform;

constexpr wchar_t kTitle[] = L"dosukoi start-up test";
constexpr char kTitleUtf8[] = "dosukoi start-up test";

LRESULT CALLBACK RefuseOwnWindows(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[64] = {};
    GetClassNameW(reinterpret_cast<::HWND>(w), name, 64);
    static const std::wstring own = win32_test::WindowClass(L"");
    if (std::wcsncmp(name, own.c_str(), own.size()) == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, w, l);
}

void RefuseFromNowOn() { SetWindowsHookExW(WH_CBT, RefuseOwnWindows, nullptr, GetCurrentThreadId()); }

// Waits up to 10 s for the box, prints "box: <its text>" on the standard
// error and closes it with OK.
void AnswerTheBox() {
  std::thread([] {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      ::HWND box = FindWindowW(L"#32770", kTitle);
      if (box == nullptr || !IsWindowVisible(box)) continue;
      wchar_t text[256] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 256);
      char narrow[256] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, int(sizeof narrow), nullptr, nullptr);
      std::fprintf(stderr, "box: %s\n", narrow);
      std::fflush(stderr);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return;
    }
  }).detach();
}

constexpr char kSaid[] = "box: The window system refused to make a window\\.";

TEST(Win32StartupDeathTest, ARefusedOwnerWindowLeavesThePlatformUnreadyAndItsFailureEndsWithStatus1) {
  EXPECT_EXIT(
      {
        RefuseFromNowOn();
        Win32Platform p(kTitleUtf8);
        if (p.Ready()) {
          std::fprintf(stderr, "ready without an owner window\n");
          std::exit(9);
        }
        AnswerTheBox();
        p.WindowSystemFailed();
      },
      testing::ExitedWithCode(1), kSaid);
}

TEST(Win32StartupDeathTest, ARefusedFormShowsTheFailureBoxAndEndsWithStatus1) {
  EXPECT_EXIT(
      {
        Win32Platform p(kTitleUtf8);
        if (!p.Ready()) std::exit(8);
        RefuseFromNowOn();
        AnswerTheBox();
        auto form = p.CreateForm({.name = "FrmBase", .caption = "Form1"});
        std::fprintf(stderr, "a form without a window\n");
        std::exit(9);
      },
      testing::ExitedWithCode(1), kSaid);
}

// A timer that no way of arming would start: the bout would never move, so
// the program says so and ends.
TEST(Win32StartupDeathTest, ATimerTheSystemWillNotArmShowsTheFailureBoxAndEndsWithStatus1) {
  EXPECT_EXIT(
      {
        Win32Platform p(kTitleUtf8);
        if (!p.Ready()) std::exit(8);
        p.Timers().SetRefusal(plat::win32::Timing::Refusal::Everything);
        auto form = p.CreateForm({.name = "FrmBase", .caption = "Form1"});
        plat::Timer* timer = form->AddTimer("Timer1", 20);
        AnswerTheBox();
        timer->SetEnabled(true);
        std::fprintf(stderr, "a timer that never ticks\n");
        std::exit(9);
      },
      testing::ExitedWithCode(1), "box: The system refused to start a timer\\.");
}

// A one-shot timer is armed again after each tick; a refused re-arm would
// stop it for good, so it ends the program as a refused start does.
TEST(Win32StartupDeathTest, ATimerTheSystemWillNotArmAgainAfterATickShowsTheFailureBoxAndEndsWithStatus1) {
  EXPECT_EXIT(
      {
        Win32Platform p(kTitleUtf8);
        if (!p.Ready()) std::exit(8);
        p.Timers().SetRefusal(plat::win32::Timing::Refusal::Rearms);
        auto form = p.CreateForm({.name = "FrmBase", .caption = "Form1"});
        plat::Timer* timer = form->AddTimer("Timer1", 20);
        int ticks = 0;
        timer->Tick = [&] { ++ticks; };
        AnswerTheBox();
        timer->SetEnabled(true);
        if (p.Timers().ArmingOf(0) != plat::win32::Timing::Arming::OneShot) std::exit(7);
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) p.WaitEvents(20);
        std::fprintf(stderr, "the timer stopped after %d ticks and the program went on\n", ticks);
        std::exit(9);
      },
      testing::ExitedWithCode(1), "box: The system refused to start a timer\\.");
}

// Past the timers the watcher can wait on, a timer would never tick.
TEST(Win32StartupDeathTest, ATimerPastTheLimitShowsTheFailureBoxAndEndsWithStatus1) {
  EXPECT_EXIT(
      {
        Win32Platform p(kTitleUtf8);
        if (!p.Ready()) std::exit(8);
        auto form = p.CreateForm({.name = "FrmBase", .caption = "Form1"});
        for (int i = 0; i < plat::win32::Timing::kMaxTimers; ++i) form->AddTimer("Timer1", 20)->SetEnabled(true);
        plat::Timer* past = form->AddTimer("Timer2", 20);
        AnswerTheBox();
        past->SetEnabled(true);
        std::fprintf(stderr, "a timer past the limit started\n");
        std::exit(9);
      },
      testing::ExitedWithCode(1), "box: The system refused to start a timer\\.");
}

}  // namespace
