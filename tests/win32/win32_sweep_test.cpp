// The game on the Win32 platform, a clean sweep won while the popup menu is
// open: the third bout is decided by a tick of the grapple's timer, and the
// celebration that follows waits for a click on the message box. The menu
// must still close or answer, the confetti must fall, and a click on the box
// must start a new match. A thread plays the player with SendInput; the
// case runs in a child process, which the player ends with a message should
// the game hang.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "send_input.h"
#include "stage/game.h"
#include "stage/stage.h"

namespace {

using namespace std::chrono_literals;
using plat::win32::Win32Platform;
using win32_test::SendClickAt;
using win32_test::SendKey;
using win32_test::ShownMenu;
using win32_test::WaitFor;

::HWND W(plat::HWND h) { return reinterpret_cast<::HWND>(h); }

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::fflush(stderr);
  std::_Exit(3);
}

// The confetti's windows: shown click-through forms of the program.
std::vector<::HWND> Confetti() {
  std::vector<::HWND> found;
  for (::HWND w : win32_test::OwnWindows()) {
    wchar_t title[16] = {};
    GetWindowTextW(w, title, 16);
    if (IsWindowVisible(w) && std::wstring(title) == L"Form2" &&
        (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT))
      found.push_back(w);
  }
  return found;
}

// The bounds of a window's region on the screen.
::RECT RegionBox(::HWND w) {
  ::RECT box{};
  ::HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (rgn != nullptr && GetWindowRgn(w, rgn) != 0) GetRgnBox(rgn, &box);
  if (rgn != nullptr) DeleteObject(rgn);
  ::RECT at{};
  GetWindowRect(w, &at);
  OffsetRect(&box, at.left, at.top);
  return box;
}

// Plays the case and ends the process: status 0 when the new match has started.
[[noreturn]] void PlaySweepWithTheMenuOpen() {
  Win32Platform p("dosukoi sweep test");
  if (!p.Ready()) Fail("no platform");
  stage::Game g(p);
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
  // Two bouts won; the third is set up and started.
  g.nWins = 2;
  stage::StartBout(g);
  stage::StartSequence(g);
  // The wrestlers meet at once, as Timer2's tick has them meet.
  g.FrmBase.Timer2->SetEnabled(false);
  g.FrmMbox.form->Hide();
  // Once the menu is up, the grapple's tick finds three unanswered
  // shoves and the pointer 300 pixels above its last sample: the boy
  // throws the bear. Until then its ticks do nothing.
  std::atomic<bool> menuUp{false};
  bool thrown = false;
  auto tick = g.FrmBase.Timer1->Tick;
  g.FrmBase.Timer1->Tick = [&, tick] {
    if (!menuUp) return;
    if (!g.inTimer1 && !thrown) {
      thrown = true;
      plat::POINT at{};
      p.GetCursorPos(&at);
      g.nBoyStreak = 3;
      g.ptLastCursor = {at.x, at.y + 300};
    }
    tick();
  };
  const ::HWND mbox = W(g.FrmMbox.form->hwnd());
  const ::HWND disp = W(g.FrmDisp->hwnd());
  std::atomic<bool> done{false};
  std::thread player([&] {
    if (!WaitFor([] { return ShownMenu() != nullptr; }, 10s)) Fail("the menu never opened");
    menuUp = true;
    std::vector<::HWND> flakes;
    if (!WaitFor([&] { return !(flakes = Confetti()).empty(); }, 30s)) Fail("no confetti after the sweep");
    const ::RECT first = RegionBox(flakes.front());
    if (!WaitFor(
            [&] {
              const ::RECT now = RegionBox(flakes.front());
              return !EqualRect(&first, &now);
            },
            5s))
      Fail("the confetti stands still");
    // The menu closes by itself or answers Esc.
    if (!WaitFor([] { return ShownMenu() == nullptr; }, 500ms)) SendKey(VK_ESCAPE);
    if (!WaitFor([] { return ShownMenu() == nullptr; }, 5s)) Fail("the menu neither closed nor answered");
    ::RECT box{};
    GetWindowRect(mbox, &box);
    for (int i = 0; i < 3 && !IsWindowVisible(disp); ++i) {
      SendClickAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
      WaitFor([&] { return IsWindowVisible(disp) != FALSE; }, 3s);
    }
    if (!IsWindowVisible(disp)) Fail("a click on the message box did not start a new match");
    done = true;
  });
  // The right-click on the ring, then the game's own loop.
  SetCursorPos(40, 40);
  g.FrmBase.Timer1->SetEnabled(true);
  stage::ShowPopupMenu(g);
  while (!done) p.WaitEvents(20);
  player.join();
  if (g.sMatchState != stage::MatchState::Wait || g.nWins != 0 || g.nLosses != 0 || !g.colSnow.empty())
    Fail("the new match did not start from nothing");
  std::exit(0);
}

TEST(Win32SweepDeathTest, ASweepWonWithTheMenuOpenCelebratesAndTheBoxStartsANewMatch) {
  EXPECT_EXIT(PlaySweepWithTheMenuOpen(), testing::ExitedWithCode(0), "");
}

}  // namespace
