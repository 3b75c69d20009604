// How a flake falls and sways, in numbers. Each draw is Int(Rnd · span) +
// base, so a value lies from base to base + span − 1; the sway's phase and
// step are in radians, places in twips.
#pragma once

namespace confetti {

struct RandomSpan {
  double span;
  double base;
};

// A new flake: its sway step per move (then divided by kSpawnStepDivisor),
// its phase limit, and how far below the limit its phase starts.
inline constexpr RandomSpan kSpawnStep = {100, 0};
inline constexpr double kSpawnStepDivisor = 1000;
inline constexpr RandomSpan kPhaseLimit = {36, 18};
inline constexpr RandomSpan kPhaseBelowLimit = {18, 0};
// A flake whose phase passes its limit draws a slower step (divided by
// kRedrawStepDivisor), a new limit and a new phase.
inline constexpr RandomSpan kRedrawStep = {100, 30};
inline constexpr double kRedrawStepDivisor = 10000;
// Each move sways a flake sideways by this much times the cosine of its
// phase.
inline constexpr RandomSpan kSwayTwips = {30, 20};
// A flake that sways this far past either side comes back in on the other.
inline constexpr double kWrapTwips = 100;

}  // namespace confetti
