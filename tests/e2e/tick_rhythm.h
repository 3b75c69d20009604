// When a player who wins bouts by the game's rules moves the pointer, and
// where: one reversal of the pointer between every two of the game's cursor
// samples, so that the boy shoves in every tick and the bear never advances
// (a tick in which both shove moves nobody), then a flick once the boy's
// finish is armed, which throws or slaps the bear down in the next tick.
//
// The game samples the cursor at the start of a tick and the boy hops right
// after a shove, so his hop says that a tick has taken its sample: a move
// made then lands before the next one, however slow the machine. A tick in
// which the boy does not shove shows no hop of his; the bear's hop, when it
// shoves, marks that tick instead, and a tick that shows neither is waited
// out before the next move.
//
// The rhythm only decides; who watches the stage and moves the pointer is
// the end-to-end tests' TickPlayer (tick_player.h) or the benchmark's probe.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace e2e {

class TickRhythm {
 public:
  using Clock = std::chrono::steady_clock;

  // Far from every stage window; a change of level is a flick of 300 pixels.
  static constexpr int kLowLevel = 560, kHighLevel = 260;
  static constexpr int kLeftX = 400, kRightX = 880;

  // What the stage shows: the wrestlers' places on the screen, and whether
  // the message box is up (it goes when they meet).
  struct Look {
    int boyX = 0, boyY = 0, bearY = 0;
    bool messageBox = false;
  };
  struct Move {
    int x, y;
    bool flick;
  };

  // A bout just started, the boy standing at (boyX, ground).
  TickRhythm(int ground, int boyX) : ground_(ground), boyX_(boyX) {}

  // The first move, as the bout starts.
  Move Start(Clock::time_point now) {
    moved_ = now;
    boyDown_ = now - std::chrono::seconds(1);
    return Next(false);
  }

  // The stage as it is now: whether a move is due.
  bool Due(const Look& look, Clock::time_point now) {
    // After contact an advance of the boy moves both a pixel right, one of
    // the bear both a pixel left.
    if (!grappling_ && !look.messageBox) grappling_ = true, boyX_ = look.boyX;
    if (grappling_ && look.boyX != boyX_) {
      streak_ = look.boyX > boyX_ ? streak_ + (look.boyX - boyX_) : 0;
      boyX_ = look.boyX;
    }
    // A hop is two pixels up; the loser's fall after an ending rises
    // higher or not at all.
    const bool boyHops = look.boyY == ground_ - 2 && !boyUp_;
    bool bearHops = look.bearY == ground_ - 2 && !bearUp_;
    if (boyUp_ && look.boyY != ground_ - 2) boyDown_ = now;
    // The bear's hop right after the boy's belongs to the same tick, and
    // the next tick comes a tick later than usual.
    if (bearHops && (boyUp_ || now - boyDown_ < std::chrono::milliseconds(60))) {
      bearHops = false;
      quiet_ = kQuietAfterTwoHops;
    }
    boyUp_ = look.boyY == ground_ - 2;
    bearUp_ = look.bearY == ground_ - 2;
    // A tick that showed no hop: move on all the same.
    return boyHops || bearHops || now - moved_ > quiet_;
  }

  // The move that is due, made now. armed says whether the gauge shows
  // three boxes or more, where the screen can be read; without it the
  // streak is counted from the wrestlers' steps.
  Move Take(Clock::time_point now, const std::function<bool()>& armed = {}) {
    const bool flick = grappling_ && (armed ? armed() : streak_ >= 3);
    moved_ = now;
    // The flick's tick ends the bout, showing no hop; a move made before
    // that shows would give the wrong level for the bear's fall.
    quiet_ = flick ? kQuietAfterFlick : kQuietTick;
    return Next(flick);
  }

  int Flicks() const { return flicks_; }
  // The pointer is on the high level.
  bool High() const { return high_; }

 private:
  // A tick falls due 200 ms after the last; one due during both hops is
  // dropped, so the next comes 400 ms after. The waits end between the
  // next tick and the one after.
  static constexpr std::chrono::milliseconds kQuietTick{350}, kQuietAfterTwoHops{550}, kQuietAfterFlick{2000};

  // To the other side; with a flick, to the other level too.
  Move Next(bool flick) {
    right_ = !right_;
    if (flick) {
      high_ = !high_;
      ++flicks_;
    }
    return {right_ ? kRightX : kLeftX, high_ ? kHighLevel : kLowLevel, flick};
  }

  int ground_;
  int boyX_;
  int streak_ = 0;
  bool grappling_ = false, boyUp_ = false, bearUp_ = false;
  bool right_ = false, high_ = false;
  int flicks_ = 0;
  Clock::time_point moved_{}, boyDown_{};
  std::chrono::milliseconds quiet_ = kQuietTick;
};

}  // namespace e2e
