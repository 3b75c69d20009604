// The part of the game a bout is played on: the ring with the two timers,
// the wrestlers, the gauge and the message box, the lines the stage placed
// them on, and the state the ticks keep between them. The stage's Game is an
// Arena: it makes and places these windows, sets the ground line and the
// bear's strength before a bout, and hears how the bout ended through
// BoutEnded. Nothing here calls back into the stage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/identity.h"
#include "platform/platform.h"
#include "sprites/pose.h"
#include "sprites/poses.h"

namespace bout {

// Who won a bout.
enum class Winner { Player, Com };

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

// The message box FrmMbox with its two labels.
struct MboxForm {
  std::unique_ptr<plat::Form> form;
  plat::Label* Label1 = nullptr;  // the message; covers the whole window
  plat::Label* Label2 = nullptr;  // "Click!" in the lower right corner
};

struct Arena {
  explicit Arena(plat::Platform& platform) : p(platform) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  plat::Platform& p;

  // --- the windows a bout plays with ---
  BaseForm FrmBase;
  PowForm frmPow;
  MboxForm FrmMbox;
  std::unique_ptr<plat::Form> frmPlayer;  // the boy
  std::unique_ptr<plat::Form> frmCom;     // the bear
  sprites::frm_RGN_Picture frm_RGN_Picture;

  // --- set by the stage ---
  std::int32_t nGroundTop = 0;
  std::int32_t nBearPower = 0;
  // The centre line (screen left + Halve(SW), twips) that the wrestlers were
  // last placed against. A new work area moves them by the change of this
  // line, and a step holding a left read before a pump adds what it moved
  // meanwhile (DriftX).
  double stageMiddle = 0;
  // Runs once a bout is decided, as the last step of its ending, from inside
  // the tick that decided it.
  std::function<void(Winner)> BoutEnded;

  // --- shove state ---
  plat::POINT ptLastCursor{0, 0};
  float sgLastDir = 0;
  bool vShove = false;
  std::int32_t nBoyStreak = 0;
  std::int32_t nBearStreak = 0;

  // --- re-entrancy guards of the two timer ticks ---
  bool inTimer1 = false;
  bool inTimer2 = false;

  sprites::PoseContext Poses() { return {p, frm_RGN_Picture, plat::kAppTitle}; }
  void SetPose(int pose, plat::Form& window) {
    sprites::RGN_SetPose(Poses(), pose, window, sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE);
  }

  // Symbols of the placement formulas, read afresh at each use.
  double TPPX() { return p.Screen().twipsPerPixelX; }
  double TPPY() { return p.Screen().twipsPerPixelY; }
};

}  // namespace bout
