// The rules of a bout in numbers: how strong the bear is, how far a shove
// carries, when a flick throws, when the ring is left. Everything the
// approach, the grapple and the shove input decide by is named here.
//
// Distances named in pixels are multiplied by TPPX or TPPY at the moment of
// use; distances in twips are used as they stand.
#pragma once

#include <array>
#include <cstdint>

namespace bout {

// --- the ticks ---
// The approach (Timer2) and the grapple (Timer1) each tick this often.
inline constexpr int kTickMs = 200;

// --- the bear's strength ---
// nBearPower for the first, second and third bout of a match: the bear
// shoves in a grapple tick when a roll of 0 to kBearShoveRoll − 1 exceeds
// it, so a lower power is a stronger bear.
inline constexpr std::array<std::int32_t, 3> kBearPowerByBout = {6, 5, 4};
inline constexpr std::int32_t kBearShoveRoll = 12;
// In the approach the bear steps when a roll of 0 to kBearStepRoll − 1 is
// above 0: two ticks in three.
inline constexpr std::int32_t kBearStepRoll = 3;

// --- shoves and hops ---
// Every step of the approach and every won shove of the grapple moves the
// wrestlers this far sideways.
inline constexpr std::int32_t kShoveStepTwips = 15;
// A hop lifts a wrestler this far and holds him there this long.
inline constexpr double kHopPx = 2;
inline constexpr int kHopMs = 100;

// --- the streaks ---
// The boy may flick once his unanswered shoves exceed this many (three in a
// row or more).
inline constexpr std::int32_t kBoyStreakBeforeFlick = 2;
// The bear may throw after exactly this many unanswered shoves of its own.
inline constexpr std::int32_t kBearStreakToThrow = 5;
// Then a roll of 0 to kBearThrowRoll − 1 decides: 1 throws, 2 slaps down,
// anything else lets the tick go on.
inline constexpr std::int32_t kBearThrowRoll = 3;
inline constexpr std::int32_t kBearRollThrows = 1;
inline constexpr std::int32_t kBearRollSlapsDown = 2;
// The gauge shows this many pixels per unanswered shove of the boy, plus one.
inline constexpr std::int32_t kGaugePxPerShove = 5;

// --- the flick ---
// A rise or fall of the cursor by more than this many pixels since the last
// tick's sample is a flick.
inline constexpr std::int64_t kFlickPx = 150;

// --- the ring ---
// The approach ends when the bear's left edge comes closer than this to the
// boy's.
inline constexpr double kMeetGapPx = 14;
// A wrestler is out when his body (his window less this margin on the outer
// side) passes the ring's edge.
inline constexpr double kRingMarginPx = 8;

// --- the loser's flight ---
// Five steps, one pixel sideways each and this long apart; no messages run
// meanwhile.
inline constexpr int kFlightSteps = 5;
inline constexpr int kFlightStepMs = 100;
// Step i rises by rise · (crest − i) pixels: up while i is below the crest,
// then down. A throw's arc lands where it began, six pixels high; a
// push-out's lifts a little and drops.
struct FlightArc {
  int rise;
  int crest;
};
inline constexpr FlightArc kThrowArc{2, 2};
inline constexpr FlightArc kPushedOutArc{1, 1};
// A wrestler pushed out lands this far below the ground line.
inline constexpr double kPushedOutDropPx = 6;

}  // namespace bout
