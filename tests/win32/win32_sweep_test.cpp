// The game's celebration on the Win32 platform and the popup menu: the
// confetti stands still while a menu is up, or the version box picked from
// it, and falls again once they close; a click on the message box then
// starts a new match. Nothing else of the game waits for the menu: a clean
// sweep is won with the menu open, the third bout decided by a tick of the
// grapple's timer. A thread plays the player with SendInput; each case runs
// in a child process, which the player ends with a message should the game
// hang.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "send_input.h"
#include "stage/game.h"
#include "stage/rules.h"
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

// The confetti's windows, click-through forms of the program: all of them,
// or the shown ones.
std::vector<::HWND> Confetti(bool shownOnly = true) {
  std::vector<::HWND> found;
  for (::HWND w : win32_test::OwnWindows()) {
    wchar_t title[16] = {};
    GetWindowTextW(w, title, 16);
    if ((!shownOnly || IsWindowVisible(w)) && std::wstring(title) == L"Form2" &&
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

std::vector<::RECT> Boxes(const std::vector<::HWND>& flakes) {
  std::vector<::RECT> boxes;
  for (::HWND w : flakes) boxes.push_back(RegionBox(w));
  return boxes;
}

bool Same(const std::vector<::RECT>& a, const std::vector<::RECT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!EqualRect(&a[i], &b[i])) return false;
  return true;
}

// The confetti shows and falls within a few seconds.
bool Falls() {
  std::vector<::HWND> flakes;
  if (!WaitFor([&] { return !(flakes = Confetti()).empty(); }, 10s)) return false;
  const std::vector<::RECT> first = Boxes(flakes);
  return WaitFor([&] { return !Same(Boxes(flakes), first); }, 5s);
}

// The confetti's shown windows keep their shapes for the whole time, while
// held() holds.
template <typename Held>
bool StandsStill(std::chrono::milliseconds time, Held held) {
  const std::vector<::HWND> flakes = Confetti(false);
  const std::vector<::RECT> first = Boxes(flakes);
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    if (!held()) Fail("what held the confetti closed by itself");
    if (Confetti(false) != flakes || !Same(Boxes(flakes), first)) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

::POINT Centre(::HWND w) {
  ::RECT r{};
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Left clicks on the message box until the face-off of a new match shows.
void ClickForANewMatch(::HWND mbox, ::HWND disp) {
  for (int i = 0; i < 3 && !IsWindowVisible(disp); ++i) {
    SendClickAt(Centre(mbox));
    WaitFor([&] { return IsWindowVisible(disp) != FALSE; }, 3s);
  }
  if (!IsWindowVisible(disp)) Fail("a click on the message box did not start a new match");
}

// The version box, while it is shown.
::HWND VersionBox() {
  ::HWND box = FindWindowW(win32_test::WindowClass(L"Form").c_str(), L"バージョン情報");
  return box != nullptr && IsWindowVisible(box) ? box : nullptr;
}

// Runs the game's loop until the player is done, then checks that a new
// match started from nothing, and ends the process with status 0.
template <typename Player>
[[noreturn]] void PlayOut(Win32Platform& p, stage::Game& g, std::atomic<bool>& done, Player& player) {
  while (!done) p.WaitEvents(20);
  player.join();
  if (g.sMatchState != stage::MatchState::Wait || g.nWins != 0 || g.nLosses != 0 || !g.colSnow.empty())
    Fail("the new match did not start from nothing");
  std::exit(0);
}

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
    // The celebration has made its confetti and waits for the menu.
    if (!WaitFor([] { return Confetti(false).size() == stage::kConfettiColours.size(); }, 30s))
      Fail("no celebration after the sweep");
    if (!StandsStill(2s, [] { return ShownMenu() != nullptr; }) || !Confetti().empty())
      Fail("the confetti fell while the menu was up");
    SendKey(VK_ESCAPE);
    if (!WaitFor([] { return ShownMenu() == nullptr; }, 5s)) Fail("the menu did not answer Esc");
    if (!Falls()) Fail("the confetti did not fall once the menu closed");
    ClickForANewMatch(mbox, disp);
    done = true;
  });
  // The right-click on the ring, then the game's own loop.
  SetCursorPos(40, 40);
  g.FrmBase.Timer1->SetEnabled(true);
  stage::ShowPopupMenu(g);
  PlayOut(p, g, done, player);
}

// The menu's item, by its place in the menu (separators count).
::POINT MenuItemCentre(::HWND menu, int item) {
  HMENU hmenu = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
  ::RECT r{};
  if (hmenu == nullptr || !GetMenuItemRect(nullptr, hmenu, UINT(item), &r)) Fail("no such menu item");
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

[[noreturn]] void PlayCelebrationWithAMenuAndTheVersionBox() {
  Win32Platform p("dosukoi celebration test");
  if (!p.Ready()) Fail("no platform");
  stage::Game g(p);
  stage::CreateForms(g);
  stage::FrmBase_Load(g);
  const ::HWND mbox = W(g.FrmMbox.form->hwnd());
  const ::HWND disp = W(g.FrmDisp->hwnd());
  std::atomic<bool> done{false};
  std::thread player([&] {
    if (!Falls()) Fail("no confetti after the sweep");
    // The right-click on the message box, handled in a pump of the
    // celebration's loop.
    SendClickAt(Centre(mbox), true);
    ::HWND menu = nullptr;
    if (!WaitFor([&] { return (menu = ShownMenu()) != nullptr; }, 10s)) Fail("the menu never opened");
    if (!StandsStill(1500ms, [] { return ShownMenu() != nullptr; })) Fail("the confetti fell while the menu was up");
    SendKey(VK_ESCAPE);
    if (!WaitFor([] { return ShownMenu() == nullptr; }, 5s)) Fail("the menu did not answer Esc");
    if (!Falls()) Fail("the confetti did not fall once the menu closed");
    // Again, and バージョン情報 picked from it (今の成績, a separator, then it).
    SendClickAt(Centre(mbox), true);
    if (!WaitFor([&] { return (menu = ShownMenu()) != nullptr; }, 10s)) Fail("the second menu never opened");
    SendClickAt(MenuItemCentre(menu, 2));
    ::HWND box = nullptr;
    if (!WaitFor([&] { return (box = VersionBox()) != nullptr; }, 10s)) Fail("no version box");
    if (!StandsStill(1500ms, [] { return VersionBox() != nullptr; }))
      Fail("the confetti fell while the version box was up");
    ::HWND ok = FindWindowExW(box, nullptr, L"BUTTON", nullptr);
    if (ok == nullptr) Fail("the version box has no button");
    SendClickAt(Centre(ok));
    if (!WaitFor([] { return VersionBox() == nullptr; }, 5s)) Fail("OK did not close the version box");
    if (!Falls()) Fail("the confetti did not fall once the version box closed");
    ClickForANewMatch(mbox, disp);
    done = true;
  });
  // A clean sweep: the celebration runs until a click on the message box.
  g.nWins = stage::kBoutsPerMatch;
  g.nLosses = 0;
  stage::EndMatch(g);
  PlayOut(p, g, done, player);
}

TEST(Win32SweepDeathTest, ASweepWonWithTheMenuOpenCelebratesOnceItClosesAndTheBoxStartsANewMatch) {
  EXPECT_EXIT(PlaySweepWithTheMenuOpen(), testing::ExitedWithCode(0), "");
}

TEST(Win32SweepDeathTest, AMenuOpenedInTheCelebrationAndTheVersionBoxPickedFromItHoldTheConfettiStill) {
  EXPECT_EXIT(PlayCelebrationWithAMenuAndTheVersionBox(), testing::ExitedWithCode(0), "");
}

}  // namespace
