// The wrestling phases: shove input, the approach and the grapple.
#pragma once

#include <cstdint>

#include "bout/arena.h"

namespace bout {

// --- shove input (shove.cpp) ---
// The tick's cursor sample: a point set to (0, 0), then read from the
// pointer; a failed read leaves it at (0, 0).
plat::POINT TakeCursorSample(Arena& a);
void DetectShove(Arena& a, plat::POINT sample);
// The hop, at a left in whole twips as it stands when the hop begins.
void HopWrestler(Arena& a, plat::Form& window, std::int32_t left);
// How far a new work area has moved the stage sideways since a step read
// stageMiddle as middle0, in whole twips: what the step adds to a left it
// read before a pump.
std::int32_t DriftX(const Arena& a, double middle0);

// Marks a timer's tick as running for as long as it lives. A tick of the
// same timer that arrives meanwhile (the running one pumps messages) finds
// the mark set and is dropped. Released on every way out, exceptions too.
class TickGuard {
 public:
  explicit TickGuard(bool& running);
  ~TickGuard();
  TickGuard(const TickGuard&) = delete;
  TickGuard& operator=(const TickGuard&) = delete;
  // False when another tick of the same timer is still running.
  bool Entered() const { return entered_; }

 private:
  bool& running_;
  bool entered_;
};

// --- approach phase, Timer2 (approach.cpp) ---
void Timer2_Timer(Arena& a);

// --- grapple phase, Timer1 (grapple.cpp) ---
void Timer1_Timer(Arena& a);
enum class Arc { High, Low };
void ThrowFlight(Arena& a, plat::Form& window, std::int32_t left, std::int32_t top, int direction, Arc arc,
                 double landingTop);

}  // namespace bout
