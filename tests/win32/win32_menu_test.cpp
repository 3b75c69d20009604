// The popup menu and the boxes of the Win32 platform: a pump run inside the
// menu's loop leaves the menu its input, the hidden owner cannot be closed,
// and a box answers a click on the stage it blocks.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "send_input.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using plat::win32::Wide;
using plat::win32::Win32Platform;
using win32_test::SendClickAt;

::HWND W(plat::HWND h) { return reinterpret_cast<::HWND>(h); }

// The popup menu's window once it is shown, or null after the timeout.
::HWND WaitForMenuWindow(std::chrono::milliseconds timeout) {
  ::HWND menu = nullptr;
  win32_test::WaitFor([&] { return (menu = win32_test::ShownMenu()) != nullptr; }, timeout);
  return menu;
}

class Win32Menu : public testing::Test {
 protected:
  std::unique_ptr<plat::Form> Stage() { return p.CreateForm({.name = "FrmBase", .caption = "Form1"}); }
  std::unique_ptr<plat::Form> Dialog() {
    return p.CreateForm({.name = "frm_Version",
                         .caption = "バージョン情報",
                         .border = plat::Border::FixedDialog,
                         .width = 3945,
                         .height = 1125});
  }
  // Under Wine the foreground follows the X focus, which changes a moment
  // after it is asked for: waits for it, up to two seconds.
  bool ForegroundBecomes(::HWND want) {
    for (int i = 0; i < 200 && GetForegroundWindow() != want; ++i) {
      p.DoEvents();
      ::Sleep(10);
    }
    return GetForegroundWindow() == want;
  }
  // Under Wine the foreground changes before the X focus does, whose events
  // may come a moment later: the game's loop runs until they have.
  void Settle() {
    const auto end = Clock::now() + 300ms;
    while (Clock::now() < end) p.WaitEvents(10);
  }
  Win32Platform p;
};

// A tick that pumps all the time it runs, as the grapple's tick does around
// its hops: the menu open meanwhile must still get the click on its item.
TEST_F(Win32Menu, AClickOnTheMenuIsNotTakenByAPumpRunFromATickWhileTheMenuIsOpen) {
  auto form = Stage();
  form->Move(3000, 3000);
  form->Show();
  plat::Timer* timer = form->AddTimer("Timer1", 20);
  int ticks = 0;
  bool inTick = false;
  timer->Tick = [&] {
    // A tick that falls due inside this one is dropped, as the game does.
    if (inTick) return;
    inTick = true;
    ++ticks;
    const auto end = Clock::now() + 150ms;
    while (Clock::now() < end) {
      p.DoEvents();
      ::Sleep(1);
    }
    inTick = false;
  };
  int picked = 0;
  SetCursorPos(300, 300);
  p.DoEvents();
  p.PopupMenu({plat::MenuItem{"mver", "バージョン情報", {}, [&] { ++picked; }},
               plat::MenuItem{"mend", "終了", {}, [&] { picked += 100; }}});
  std::atomic<bool> clicked{false};
  const DWORD thread = GetCurrentThreadId();
  std::thread user([&] {
    ::HWND menu = WaitForMenuWindow(10s);
    if (menu == nullptr) return;
    HMENU hmenu = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    ::RECT item{};
    if (hmenu != nullptr && GetMenuItemRect(nullptr, hmenu, 0, &item)) {
      SendClickAt({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
      clicked = true;
    }
    // A lost click leaves the menu open: it is cancelled, as a click
    // elsewhere would, so that the test ends.
    const auto end = Clock::now() + 3s;
    while (IsWindowVisible(menu) && Clock::now() < end) std::this_thread::sleep_for(10ms);
    if (IsWindowVisible(menu))
      EnumThreadWindows(
          thread, [](::HWND w, LPARAM) -> BOOL { return PostMessageW(w, WM_CANCELMODE, 0, 0) || TRUE; }, 0);
  });
  timer->SetEnabled(true);
  const auto end = Clock::now() + 10s;
  while (picked == 0 && Clock::now() < end) p.WaitEvents(50);
  user.join();
  timer->SetEnabled(false);
  ASSERT_TRUE(clicked) << "no menu to click";
  EXPECT_GT(ticks, 0) << "the tick never ran while the menu was open";
  EXPECT_EQ(picked, 1) << "the click on the first item was lost";
}

TEST_F(Win32Menu, TheHiddenOwnerIgnoresWmClose) {
  ::HWND owner = FindWindowW(win32_test::WindowClass(L"Owner").c_str(), nullptr);
  ASSERT_NE(owner, nullptr);
  SendMessageW(owner, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(owner));
  // The dialogs are still owned by it.
  auto box = Dialog();
  EXPECT_EQ(GetWindow(W(box->hwnd()), GW_OWNER), owner);
}

TEST_F(Win32Menu, EscClosesADialogAsItsCloseBoxDoes) {
  auto box = Dialog();
  int asked = 0;
  box->QueryClose = [&] { ++asked; };
  box->ShowModal();
  PostMessageW(W(box->hwnd()), WM_KEYDOWN, VK_ESCAPE, 0);
  p.DoEvents();
  EXPECT_EQ(asked, 1);
  // A stage window takes no Esc.
  auto stage = Stage();
  int stageAsked = 0;
  stage->QueryClose = [&] { ++stageAsked; };
  box->Unload();
  PostMessageW(W(stage->hwnd()), WM_KEYDOWN, VK_ESCAPE, 0);
  p.DoEvents();
  EXPECT_EQ(stageAsked, 0);
}

// A press on a stage window that a box disables: the window system asks the
// window for its cursor with HTERROR, and the default answer is the error
// sound. Here the box is brought to the front instead and the press is
// taken as answered.
TEST_F(Win32Menu, APressOnAStageWindowBlockedByTheBoxBringsTheBoxForwardWithoutTheErrorSound) {
  auto stage = Stage();
  stage->Move(1500, 1500);
  stage->Show();
  auto box = Dialog();
  box->ShowModal();
  p.DoEvents();
  ASSERT_FALSE(IsWindowEnabled(W(stage->hwnd())));
  // The player went elsewhere.
  ::HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  p.DoEvents();
  ASSERT_TRUE(ForegroundBecomes(other));
  const LRESULT answered = SendMessageW(W(stage->hwnd()), WM_SETCURSOR, WPARAM(W(stage->hwnd())),
                                        MAKELPARAM(WORD(short(HTERROR)), WM_LBUTTONDOWN));
  EXPECT_EQ(answered, TRUE);
  EXPECT_TRUE(ForegroundBecomes(W(box->hwnd())));
  Settle();
  // A mere move over the stage changes nothing.
  SetForegroundWindow(other);
  p.DoEvents();
  ASSERT_TRUE(ForegroundBecomes(other));
  Settle();
  ASSERT_EQ(GetForegroundWindow(), other);
  SendMessageW(W(stage->hwnd()), WM_SETCURSOR, WPARAM(W(stage->hwnd())),
               MAKELPARAM(WORD(short(HTERROR)), WM_MOUSEMOVE));
  EXPECT_FALSE(ForegroundBecomes(W(box->hwnd())));
  DestroyWindow(other);
  box->Unload();
}

// A second start finds the running program's owner window and asks it to
// come forward; here the asking and the answering program are one. With a
// box up, the box comes to the front.
TEST_F(Win32Menu, ASecondStartsRequestBringsTheBoxThatHoldsTheStageToTheFront) {
  auto stage = Stage();
  stage->Show();
  auto box = Dialog();
  box->ShowModal();
  ::HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // Under Wine the window manager focuses each window it maps, the box and
  // then the other one, and the foreground follows a moment later: with the
  // box in front meanwhile, the other one coming forward shows that both
  // have been answered (on Windows nothing comes, and the wait runs out).
  SetForegroundWindow(W(box->hwnd()));
  ForegroundBecomes(other);
  SetForegroundWindow(other);
  p.DoEvents();
  ASSERT_EQ(GetForegroundWindow(), other);
  ASSERT_TRUE(plat::win32::AskRunningInstanceToComeForward());
  p.DoEvents();
  EXPECT_EQ(GetForegroundWindow(), W(box->hwnd()));
  DestroyWindow(other);
  box->Unload();
}

// A copy started "as administrator" runs at a higher integrity level than a
// second start, and User Interface Privilege Isolation drops the request
// unless the running copy's window lets it through. Wine has no integrity
// levels (its ChangeWindowMessageFilterEx only answers yes): what shows
// here is that the running copy asks for it, and is granted it.
TEST_F(Win32Menu, TheOwnerWindowLetsASecondStartsRequestThroughFromALowerIntegrityLevel) {
  EXPECT_TRUE(p.ComeForwardLetThrough());
}

// The failure box is owned like the dialogs (so it has no taskbar button of
// its own), holds the stage while it is up and comes forward on a press on it.
TEST_F(Win32Menu, TheMessageBoxIsOwnedLikeTheDialogsAndHoldsTheStage) {
  auto stage = Stage();
  stage->Show();
  ::HWND owner = FindWindowW(win32_test::WindowClass(L"Owner").c_str(), nullptr);
  ASSERT_NE(owner, nullptr);
  const ::HWND stageWindow = W(stage->hwnd());
  struct Seen {
    ::HWND box = nullptr, boxOwner = nullptr;
    bool stageEnabled = true;
    LRESULT pressAnswered = 0;
  } seen;
  std::thread user([&] {
    const auto end = Clock::now() + 10s;
    while (seen.box == nullptr && Clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      ::HWND box = FindWindowW(L"#32770", Wide(plat::kAppTitle).c_str());
      if (box != nullptr && IsWindowVisible(box)) seen.box = box;
    }
    if (seen.box == nullptr) return;
    seen.boxOwner = GetWindow(seen.box, GW_OWNER);
    seen.stageEnabled = IsWindowEnabled(stageWindow);
    seen.pressAnswered =
        SendMessageW(stageWindow, WM_SETCURSOR, WPARAM(stageWindow), MAKELPARAM(WORD(short(HTERROR)), WM_LBUTTONDOWN));
    PostMessageW(seen.box, WM_COMMAND, IDOK, 0);
  });
  p.MsgBox("It failed in plastic surgery of a window.", plat::kAppTitle);
  user.join();
  ASSERT_NE(seen.box, nullptr) << "no message box";
  EXPECT_EQ(seen.boxOwner, owner);
  EXPECT_FALSE(seen.stageEnabled);
  EXPECT_EQ(seen.pressAnswered, TRUE);
  EXPECT_TRUE(IsWindowEnabled(stageWindow)) << "the stage stayed blocked";
}

}  // namespace
