// The game's whole state: every form of the stage, the menu, and the
// module-level variables of the match flow and the wrestling phases. One
// Game lives for the whole run; tests make one per case on a simulated
// platform. The bout's share of it is its Arena (bout/arena.h).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bout/arena.h"
#include "confetti/rgn_snow.h"
#include "platform/platform.h"
#include "stage/identity.h"

namespace stage {

using bout::BaseForm;
using bout::MboxForm;
using bout::PowForm;

// The match state word.
enum class MatchState {
  Waits,  // waiting for a click to set up a bout
  Wait,   // a bout set up: the face-off figure and the bout's label shown
  Play,   // a bout under way, then its result being announced
};
// As the state word reads: "waits", "wait", "play".
const char* StateWord(MatchState s);
inline std::ostream& operator<<(std::ostream& os, MatchState s) { return os << StateWord(s); }

// frmMenu: never shown; owns the popup menu mpop.
struct MenuForm {
  std::string mSyouhai = "〇勝〇負";  // caption of the tally entry
};

// Where the boy stands, so that a new work area puts him where the step that
// placed him would have: centred on the ground (start-up, a match's end),
// centred riding the bear (the celebration), or wherever the bout took him.
enum class BoyStand { Centred, Riding, InBout };

struct Game : bout::Arena {
  explicit Game(plat::Platform& platform) : Arena(platform) {}

  // --- forms besides the bout's ---
  std::unique_ptr<plat::Form> FrmDisp;  // the face-off figure
  std::unique_ptr<plat::Form> frm_Version;
  MenuForm frmMenu;

  // --- Module1 ---
  MatchState sMatchState = MatchState::Waits;
  std::int32_t nWins = 0;
  std::int32_t nLosses = 0;
  std::vector<std::unique_ptr<confetti::cRGNSnow>> colSnow;

  // --- the work area the stage stands on (layout.cpp) ---
  BoyStand boyStand = BoyStand::Centred;
  // The stage has been built and follows the work area.
  bool stageLaidOut = false;

  // How deep clicks on the message box are nested inside each other's pumps.
  int mboxClickDepth = 0;
};

}  // namespace stage
