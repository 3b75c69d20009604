// A simulated desktop for tests: a virtual clock, an event queue of timer
// ticks and scripted input, and a record of everything every window showed.
//
// Time only moves when the program sleeps (Sleep advances the clock and
// delivers nothing), waits for input (WaitEvents) or when the test runs the
// top-level message loop (RunUntil), which jumps from event to event. DoEvents delivers every event
// that is due, in time order; the handlers it runs may pump again (nested).
// A whole three-bout match thus runs in milliseconds, every step on record.
//
// Timer ticks behave like the window system's: a timer enabled at t ticks at
// t + interval, t + 2·interval, ...; a tick that comes due while the program
// is busy waits for the next pump, and ticks missed meanwhile are merged into
// that one (the next is due one interval after the late one was delivered).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/platform_base.h"

namespace sim {

// Thrown by End(): the program ends at once, the test catches it.
struct ProgramEnded {
  int exitStatus = 0;
};
// Thrown when the clock would pass the time limit: a loop that waits for an
// input no test scheduled fails instead of running forever.
struct TimeLimitReached {
  std::int64_t limitMs;
};

// A picture made by LoadPicture; the bitmap it shows stays readable.
class SimPicture : public plat::Picture {
 public:
  explicit SimPicture(plat::Bitmap bitmap) : bitmap_(std::move(bitmap)) {}
  int WidthPx() const override { return bitmap_.width; }
  int HeightPx() const override { return bitmap_.height; }
  const plat::Bitmap& bitmap() const { return bitmap_; }

 private:
  plat::Bitmap bitmap_;
};

// What one window showed at one moment.
struct WindowState {
  std::string name;     // the form's name, e.g. "frmPlayer"
  plat::HWND hwnd = 0;  // kept after unloading, to tell windows apart
  bool loaded = true;
  bool visible = false;
  bool modal = false;
  double left = 0, top = 0, width = 0, height = 0;  // twips
  std::optional<plat::Region> region;               // none: the full rectangle
  const plat::Picture* picture = nullptr;
  plat::COLORREF backColor = 0;
  std::map<std::string, std::string> labelCaptions;  // by control name
  std::map<std::string, bool> labelVisible;
  std::map<std::string, double> pictureBoxWidths;
  // As created; these never change.
  std::string caption;
  plat::Border border = plat::Border::None;
  bool clickThrough = false;
  const plat::Picture* icon = nullptr;
  std::map<std::string, plat::LabelSpec> labelSpecs;  // design captions
  std::map<std::string, plat::ButtonSpec> buttons;
  std::vector<plat::ImageSpec> images;
  std::vector<plat::LineSpec> lines;
};

// One change on record: the state of the window right after it. Every
// operation on a loaded form is recorded, even one that leaves the state as
// it was (a second Show, the same caption again).
struct Record {
  std::int64_t timeMs = 0;
  std::string what;  // "create" "move" "size" "show" "hide" "activate" "modal" "unload"
                     // "region" "picture" "back" "label:<name>" "labelvis:<name>" "picbox:<name>"
  WindowState state;
};

struct MessageBoxShown {
  std::int64_t timeMs;
  std::string text, title;
};

struct PopupShown {
  std::int64_t timeMs;
  plat::POINT at;  // the pointer when it opened
  std::vector<plat::MenuItem> items;
};

// 1024 × 768 pixels at 15 twips per pixel with a 30-pixel panel at the bottom.
plat::ScreenInfo DefaultScreen();

class SimPlatform : public plat::PlatformBase {
 public:
  explicit SimPlatform(plat::ScreenInfo screen = DefaultScreen());
  ~SimPlatform() override;

  // --- the clock and the top-level loop ---
  std::int64_t Now() const { return now_; }
  // Delivers every event up to time t in order, advancing the clock to each
  // event's time, then sets the clock to t (if it is not already past it).
  void RunUntil(std::int64_t t);
  void RunFor(std::int64_t ms) { RunUntil(now_ + ms); }
  // Runs an arbitrary action as an event at time t (delivered by a pump or
  // by RunUntil like any input).
  void At(std::int64_t t, std::function<void()> action);
  // The clock may not pass t (default: one virtual day).
  void SetTimeLimit(std::int64_t t) { timeLimit_ = t; }

  // --- scripted input ---
  // The pointer stands at p from time t on (until a later CursorAt).
  void CursorAt(std::int64_t t, plat::POINT p);
  void SetCursor(plat::POINT p) { CursorAt(now_, p); }
  void FailCursorReads(bool fail) { failCursor_ = fail; }
  // A mouse-down on a form at time t, at pixel (x, y) of the window. Not
  // delivered when the window is hidden or unloaded, when (x, y) is outside
  // its region, or while a modal form other than it is open. A click while a
  // popup menu is open closes the menu and goes nowhere else. Without
  // (x, y) the click lands on the first pixel of the window's region (or its
  // top-left pixel when it has none).
  void ClickForm(std::int64_t t, const std::string& form, int button, int x = -1, int y = -1);
  // A mouse-down on a label of a form (same rules, tested for the form at
  // the label's centre); a hidden label is not clicked either.
  void ClickLabel(std::int64_t t, const std::string& form, const std::string& label, int button);
  // Chooses an item (by name, e.g. "mver") of the open popup menu at time t;
  // the menu closes. Ignored when no menu is open or it has no such item.
  void ChooseMenu(std::int64_t t, const std::string& item);
  void DismissMenu(std::int64_t t);
  // Presses Enter in a form (its default button), clicks a named button, or
  // closes the form from its title bar (QueryClose). The rules of ClickForm
  // hold, but for the region.
  void PressEnter(std::int64_t t, const std::string& form);
  void PressButton(std::int64_t t, const std::string& form, const std::string& button);
  void CloseBox(std::int64_t t, const std::string& form);

  // --- the screen ---
  // From time t on the primary screen is s (a panel came, went or moved, the
  // resolution changed, another screen became primary): Screen() tells it
  // and ScreenChanged runs, delivered by a pump or by RunUntil like any
  // input. Each change is its own call; none are merged.
  void ChangeScreen(std::int64_t t, const plat::ScreenInfo& s);
  int ScreenChanges() const { return screenChanges_; }
  // What the game said of the stage's width (SetStageWidth); -1 before it
  // did.
  double StageWidth() const { return stageWidth_; }

  // --- the random generator ---
  // Rnd returns these values in order (after any scripted earlier), then goes
  // on with a fixed-seed generator. Randomize only counts: the sequence stays
  // the same from run to run, and it does not disturb a script.
  void ScriptRandom(std::vector<double> values);
  int RandomDraws() const { return draws_; }
  int RandomizeCalls() const { return randomizeCalls_; }

  // --- failure injection ---
  // The window system refuses every shape: SetWindowRgn fails.
  void RefuseShapes(bool refuse) { refuseShapes_ = refuse; }

  // --- observation ---
  const std::vector<Record>& History() const { return history_; }
  std::vector<Record> HistoryOf(const std::string& form) const;
  // The current state of the newest window of that name; null if none.
  const WindowState* State(const std::string& form) const;
  // Every window ever created with that name, oldest first.
  std::vector<const WindowState*> States(const std::string& form) const;
  plat::Form* FindForm(const std::string& form) const;  // newest of that name, loaded or not
  const std::vector<MessageBoxShown>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<PopupShown>& Popups() const { return popups_; }
  bool Ended() const { return ended_; }
  int SleepCalls() const { return sleepCalls_; }
  std::int64_t SleptMs() const { return sleptMs_; }
  int PumpCalls() const { return pumpCalls_; }
  int WaitCalls() const { return waitCalls_; }
  int PumpDepth() const { return pumpDepth_; }
  int MaxPumpDepth() const { return maxPumpDepth_; }
  // Timers currently enabled, by "<form>.<timer>".
  std::vector<std::string> EnabledTimers() const;
  // The state of one window's timer; null if no such timer.
  const plat::Timer* FindTimer(const std::string& form, const std::string& timer) const;

  // --- Platform ---
  bool GetCursorPos(plat::POINT* pt) override;
  plat::ScreenInfo Screen() override { return screen_; }
  void SetStageWidth(double twips) override { stageWidth_ = twips; }
  void SetScreen(const plat::ScreenInfo& s) { screen_ = s; }
  void Sleep(int ms) override;
  void DoEvents() override;
  // Moves the clock to the next event (at most ms on), then pumps.
  void WaitEvents(int ms) override;
  void Randomize() override;
  double Rnd() override;
  std::unique_ptr<plat::Form> CreateForm(const plat::FormSpec& spec) override;
  plat::PicturePtr LoadPicture(const plat::Bitmap& bitmap) override;
  void PopupMenu(const std::vector<plat::MenuItem>& items) override;
  bool MenuOpen() const override { return menuOpen_; }
  void MsgBox(const std::string& text, const std::string& title) override;
  [[noreturn]] void End(int exitStatus) override;
  // Delivers every scheduled event in time order until none is left (a
  // running timer keeps it going until End or the time limit).
  int Run() override;

 protected:
  void AdvanceTo(std::int64_t t);
  bool ApplyWindowShape(plat::HWND hwnd, const plat::Region* region, bool redraw) override;

 public:
  // Implementation details shared with the simulated forms.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  plat::ScreenInfo screen_;
  std::int64_t now_ = 0;
  std::int64_t timeLimit_ = 24 * 3600 * 1000;
  std::vector<Record> history_;
  std::vector<MessageBoxShown> messageBoxes_;
  std::vector<PopupShown> popups_;
  bool menuOpen_ = false;
  bool ended_ = false;
  bool failCursor_ = false;
  bool refuseShapes_ = false;
  int sleepCalls_ = 0;
  std::int64_t sleptMs_ = 0;
  int pumpCalls_ = 0;
  int waitCalls_ = 0;
  int pumpDepth_ = 0;
  int maxPumpDepth_ = 0;
  int draws_ = 0;
  int screenChanges_ = 0;
  double stageWidth_ = -1;
  int randomizeCalls_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
