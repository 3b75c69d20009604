// The game's whole state: every form of the stage, the menu, and the
// module-level variables of the match flow and the wrestling phases. One
// Game lives for the whole run; tests make one per case on a simulated
// platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "confetti/rgn_snow.h"
#include "platform/platform.h"
#include "sprites/pose.h"
#include "sprites/poses.h"
#include "stage/identity.h"

namespace stage {

// The message box FrmMbox with its two labels.
struct MboxForm {
  std::unique_ptr<plat::Form> form;
  plat::Label* Label1 = nullptr;  // the message; covers the whole window
  plat::Label* Label2 = nullptr;  // "Click!" in the lower right corner
};

// The ring FrmBase with its two timers.
struct BaseForm {
  std::unique_ptr<plat::Form> form;
  plat::Timer* Timer1 = nullptr;  // grapple
  plat::Timer* Timer2 = nullptr;  // approach
};

// The gauge frmPow with its green fill.
struct PowForm {
  std::unique_ptr<plat::Form> form;
  plat::PictureBox* Picture1 = nullptr;
};

// frmMenu: never shown; owns the popup menu mpop.
struct MenuForm {
  std::string mSyouhai = "〇勝〇負";  // caption of the tally entry
};

// Where the boy stands, so that a new work area puts him where the step that
// placed him would have: centred on the ground (start-up, a match's end),
// centred riding the bear (the celebration), or wherever the bout took him.
enum class BoyStand { Centred, Riding, InBout };

struct Game {
  explicit Game(plat::Platform& platform) : p(platform) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  plat::Platform& p;

  // --- forms ---
  BaseForm FrmBase;
  PowForm frmPow;
  MboxForm FrmMbox;
  std::unique_ptr<plat::Form> frmPlayer;  // the boy
  std::unique_ptr<plat::Form> frmCom;     // the bear
  std::unique_ptr<plat::Form> FrmDisp;    // the face-off figure
  std::unique_ptr<plat::Form> frm_Version;
  MenuForm frmMenu;
  sprites::frm_RGN_Picture frm_RGN_Picture;

  // --- Module1 ---
  std::int32_t nGroundTop = 0;
  std::string sMatchState;
  std::int32_t nWins = 0;
  std::int32_t nLosses = 0;
  std::int32_t nBearPower = 0;
  std::vector<std::unique_ptr<confetti::cRGNSnow>> colSnow;

  // --- shove state ---
  plat::POINT ptLastCursor{0, 0};
  float sgLastDir = 0;
  bool vShove = false;
  std::int32_t nBoyStreak = 0;
  std::int32_t nBearStreak = 0;

  // --- the work area the stage stands on (layout.cpp) ---
  // The centre line (screen left + Halve(SW), twips) that the wrestlers were
  // last placed against. A new work area moves them by the change of this
  // line, and a step holding a left read before a pump adds what it moved
  // meanwhile.
  double stageMiddle = 0;
  BoyStand boyStand = BoyStand::Centred;
  // The stage has been built and follows the work area.
  bool stageLaidOut = false;

  // How deep clicks on the message box are nested inside each other's pumps.
  int mboxClickDepth = 0;

  // --- re-entrancy guards of the two timer ticks (see bout/) ---
  bool inTimer1 = false;
  bool inTimer2 = false;

  sprites::PoseContext Poses() { return {p, frm_RGN_Picture, kAppTitle}; }
  void SetPose(int pose, plat::Form& window) {
    sprites::RGN_SetPose(Poses(), pose, window, sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE);
  }

  // Symbols of the placement formulas, read afresh at each use.
  double TPPX() { return p.Screen().twipsPerPixelX; }
  double TPPY() { return p.Screen().twipsPerPixelY; }
};

}  // namespace stage
