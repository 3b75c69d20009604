// The popup menu by Microsoft's rules for the foreground: the menu takes
// the foreground while the right-click that asks for it is being handled
// (later the process may no longer take it), gives it back when it closes,
// and ends when the application loses the activation, so that it never
// stays open behind another program; a menu that cannot take it is not
// shown at all. Wine never refuses the foreground: a switch of the menu's
// thread refuses it as Windows would.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "send_input.h"

namespace {

using namespace std::chrono_literals;
using plat::win32::MenuThread;
using plat::win32::Win32Platform;
using win32_test::OwnWindows;
using win32_test::SendClickAt;
using win32_test::SendKey;
using win32_test::ShownMenu;
using win32_test::WaitFor;

std::vector<plat::MenuItem> Items(int& picked) {
  return {plat::MenuItem{"mver", "バージョン情報", {}, [&picked] { ++picked; }},
          plat::MenuItem{"mend", "終了", {}, [&picked] { picked += 100; }}};
}

// The menu thread's anchors: its shown windows (the window that lives on is
// never shown).
int Anchors() {
  int n = 0;
  for (::HWND w : OwnWindows()) {
    wchar_t name[32] = {};
    GetClassNameW(w, name, 32);
    if (name == win32_test::WindowClass(L"Menu") && IsWindowVisible(w)) ++n;
  }
  return n;
}

class Win32MenuFocus : public testing::Test {
 protected:
  void SetUp() override {
    other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(ForegroundBecomes(other));
    // Wine's X focus events for it may come a moment after the foreground.
    Pump(300ms, [] { return false; });
    SetCursorPos(400, 300);
  }
  void TearDown() override {
    // A menu left open is cancelled, so that the next case starts clean.
    if (ShownMenu() != nullptr) {
      for (::HWND w : OwnWindows()) PostMessageW(w, WM_CANCELMODE, 0, 0);
      Pump(1s, [] { return ShownMenu() == nullptr; });
    }
    DestroyWindow(other);
  }
  // Runs the game's loop until poll() holds or the time is up.
  template <typename Poll>
  bool Pump(std::chrono::milliseconds timeout, Poll poll) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!poll() && std::chrono::steady_clock::now() < end) p.WaitEvents(10);
    return poll();
  }
  // Under Wine the foreground follows the X focus, which changes a moment
  // after it is asked for.
  bool ForegroundBecomes(::HWND want) {
    return Pump(2s, [&] { return GetForegroundWindow() == want; });
  }
  Win32Platform p;
  ::HWND other = nullptr;
};

TEST_F(Win32MenuFocus, TheMenuTakesTheForegroundBeforeTheRightClicksHandlerReturnsAndGivesItBack) {
  int picked = 0;
  p.PopupMenu(Items(picked));
  // Asked for before PopupMenu returns: it comes without another message of
  // this thread running (Wine hands it over a moment later).
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() != other && GetForegroundWindow() != nullptr; }, 2s))
      << "the foreground was not taken while the click was handled";
  DWORD pid = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &pid);
  EXPECT_EQ(pid, GetCurrentProcessId());
  ASSERT_TRUE(Pump(10s, [] { return ShownMenu() != nullptr; })) << "no menu";
  std::thread([] { SendKey(VK_ESCAPE); }).join();
  EXPECT_TRUE(Pump(5s, [] { return ShownMenu() == nullptr; })) << "Esc did not close the menu";
  EXPECT_TRUE(ForegroundBecomes(other)) << "the window in front before the menu did not get the foreground back";
  EXPECT_EQ(picked, 0);
}

// Where the foreground was refused, a click elsewhere would not close the
// menu; the application losing the activation does.
TEST_F(Win32MenuFocus, AMenuEndsWhenTheApplicationLosesTheActivation) {
  int picked = 0;
  p.PopupMenu(Items(picked));
  std::atomic<bool> closed{false}, shown{false}, done{false};
  std::thread system([&] {
    if ((shown = WaitFor([] { return ShownMenu() != nullptr; }, 10s))) {
      // What the window system sends the top-level windows of an
      // application whose activation moves to another one: here the
      // desktop's, another process's thread.
      const DWORD desktop = GetWindowThreadProcessId(GetDesktopWindow(), nullptr);
      for (::HWND w : OwnWindows())
        SendMessageTimeoutW(w, WM_ACTIVATEAPP, FALSE, LPARAM(desktop), SMTO_NORMAL, 2000, nullptr);
      closed = WaitFor([] { return ShownMenu() == nullptr; }, 3s);
    }
    done = true;
  });
  // The game's loop runs meanwhile, as it does while a menu is up.
  Pump(20s, [&] { return done.load(); });
  system.join();
  ASSERT_TRUE(shown) << "no menu";
  EXPECT_TRUE(closed) << "the menu stayed open after the application lost the activation";
  EXPECT_EQ(picked, 0);
}

struct RefusalCase {
  const char* name;
  MenuThread::Refusal refusal;
};

class Refused : public Win32MenuFocus, public testing::WithParamInterface<RefusalCase> {};

// Windows refuses the foreground to a process that no longer holds the last
// input event: the game's thread sleeps up to 2 s without pumping and may
// handle a right-click after the player has gone on to another program. A
// menu shown then would not close at a click elsewhere, and its keys would
// go to the program in front; a request that never reaches the menu's
// thread would leave its anchor holding the foreground. Neither is shown,
// and nothing of it stays.
TEST_P(Refused, AMenuThatCouldNotCloseIsNotShownAndLeavesNothingBehind) {
  p.Menus()->SetRefusal(GetParam().refusal);
  int picked = 0;
  p.PopupMenu(Items(picked));
  bool shown = false;
  Pump(2s, [&] {
    shown = shown || ShownMenu() != nullptr;
    return false;
  });
  EXPECT_FALSE(shown) << "a menu was shown that would not close";
  EXPECT_FALSE(p.MenuOpen()) << "the game still waits for a menu";
  EXPECT_EQ(Anchors(), 0) << "the menu's anchor stayed";
  EXPECT_TRUE(ForegroundBecomes(other)) << "the window in front before lost the foreground";
  // Granted again, the next menus show and close, at Esc and at a click
  // elsewhere.
  p.Menus()->SetRefusal(MenuThread::Refusal::None);
  p.PopupMenu(Items(picked));
  ASSERT_TRUE(Pump(10s, [] { return ShownMenu() != nullptr; })) << "no menu once the foreground is granted";
  std::thread([] { SendKey(VK_ESCAPE); }).join();
  EXPECT_TRUE(Pump(5s, [] { return ShownMenu() == nullptr; })) << "Esc did not close the menu";
  ASSERT_TRUE(ForegroundBecomes(other));
  // Wine's X focus events of the anchor that went may come a moment after
  // the foreground; one that deactivated the menu's thread would end the
  // next menu at once.
  Pump(300ms, [] { return false; });
  p.PopupMenu(Items(picked));
  ASSERT_TRUE(Pump(10s, [] { return ShownMenu() != nullptr; })) << "no second menu";
  ::RECT elsewhere{};
  GetWindowRect(other, &elsewhere);
  std::thread([&] {
    SendClickAt({(elsewhere.left + elsewhere.right) / 2, (elsewhere.top + elsewhere.bottom) / 2});
  }).join();
  EXPECT_TRUE(Pump(5s, [] { return ShownMenu() == nullptr; })) << "a click elsewhere did not close the menu";
  EXPECT_EQ(picked, 0);
  EXPECT_TRUE(Pump(2s, [&] { return !p.MenuOpen() && Anchors() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Win32MenuFocus, Refused,
                         testing::Values(RefusalCase{"Foreground", MenuThread::Refusal::Foreground},
                                         RefusalCase{"Post", MenuThread::Refusal::Post}),
                         [](const testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

}  // namespace
