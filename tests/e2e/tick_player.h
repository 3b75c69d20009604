// A player who wins bouts by the game's rules rather than by luck: one
// reversal of the pointer between every two of the game's cursor samples, so
// that the boy shoves in every tick and the bear never advances (a tick in
// which both shove moves nobody), then a flick once the boy's finish is
// armed, which throws or slaps the bear down in the next tick.
//
// The game samples the cursor at the start of a tick and the boy hops right
// after a shove, so his hop says that a tick has taken its sample: a move
// made then lands before the next one, however slow the machine. A tick in
// which the boy does not shove shows no hop of his; the bear's hop, when it
// shoves, marks that tick instead, and a tick that shows neither is waited
// out before the next move.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "desktop.h"
#include "outline_rects.h"
#include "sprites/poses.h"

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

  // Far from every stage window; a change of level is a flick of 300 pixels.
  static constexpr int kLowLevel = 560, kHighLevel = 260;
  static constexpr int kLeftX = 400, kRightX = 880;
  static constexpr int kBoyPushing = sprites::kBoyPushing, kBearPushing = sprites::kBearPushing;

  TickPlayer(const Desktop& desk, const StageWindows& stage, Hooks hooks)
      : desk_(desk), stage_(stage), hooks_(std::move(hooks)) {}

  // Plays a started bout (both wrestlers shown) until one of them takes his
  // pushing pose, the end of every bout; nothing when the time runs out or
  // the pointer cannot be moved.
  std::optional<Result> PlayBout(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    const int ground = desk_.Geometry(stage_.boy).y;
    Result out;
    int boyX = desk_.Geometry(stage_.boy).x, streak = 0;
    bool grappling = false, boyUp = false, bearUp = false;
    if (!Move(false, out)) return std::nullopt;
    auto moved = Clock::now(), boyDown = moved - 1s;
    auto quiet = kQuietTick;
    while (Clock::now() < deadline) {
      if (Ended()) {
        out.winner = PoseIs(stage_.boy, kBoyPushing) ? Winner::Boy : Winner::Bear;
        out.lastFlickUp = high_;
        return out;
      }
      const auto now = Clock::now();
      const Rect boy = desk_.Geometry(stage_.boy), bear = desk_.Geometry(stage_.bear);
      // After contact an advance of the boy moves both a pixel right, one of
      // the bear both a pixel left.
      if (!grappling && !desk_.Viewable(stage_.mbox)) grappling = true, boyX = boy.x;
      if (grappling && boy.x != boyX) {
        streak = boy.x > boyX ? streak + (boy.x - boyX) : 0;
        boyX = boy.x;
      }
      // A hop is two pixels up; the loser's fall after an ending rises
      // higher or not at all.
      const bool boyHops = boy.y == ground - 2 && !boyUp;
      bool bearHops = bear.y == ground - 2 && !bearUp;
      if (boyUp && boy.y != ground - 2) boyDown = now;
      // The bear's hop right after the boy's belongs to the same tick, and
      // the next tick comes a tick later than usual.
      if (bearHops && (boyUp || now - boyDown < 60ms)) {
        bearHops = false;
        quiet = kQuietAfterTwoHops;
      }
      boyUp = boy.y == ground - 2;
      bearUp = bear.y == ground - 2;
      // A tick that showed no hop: move on all the same. No move once the
      // bout has ended (its sample decided the fall).
      if ((boyHops || bearHops || now - moved > quiet) && !Ended()) {
        const bool armed = grappling && (hooks_.armed ? hooks_.armed() : streak >= 3);
        if (!Move(armed, out)) return std::nullopt;
        moved = Clock::now();
        // The flick's tick ends the bout, showing no hop; a move made before
        // that shows would give the wrong level for the bear's fall.
        quiet = armed ? kQuietAfterFlick : kQuietTick;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

 private:
  // A tick falls due 200 ms after the last; one due during both hops is
  // dropped, so the next comes 400 ms after. The waits end between the
  // next tick and the one after.
  static constexpr std::chrono::milliseconds kQuietTick{350}, kQuietAfterTwoHops{550}, kQuietAfterFlick{2000};

  bool Ended() const { return PoseIs(stage_.boy, kBoyPushing) || PoseIs(stage_.bear, kBearPushing); }

  bool PoseIs(WindowId w, int pose) const {
    return desk_.ShapeRectangles(w, ShapeKind::Bounding) == OutlineRects(pose);
  }

  // To the other side; with a flick, to the other level too.
  bool Move(bool flick, Result& out) {
    right_ = !right_;
    if (flick) {
      high_ = !high_;
      ++out.flicks;
    }
    return hooks_.moveTo(right_ ? kRightX : kLeftX, high_ ? kHighLevel : kLowLevel);
  }

  const Desktop& desk_;
  const StageWindows& stage_;
  Hooks hooks_;
  bool right_ = false, high_ = false;
};

}  // namespace e2e
