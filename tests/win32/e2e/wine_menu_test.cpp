// The popup menu, the version box and the command line of dosukoi.exe under
// Wine on a private X desktop, driven with XTEST as a player would: the menu
// opened in every phase of a bout and picked with the mouse or the keyboard,
// Alt+F4 after a menu, the version box over a running stage.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "wine_windows.h"

namespace {

using e2e::Rect;
using e2e::WindowId;
using namespace std::chrono_literals;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// What a command printed and how it ended.
struct Output {
  int status = -1;
  std::string out;
};

Output RunForOutput(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += Quoted(a) + " ";
  line += "2>/dev/null";
  Output result;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

enum class Phase { Approach, Grapple, Result };
enum class Input { Mouse, Keyboard };

class WineMenu : public wine_e2e::StageFixture {
 protected:
  // Right-clicks the ring until the menu is open; its window.
  std::optional<WindowId> OpenMenu() {
    const auto [x, y] = RingPixel();
    for (int attempt = 0; attempt < 3; ++attempt) {
      desk.ClickAt(x, y, 3);
      if (e2e::WaitUntil([&] { return Menus().size() == 1; }, 5s)) return Menus().front();
    }
    return std::nullopt;
  }

  // Picks an item of the open menu: the last one (終了) or the middle one
  // (バージョン情報, between the tally's submenu and 終了).
  void Pick(WindowId menu, Input input, bool last) {
    if (input == Input::Keyboard) {
      // Up from no selection goes to the last item, wrapping round.
      desk.Key("Up");
      if (!last) desk.Key("Up");
      desk.Key("Return");
      return;
    }
    const Rect r = desk.Geometry(menu);
    const e2e::Capture before = desk.Grab(r);
    desk.MouseMove(r.x + r.width / 2, last ? r.bottom() - 8 : r.y + r.height / 2);
    // The menu highlights the item under the pointer before the click (unless
    // it was there already).
    e2e::WaitUntil([&] { return desk.ChangedSince(before); }, 5s);
    desk.Click(1);
  }

  // Who holds the keyboard focus, for a failure's message.
  std::string KeyboardHolder() const {
    const WindowId focus = desk.KeyboardFocus();
    if (focus <= 1) return focus == 0 ? "no window" : "the pointer's window";
    const WindowId top = desk.TopLevel(focus);
    const std::string name = desk.StringProperty(top, "WM_NAME");
    return (wine_e2e::IsGames(desk, top) ? "the game's window " : "another client's window ") + std::to_string(top) +
           (name.empty() ? "" : " '" + name + "'");
  }

  // Sets up and starts a bout and plays it into the phase.
  void Reach(Phase phase) {
    ClickMbox();
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*disp); }, 10s)) << "no bout was set up";
    // A click the set-up's last pump takes is lost; the start shows first in
    // the message box ("Click!" goes).
    const e2e::Capture waiting = desk.Grab(mboxAt);
    ASSERT_TRUE(e2e::ClickUntil([&] { ClickMbox(); }, [&] { return desk.ChangedSince(waiting); },
                                [&] { return desk.Viewable(*bear); }, 30s))
        << "the bout did not start";
    if (phase == Phase::Approach) return;
    bool contact = false;
    for (int i = 0; i < 120 && !contact; ++i) {
      desk.MouseMove(i % 2 ? 300 : 900, 300);
      contact = e2e::WaitUntil([&] { return !desk.Viewable(*mbox); }, 250ms);
    }
    ASSERT_TRUE(contact) << "the wrestlers never met";
    if (phase == Phase::Grapple) return;
    // With the mouse still the bear wins; the box comes back with the result.
    ASSERT_TRUE(e2e::WaitUntil([&] { return desk.Viewable(*mbox); }, 60s)) << "the bout never ended";
  }

  void ExpectEndsWithStatus0(const std::string& what) {
    const bool ended = e2e::WaitUntil([&] { return !game->Running(); }, 5s);
    if (!ended) desk.SavePng(std::string(DOSUKOI_E2E_OUTPUT_DIR) + "/menu-pick-lost.png");
    ASSERT_TRUE(ended) << what << ": 終了 did not end the program (" << Menus().size() << " menu open, "
                       << KeyboardHolder() << " has the keyboard)";
    EXPECT_EQ(game->ExitStatus(), 0) << what;
  }

  // Esc once the box has the keyboard (Wine hands it over a moment after the
  // box maps); true when the box has gone within 5 s.
  bool CloseWithEsc(WindowId box) {
    if (!e2e::WaitUntil([&] { return wine_e2e::HasKeyboard(desk, box); }, 5s)) return false;
    desk.Key("Escape");
    return e2e::WaitUntil([&] { return !VersionBox(); }, 5s);
  }

  std::optional<WindowId> OpenVersionBox(Input input) {
    const std::optional<WindowId> menu = OpenMenu();
    if (!menu) return std::nullopt;
    Pick(*menu, input, false);
    std::optional<WindowId> box;
    e2e::WaitUntil([&] { return (box = VersionBox()).has_value(); }, 15s);
    return box;
  }
};

struct ExitCase {
  const char* name;
  Phase phase;
  Input input;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitFromTheMenu : public WineMenu, public testing::WithParamInterface<ExitCase> {};

// Each case starts the program afresh and ends it; a pick that a pump of the
// bout took away from the menu shows as a program that goes on running.
TEST_P(ExitFromTheMenu, EndsTheProgramEveryTime) {
  constexpr int kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) {
      TearDown();
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam().phase));
    const std::optional<WindowId> menu = OpenMenu();
    ASSERT_TRUE(menu) << "no menu";
    Pick(*menu, GetParam().input, true);
    ASSERT_NO_FATAL_FAILURE(ExpectEndsWithStatus0(std::string(GetParam().name) + " round " + std::to_string(round)));
  }
}

std::string ExitName(const testing::TestParamInfo<ExitCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Phases, ExitFromTheMenu,
                         testing::Values(ExitCase{"ApproachMouse", Phase::Approach, Input::Mouse},
                                         ExitCase{"ApproachKeyboard", Phase::Approach, Input::Keyboard},
                                         ExitCase{"GrappleMouse", Phase::Grapple, Input::Mouse},
                                         ExitCase{"GrappleKeyboard", Phase::Grapple, Input::Keyboard},
                                         ExitCase{"ResultMouse", Phase::Result, Input::Mouse},
                                         ExitCase{"ResultKeyboard", Phase::Result, Input::Keyboard}),
                         ExitName);

// Many picks in one run: バージョン情報 chosen again and again while bouts
// go on, each time answered by the version box, closed with Esc.
TEST_F(WineMenu, EveryPickOfTheVersionBoxDuringBoutsIsAnswered) {
  constexpr int kPicks = 10;
  ASSERT_NO_FATAL_FAILURE(Reach(Phase::Grapple));
  for (int i = 0; i < kPicks; ++i) {
    const Input input = i % 2 ? Input::Keyboard : Input::Mouse;
    const std::optional<WindowId> box = OpenVersionBox(input);
    ASSERT_TRUE(box) << "pick " << i << " was lost";
    ASSERT_TRUE(CloseWithEsc(*box)) << "Esc did not close the box, pick " << i;
    // A new bout when the last one has ended: the box shows its label again.
    if (desk.Viewable(*mbox) && !desk.Viewable(*bear)) ClickMbox();
  }
  const std::optional<WindowId> menu = OpenMenu();
  ASSERT_TRUE(menu);
  Pick(*menu, Input::Mouse, true);
  ExpectEndsWithStatus0("after the version boxes");
}

TEST_F(WineMenu, AltF4AfterAMenuLeavesTheMenuAndItsExitWorking) {
  for (int i = 0; i < 2; ++i) {
    const std::optional<WindowId> menu = OpenMenu();
    ASSERT_TRUE(menu) << "menu " << i;
    desk.Key("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Menus().empty(); }, 5s)) << "Esc did not close the menu";
    desk.Key("alt+F4");
    desk.Sync();
  }
  ASSERT_TRUE(game->Running());
  const std::optional<WindowId> menu = OpenMenu();
  ASSERT_TRUE(menu) << "the menu did not open after Alt+F4";
  Pick(*menu, Input::Mouse, true);
  ExpectEndsWithStatus0("after Alt+F4");
}

TEST_F(WineMenu, EscClosesTheVersionBoxAsOkDoes) {
  const std::optional<WindowId> box = OpenVersionBox(Input::Mouse);
  ASSERT_TRUE(box) << "no version box";
  EXPECT_TRUE(CloseWithEsc(*box)) << "Esc did not close the box";
  // The stage answers again.
  EXPECT_TRUE(OpenMenu()) << "the ring stayed blocked";
  desk.Key("Escape");
}

TEST_F(WineMenu, AClickOnTheRingWhileTheVersionBoxIsOpenLeavesItOpenAndInFront) {
  const std::optional<WindowId> box = OpenVersionBox(Input::Mouse);
  ASSERT_TRUE(box) << "no version box";
  const auto inFront = [&] { return wine_e2e::HasKeyboard(desk, *box); };
  ASSERT_TRUE(e2e::WaitUntil(inFront, 5s)) << "the box never had the keyboard";
  const auto [x, y] = RingPixel();
  desk.ClickAt(x, y, 3);
  // The click runs nothing of the stage's (no menu); the box stays open and
  // keeps the keyboard. (Under Wine 8 neither the raising of a box after
  // another client took the focus nor the flash of a focused window shows
  // on the X desktop; the platform tests check what the click asks.)
  EXPECT_FALSE(e2e::WaitUntil([&] { return !Menus().empty(); }, 1500ms)) << "the ring opened the menu";
  EXPECT_TRUE(inFront()) << "the box lost the keyboard";
  EXPECT_TRUE(VersionBox()) << "the click closed the box";
}

// The command line answers without a stage (no WineMenu: nothing starts).
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* firstLine;  // what the output starts with; empty: nothing
};

class CommandLineUnderWine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineUnderWine, AnswersAndExits) {
  std::vector<std::string> argv{DOSUKOI_WINE_ENV, "--prefix", DOSUKOI_WINE_PREFIX, DOSUKOI_WIN_EXE};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  const Output got = RunForOutput(argv);
  EXPECT_EQ(got.status, GetParam().status);
  const std::string want = GetParam().firstLine;
  if (want.empty()) {
    EXPECT_EQ(got.out, "");
  } else {
    EXPECT_EQ(got.out.substr(0, want.size()), want) << got.out;
  }
}

std::string CommandName(const testing::TestParamInfo<CommandCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Options, CommandLineUnderWine,
                         testing::Values(CommandCase{"Version", {"--version"}, 0, "dosukoi " DOSUKOI_VERSION "\n"},
                                         CommandCase{"Help", {"--help"}, 0, "Usage: dosukoi [options]\n"},
                                         CommandCase{"UnknownOption", {"--frobnicate"}, 2, ""},
                                         CommandCase{"StrayArgument", {"stray"}, 2, ""}),
                         CommandName);

}  // namespace
