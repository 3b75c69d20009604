// The simulated desktop: clock, event queue, scripted input, observation.
#include "platform/sim/sim_platform.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/numbers.h"
#include "platform/sim/sim_impl.h"

namespace sim {

plat::ScreenInfo DefaultScreen() {
  plat::ScreenInfo s;
  s.screenPx = {0, 0, 1024, 768};
  s.workAreaPx = {0, 0, 1024, 738};
  s.twipsPerPixelX = plat::kTwipsPerLogicalPixel;
  s.twipsPerPixelY = plat::kTwipsPerLogicalPixel;
  return s;
}

// --- Impl ------------------------------------------------------------------

SimPlatform::Impl::Key SimPlatform::Impl::Schedule(std::int64_t t, std::function<void()> action) {
  // The running number makes each key unique, so emplace() cannot drop an event that shares its
  // time with another.
  const Key key{t, nextSeq++};
  queue.emplace(key, std::move(action));
  return key;
}

bool SimPlatform::Impl::RunNext(std::int64_t t, bool advanceClock) {
  if (queue.empty() || queue.begin()->first.first > t) return false;
  // The event leaves the queue before it runs, because its action may pump again and must not meet
  // itself there. The extracted node keeps the action alive until it returns.
  auto node = queue.extract(queue.begin());
  // May throw at the time limit; the event is then already out of the queue and is not run.
  // DoEvents() passes false, as what it delivers is already due.
  if (advanceClock) platform.AdvanceTo(node.key().first);
  node.mapped()();
  return true;
}

void SimPlatform::Impl::Record(WindowData& w, const std::string& what) {
  // The state is stored by value, so later changes to the window leave this entry as it was.
  platform.history_.push_back(sim::Record{platform.now_, what, w.state});
}

WindowData* SimPlatform::Impl::Newest(const std::string& name) const {
  // Windows are appended as they are created and stay after unloading, so walking backwards gives
  // the newest first, which may be one that is already gone.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->state.name == name) return it->get();
  return nullptr;
}

SimForm* SimPlatform::Impl::NewestLiving(const std::string& name) const {
  // Living means that the form object exists, loaded or not. If the newest window's form is
  // destroyed but an older one's is not, this returns the older form, where Newest() returns the
  // newer window.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->state.name == name && (*it)->form != nullptr) return (*it)->form;
  return nullptr;
}

bool SimPlatform::Impl::InputBlocked(const WindowData& w) const {
  if (!w.state.loaded || !w.state.visible) return true;
  // The window itself is skipped, so an open modal form does not block its own input.
  for (const auto& other : windows)
    if (other.get() != &w && other->state.loaded && other->state.visible && other->state.modal) return true;
  return false;
}

int SimPlatform::Impl::ToPxX(double twips) const { return plat::TwipsToPixels(twips, platform.screen_.twipsPerPixelX); }
int SimPlatform::Impl::ToPxY(double twips) const { return plat::TwipsToPixels(twips, platform.screen_.twipsPerPixelY); }

bool SimPlatform::Impl::Hits(const WindowData& w, int x, int y) const {
  // The far edges are exclusive: a window 300 twips wide at 15 twips per pixel has pixels 0 to 19.
  if (x < 0 || y < 0 || x >= ToPxX(w.state.width) || y >= ToPxY(w.state.height)) return false;
  // No region means the full rectangle, but a region that is present and empty holds no pixel, so
  // nothing hits.
  return !w.state.region || w.state.region->Contains(x, y);
}

bool SimPlatform::Impl::CloseMenuIfOpen() {
  if (!platform.menuOpen_) return false;
  platform.menuOpen_ = false;
  menu.clear();
  return true;
}

// --- SimPlatform -----------------------------------------------------------

SimPlatform::SimPlatform(plat::ScreenInfo screen) : screen_(screen), impl_(std::make_unique<Impl>(*this)) {
  // This entry at time 0 guarantees that a cursor lookup finds something: the clock starts at 0
  // and never goes back, so upper_bound(now_) is never begin() and std::prev() is valid.
  impl_->cursor[0] = plat::POINT{0, 0};
}

SimPlatform::~SimPlatform() {
  // Forms belong to the caller of CreateForm() and may outlive the platform. They are detached
  // here while impl_ still exists, since their timers have to reach the queue.
  for (auto& w : impl_->windows)
    if (w->form != nullptr) w->form->Detach();
}

void SimPlatform::AdvanceTo(std::int64_t t) {
  if (t <= now_) return;
  // Tested before the clock is set, so after the throw now_ still holds the last time reached. A
  // time equal to the limit is allowed.
  if (t > timeLimit_) throw TimeLimitReached{timeLimit_};
  now_ = t;
}

void SimPlatform::RunUntil(std::int64_t t) {
  // Events that an action schedules for t or earlier are delivered in this same loop. Once the
  // program has ended, the rest stay in the queue, though a later call still moves the clock.
  while (!ended_ && impl_->RunNext(t, true)) {
  }
  AdvanceTo(t);
}

void SimPlatform::At(std::int64_t t, std::function<void()> action) { impl_->Schedule(t, std::move(action)); }

void SimPlatform::CursorAt(std::int64_t t, plat::POINT p) { impl_->cursor[t] = p; }

void SimPlatform::ClickForm(std::int64_t t, const std::string& form, int button, int x, int y) {
  // The form is looked up when the event runs, so a test may script a click on a form that does
  // not exist yet.
  impl_->Schedule(t, [this, form, button, x, y] {
    // Comes before any test of the form, so a click aimed at a hidden or unknown form closes the
    // menu too.
    if (impl_->CloseMenuIfOpen()) return;
    WindowData* w = impl_->Newest(form);
    // Only the newest window of that name counts; if it is gone, the click is dropped and does not
    // pass to an older one.
    if (w == nullptr || w->form == nullptr || impl_->InputBlocked(*w)) return;
    int px = x, py = y;
    // Both coordinates must be negative to mean "no position". A point such as (-1, 5) is taken as
    // given and then fails Hits().
    if (px < 0 && py < 0) {
      px = py = 0;
      if (w->state.region) {
        if (w->state.region->Empty()) return;
        // Rectangles are sorted by top, then left, so the first one holds the topmost row's
        // leftmost pixel: {10, 0, 20, 5} above {0, 5, 30, 9} gives (10, 0).
        px = w->state.region->Rects().front().left;
        py = w->state.region->Rects().front().top;
      }
    }
    if (!impl_->Hits(*w, px, py)) return;
    // Called through a copy, so the handler may destroy the form it belongs to.
    if (auto handler = w->form->MouseDown) handler(button);
  });
}

void SimPlatform::ClickLabel(std::int64_t t, const std::string& form, const std::string& label, int button) {
  impl_->Schedule(t, [this, form, label, button] {
    if (impl_->CloseMenuIfOpen()) return;
    WindowData* w = impl_->Newest(form);
    if (w == nullptr || w->form == nullptr || impl_->InputBlocked(*w)) return;
    SimLabel* l = w->form->FindLabel(label);
    if (l == nullptr || !l->Visible()) return;
    const plat::LabelSpec& s = l->Spec();
    // The label's centre in window pixels: left 300 and width 600 give 600 twips, which is pixel
    // 40 at 15 twips per pixel.
    const int cx = impl_->ToPxX(s.left + s.width / 2), cy = impl_->ToPxY(s.top + s.height / 2);
    if (!impl_->Hits(*w, cx, cy)) return;
    if (auto handler = l->MouseDown) handler(button);
  });
}

namespace {

// Searches depth first, testing an item before its submenu, and the first match wins. The result
// points into the given list and is valid only while that list is unchanged.
const plat::MenuItem* FindItem(const std::vector<plat::MenuItem>& items, const std::string& name) {
  for (const plat::MenuItem& m : items) {
    if (m.name == name) return &m;
    if (const plat::MenuItem* sub = FindItem(m.submenu, name)) return sub;
  }
  return nullptr;
}

}  // namespace

void SimPlatform::ChooseMenu(std::int64_t t, const std::string& item) {
  impl_->Schedule(t, [this, item] {
    if (!menuOpen_) return;
    const plat::MenuItem* m = FindItem(impl_->menu, item);
    // A separator or a submenu's own entry cannot be chosen.
    if (m == nullptr || m->caption == "-" || !m->submenu.empty()) return;
    // Copied out first, because closing the menu clears the list that m points into. Closing
    // before the call lets the handler open another menu.
    auto click = m->Click;
    impl_->CloseMenuIfOpen();
    if (click) click();
  });
}

void SimPlatform::DismissMenu(std::int64_t t) {
  impl_->Schedule(t, [this] { impl_->CloseMenuIfOpen(); });
}

void SimPlatform::PressEnter(std::int64_t t, const std::string& form) {
  impl_->Schedule(t, [this, form] {
    if (impl_->CloseMenuIfOpen()) return;
    WindowData* w = impl_->Newest(form);
    if (w == nullptr || w->form == nullptr || impl_->InputBlocked(*w)) return;
    if (SimButton* b = w->form->DefaultButton())
      if (auto click = b->Click) click();
  });
}

void SimPlatform::PressButton(std::int64_t t, const std::string& form, const std::string& button) {
  impl_->Schedule(t, [this, form, button] {
    if (impl_->CloseMenuIfOpen()) return;
    WindowData* w = impl_->Newest(form);
    if (w == nullptr || w->form == nullptr || impl_->InputBlocked(*w)) return;
    if (SimButton* b = w->form->FindButton(button))
      if (auto click = b->Click) click();
  });
}

void SimPlatform::CloseBox(std::int64_t t, const std::string& form) {
  impl_->Schedule(t, [this, form] {
    if (impl_->CloseMenuIfOpen()) return;
    WindowData* w = impl_->Newest(form);
    if (w == nullptr || w->form == nullptr || impl_->InputBlocked(*w)) return;
    // Only asks the form: nothing is unloaded here, so whether it closes is up to the handler.
    if (auto handler = w->form->QueryClose) handler();
  });
}

void SimPlatform::ChangeScreen(std::int64_t t, const plat::ScreenInfo& s) {
  impl_->Schedule(t, [this, s] {
    // Replaced before the handler runs, so that Screen() already gives the new values there.
    screen_ = s;
    ++screenChanges_;
    if (auto handler = ScreenChanged) handler();
  });
}

void SimPlatform::ScriptRandom(std::vector<double> values) {
  impl_->script.insert(impl_->script.end(), values.begin(), values.end());
}

std::vector<Record> SimPlatform::HistoryOf(const std::string& form) const {
  std::vector<Record> out;
  for (const Record& r : history_)
    if (r.state.name == form) out.push_back(r);
  return out;
}

const WindowState* SimPlatform::State(const std::string& form) const {
  WindowData* w = impl_->Newest(form);
  // Points at the live state, which goes on changing with the window. Each WindowData has its own
  // heap block, so the address holds while the platform exists.
  return w == nullptr ? nullptr : &w->state;
}

std::vector<const WindowState*> SimPlatform::States(const std::string& form) const {
  std::vector<const WindowState*> out;
  for (const auto& w : impl_->windows)
    if (w->state.name == form) out.push_back(&w->state);
  return out;
}

plat::Form* SimPlatform::FindForm(const std::string& form) const { return impl_->NewestLiving(form); }

std::vector<std::string> SimPlatform::EnabledTimers() const {
  std::vector<std::string> out;
  // Listed by id, which is the order of creation. Enabled() implies a form that is alive, so
  // data() can be used for its name.
  for (const auto& [id, t] : impl_->timers)
    if (t->Enabled()) out.push_back(t->Form().data().state.name + "." + t->Name());
  return out;
}

const plat::Timer* SimPlatform::FindTimer(const std::string& form, const std::string& timer) const {
  SimForm* f = impl_->NewestLiving(form);
  return f == nullptr ? nullptr : f->FindTimer(timer);
}

bool SimPlatform::GetCursorPos(plat::POINT* pt) {
  if (pt == nullptr || failCursor_) return false;
  // Finds the first entry later than now; the one before it is in force. With entries at 0 and
  // 500, the clock at 499 gives the first and at 500 the second.
  auto it = impl_->cursor.upper_bound(now_);
  *pt = std::prev(it)->second;
  return true;
}

void SimPlatform::Sleep(int ms) {
  ++sleepCalls_;
  if (ms <= 0) return;
  // Added before the clock moves, so a sleep that runs into the time limit is counted as well.
  sleptMs_ += ms;
  AdvanceTo(now_ + ms);
}

namespace {

// Tracks how deeply DoEvents() is nested. The destructor lowers the count even when a handler
// throws, as End() does, so the depth is right again once the exception is caught.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d, int& maxDepth) : depth(d) {
    if (++depth > maxDepth) maxDepth = depth;
  }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

void SimPlatform::DoEvents() {
  ++pumpCalls_;
  DepthGuard guard(pumpDepth_, maxPumpDepth_);
  // now_ is read afresh on each pass, so if a handler sleeps, the events that became due meanwhile
  // are delivered by this loop too.
  while (!ended_ && impl_->RunNext(now_, false)) {
  }
}

void SimPlatform::WaitEvents(int ms) {
  ++waitCalls_;
  const std::int64_t limit = now_ + std::max(ms, 0);
  if (!impl_->queue.empty()) {
    const std::int64_t next = impl_->queue.begin()->first.first;
    // From 1000 with ms 50, an event at 1030 stops the clock there; one at 1200 lets it reach 1050
    // and stays queued. For an overdue event the clock does not move.
    AdvanceTo(std::min(next, limit));
  } else {
    AdvanceTo(limit);
  }
  DoEvents();
}

void SimPlatform::Randomize() { ++randomizeCalls_; }

double SimPlatform::Rnd() {
  ++draws_;
  if (!impl_->script.empty()) {
    const double v = impl_->script.front();
    impl_->script.pop_front();
    return v;
  }
  // 53 random bits: uniform on [0, 1) and never 1.
  const std::uint64_t a = impl_->generator() >> 5, b = impl_->generator() >> 6;
  // a has 27 bits and b has 26, so a * 2^26 + b is a whole number below 2^53, which a double holds
  // exactly. Dividing by 2^53 gives at most 1 - 2^-53.
  return double(a * 67108864u + b) / 9007199254740992.0;
}

std::unique_ptr<plat::Form> SimPlatform::CreateForm(const plat::FormSpec& spec) {
  auto data = std::make_unique<WindowData>();
  WindowState& s = data->state;
  s.name = spec.name;
  s.hwnd = impl_->nextHwnd++;
  s.width = spec.width;
  s.height = spec.height;
  s.backColor = spec.backColor;
  s.caption = spec.caption;
  s.border = spec.border;
  s.clickThrough = spec.clickThrough;
  s.icon = spec.icon.get();
  if (spec.icon) impl_->pictures.push_back(spec.icon);
  WindowData& w = *data;
  // The move hands over ownership only; the object stays where it is, so w and s remain valid
  // below.
  impl_->windows.push_back(std::move(data));
  impl_->byHwnd[s.hwnd] = &w;
  // The constructor reads the width and height from the state, so they have to be filled in by
  // now.
  auto form = std::make_unique<SimForm>(*impl_, w);
  impl_->Record(w, "create");
  return form;
}

plat::PicturePtr SimPlatform::LoadPicture(const plat::Bitmap& bitmap) {
  auto picture = std::make_shared<const SimPicture>(bitmap);
  impl_->pictures.push_back(picture);
  return picture;
}

void SimPlatform::PopupMenu(const std::vector<plat::MenuItem>& items) {
  plat::POINT at = std::prev(impl_->cursor.upper_bound(now_))->second;
  popups_.push_back(PopupShown{now_, at, items});
  // The call does not wait for a choice: the items are kept for a later ChooseMenu() event, and a
  // second popup replaces the first.
  impl_->menu = items;
  menuOpen_ = true;
}

void SimPlatform::MsgBox(const std::string& text, const std::string& title) {
  // Only notes the message; no time passes and no events are delivered.
  messageBoxes_.push_back(MessageBoxShown{now_, text, title});
}

int SimPlatform::Run() {
  // The clock stops at the last event delivered, not at this bound. End() leaves the loop by its
  // exception, so its exit status travels in ProgramEnded and not in the return value.
  while (!ended_ && impl_->RunNext(std::numeric_limits<std::int64_t>::max(), true)) {
  }
  return plat::kExitOk;
}

void SimPlatform::End(int exitStatus) {
  // Set before the throw, so that once the exception is caught no later pump delivers anything.
  ended_ = true;
  throw ProgramEnded{exitStatus};
}

bool SimPlatform::ApplyWindowShape(plat::HWND hwnd, const plat::Region* region, bool) {
  if (refuseShapes_) return false;
  auto it = impl_->byHwnd.find(hwnd);
  if (it == impl_->byHwnd.end() || !it->second->state.loaded) return false;
  WindowData& w = *it->second;
  // A null region gives the window back its full rectangle, which differs from an empty region.
  // Otherwise the state takes a copy and keeps no pointer to the argument.
  if (region != nullptr) {
    w.state.region = *region;
  } else {
    w.state.region.reset();
  }
  impl_->Record(w, "region");
  return true;
}

}  // namespace sim
