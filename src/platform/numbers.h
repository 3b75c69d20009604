// The number conversions the game computes with: a real number given to a
// whole-number variable rounds to the nearest whole number with halves going
// to the even neighbour; whole-number division truncates toward zero.
#pragma once

#include <cmath>
#include <cstdint>

namespace plat {

// A game pixel is this many twips (1440 / 96 dpi), on every screen: the
// platforms scale a dense screen by whole pixels (display_scale.h).
inline constexpr double kTwipsPerLogicalPixel = 15;

// Nearest whole number, halves to even (the default rounding mode).
inline std::int32_t RoundEven(double v) { return std::int32_t(std::nearbyint(v)); }

// Rounds to single precision, as a value held in a 32-bit float.
inline float Single(double v) { return float(v); }

// Rounds x to a whole number, then halves it as integers (toward zero).
inline std::int32_t Halve(double x) { return RoundEven(x) / 2; }

// The integer part of a number: its floor.
inline std::int32_t Int(double v) { return std::int32_t(std::floor(v)); }

// A length or place in twips as whole pixels of twipsPerPixel twips, the
// nearest one, halves away from zero: how every platform puts a form's
// twips on the screen.
inline int TwipsToPixels(double twips, double twipsPerPixel) { return int(std::lround(twips / twipsPerPixel)); }

}  // namespace plat
