// The match in numbers: its length, its pauses and the celebration's
// confetti. Everything the match flow waits for or counts to is named here;
// the bout's own numbers are in bout/rules.h, where things stand in
// stage/placement.h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/types.h"

namespace stage {

// A match is this many bouts; winning them all is the clean sweep.
inline constexpr std::int32_t kBoutsPerMatch = 3;

// "はっけよい" stands this long before "のこった！".
inline constexpr int kReadyMs = 1000;
// After the loser lands, the result waits this long before it is shown, and
// then stands this long before the next bout (or the match's end).
inline constexpr int kBeforeResultMs = 1000;
inline constexpr int kResultMs = 2000;
// "栗之助全勝" stands this long before the boy rides the bear.
inline constexpr int kSweepMs = 2000;

// The celebration: one confetti of each colour over the celebration's area,
// each moved in turn with this long a pause after it. While the menu or the
// version box is open the confetti stands still and the loop looks again
// this often.
inline constexpr std::array<plat::COLORREF, 3> kConfettiColours = {
    plat::RGB(255, 0, 0),
    plat::RGB(0, 255, 0),
    plat::RGB(0, 0, 255),
};
struct ConfettiSettings {
  std::int32_t nCount;  // flakes
  double nSize;         // below 0: each flake's size drawn at random below |nSize|
  double nSpeed;        // twips a move; below 0: each flake's drawn at random below |nSpeed|
  bool bMaru;           // round flakes
  bool bTumoru;         // flakes pile up at the bottom
};
inline constexpr ConfettiSettings kCelebrationConfetti = {
    .nCount = 30,
    .nSize = -5,
    .nSpeed = -12,
    .bMaru = false,
    .bTumoru = false,
};
inline constexpr int kConfettiPaceMs = 40;
inline constexpr int kMenuOrBoxLookMs = 100;

}  // namespace stage
