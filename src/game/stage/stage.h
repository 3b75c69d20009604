// The stage: start-up and layout, the popup menu, the match flow, the version
// box and the exit.
#pragma once

#include <string>

#include "stage/game.h"
#include "stage/placement.h"

namespace stage {

// --- start-up (startup.cpp) ---
// The program icon: 32 × 32, 16 colours, the boy from the front.
plat::PicturePtr ProgramIcon(Game& g);
// Creates every form of the roster (hidden) and wires its events.
void CreateForms(Game& g);
// The load event of FrmBase: builds the whole stage.
void FrmBase_Load(Game& g);
// The tally text, e.g. " 1勝 2負".
std::string TallyText(std::int32_t wins, std::int32_t losses);
// Shows mpop of frmMenu at the pointer.
void ShowPopupMenu(Game& g);
void FrmBase_MouseDown(Game& g, int button);

// --- following the work area (layout.cpp) ---
// The handler of Platform::ScreenChanged: moves the whole stage to where
// its placement steps put it on the new work area.
void FollowWorkArea(Game& g);

// --- match flow (match.cpp) ---
void FrmMbox_MouseDown(Game& g, int button);  // Label1 and Label2 alike
void StartSequence(Game& g);
void StartBout(Game& g);
// The bout's result, as the grapple reports it (Game::BoutEnded).
void EndBout(Game& g, bout::Winner winner);
void EndMatch(Game& g);

// --- version box and exit (version.cpp) ---
void mver_Click(Game& g);
void mend_Click(Game& g);

}  // namespace stage
