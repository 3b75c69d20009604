// A player who wins bouts by the game's rules rather than by luck, on the
// test's own X connection: it watches the stage and moves the pointer as the
// rhythm of tick_rhythm.h says, until one wrestler takes his pushing pose.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "desktop.h"
#include "outline_rects.h"
#include "sprites/poses.h"
#include "tick_rhythm.h"

namespace e2e {

class TickPlayer {
 public:
  // How the pointer moves (true once the X server has it at (x, y)) and,
  // where the screen can be read, whether the gauge shows three boxes or
  // more. Without that the streak is counted from the wrestlers' steps.
  struct Hooks {
    std::function<bool(int x, int y)> moveTo;
    std::function<bool()> armed;
  };

  enum class Winner { Boy, Bear };
  struct Result {
    Winner winner = Winner::Boy;
    int flicks = 0;
    bool lastFlickUp = false;  // the pointer was on the high level when the bout ended
  };

  static constexpr int kLowLevel = TickRhythm::kLowLevel, kHighLevel = TickRhythm::kHighLevel;

  TickPlayer(const Desktop& desk, const StageWindows& stage, Hooks hooks)
      : desk_(desk), stage_(stage), hooks_(std::move(hooks)) {}

  // Plays a started bout (both wrestlers shown) until one of them takes his
  // pushing pose, the end of every bout; nothing when the time runs out or
  // the pointer cannot be moved.
  std::optional<Result> PlayBout(std::chrono::milliseconds timeout) {
    using Clock = TickRhythm::Clock;
    const auto deadline = Clock::now() + timeout;
    const Rect start = desk_.Geometry(stage_.boy);
    TickRhythm rhythm(start.y, start.x);
    if (!MoveTo(rhythm.Start(Clock::now()))) return std::nullopt;
    while (Clock::now() < deadline) {
      if (Ended()) {
        return Result{PoseIs(stage_.boy, sprites::kBoyPushing) ? Winner::Boy : Winner::Bear, rhythm.Flicks(),
                      rhythm.High()};
      }
      const Rect boy = desk_.Geometry(stage_.boy), bear = desk_.Geometry(stage_.bear);
      const TickRhythm::Look look{boy.x, boy.y, bear.y, desk_.Viewable(stage_.mbox)};
      // No move once the bout has ended: its sample decided the fall.
      if (rhythm.Due(look, Clock::now()) && !Ended() && !MoveTo(rhythm.Take(Clock::now(), hooks_.armed)))
        return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  bool MoveTo(const TickRhythm::Move& m) { return hooks_.moveTo(m.x, m.y); }

  bool Ended() const { return PoseIs(stage_.boy, sprites::kBoyPushing) || PoseIs(stage_.bear, sprites::kBearPushing); }

  bool PoseIs(WindowId w, int pose) const {
    return desk_.ShapeRectangles(w, ShapeKind::Bounding) == OutlineRects(pose);
  }

  const Desktop& desk_;
  const StageWindows& stage_;
  Hooks hooks_;
};

}  // namespace e2e
