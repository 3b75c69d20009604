// Simulated forms, their controls and timers. Every operation on an
// unloaded form (or after the platform is gone) is ignored and reads zero.
#include <algorithm>

#include "platform/sim/sim_impl.h"

namespace sim {

// --- labels and picture boxes ----------------------------------------------

void SimLabel::SetCaption(const std::string& text) {
  // The guard must come first: Detach() sets the pointers behind data() and Record() to null, so
  // nothing below it may run on a form whose platform is gone.
  if (!form_.Alive()) return;
  caption_ = text;
  // The state is written before Record(), which copies the whole WindowState into the history; in
  // the other order the entry would still show the old caption.
  form_.data().state.labelCaptions[spec_.name] = text;
  form_.Record("label:" + spec_.name);
}

std::string SimLabel::Caption() const { return form_.Alive() ? caption_ : std::string(); }

void SimLabel::SetVisible(bool visible) {
  if (!form_.Alive()) return;
  visible_ = visible;
  form_.data().state.labelVisible[spec_.name] = visible;
  form_.Record("labelvis:" + spec_.name);
}

bool SimLabel::Visible() const { return form_.Alive() && visible_; }

void SimPictureBox::SetWidth(double twips) {
  if (!form_.Alive()) return;
  spec_.width = twips;
  form_.data().state.pictureBoxWidths[spec_.name] = twips;
  form_.Record("picbox:" + spec_.name);
}

double SimPictureBox::Width() const { return form_.Alive() ? spec_.width : 0; }

// --- timers ----------------------------------------------------------------

SimTimer::SimTimer(SimForm& form, std::string name, int intervalMs, std::uint64_t id)
    : form_(form), name_(std::move(name)), interval_(intervalMs), id_(id) {
  // A timer added to a form that is not alive stays out of the map. AddTimer() gives it id 0 while
  // real ids start at 1, so the erase in the destructor cannot hit another timer.
  if (form_.Alive()) form_.impl().timers[id_] = this;
}

SimTimer::~SimTimer() {
  Kill();
  // Tests Platform(), not Alive(): after an unload the map still holds a raw pointer to this
  // timer, and it has to go before the object does.
  if (SimPlatform::Impl* impl = form_.Platform()) impl->timers.erase(id_);
}

void SimTimer::Kill() {
  enabled_ = false;
  // Keys carry a sequence number and are not reused, so erasing by key cannot remove another
  // event, and does nothing if this one has already left the queue.
  if (SimPlatform::Impl* impl = form_.Platform(); impl != nullptr && pending_) impl->queue.erase(*pending_);
  pending_.reset();
}

void SimTimer::SetEnabled(bool enabled) {
  // Enabling a timer that is already enabled keeps the tick it has pending. To start the interval
  // afresh, disable it first.
  if (!form_.Alive() || enabled == enabled_) return;
  if (!enabled) {
    Kill();
    return;
  }
  enabled_ = true;
  ScheduleAt(form_.impl().Now() + interval_);
}

bool SimTimer::Enabled() const { return form_.Alive() && enabled_; }

int SimTimer::Interval() const { return form_.Alive() ? interval_ : 0; }

void SimTimer::ScheduleAt(std::int64_t due) {
  // An interval of zero never ticks, as with the forms toolkit.
  if (interval_ <= 0) return;
  SimPlatform::Impl& impl = form_.impl();
  const std::uint64_t id = id_;
  // The event carries the timer's id and looks it up when it runs, so it never follows a pointer
  // to a destroyed timer. The reference to impl holds because the queue is itself a member of
  // impl.
  pending_ = impl.Schedule(due, [&impl, id, due] {
    auto it = impl.timers.find(id);
    if (it != impl.timers.end()) it->second->Deliver(due);
  });
}

void SimTimer::Deliver(std::int64_t due) {
  // The event being delivered has already left the queue, so its key is dropped before
  // ScheduleAt() stores the next one.
  pending_.reset();
  if (!form_.Alive() || !enabled_) return;
  // With an interval of 100 and a tick due at 300, delivery at 300 makes the next one due at 400;
  // delivery at 450 makes it 550, and the tick for 400 is not made up.
  const std::int64_t now = form_.impl().Now();
  // Ticks missed while the program was busy merge into this one.
  ScheduleAt(now > due ? now + interval_ : due + interval_);
  // The next tick is queued before the handler runs, so a handler that disables the timer also
  // removes that tick, and one that sleeps and pumps can be entered again. The handler is called
  // through a copy, and no member is used after it, so it may replace Tick or destroy the timer.
  if (auto tick = Tick) tick();
}

// --- forms -----------------------------------------------------------------

SimForm::SimForm(SimPlatform::Impl& impl, WindowData& data)
    : PlacedForm(data.state.width, data.state.height), impl_(&impl), data_(&data) {
  data_->form = this;
}

SimForm::~SimForm() {
  // Does nothing if the form was unloaded earlier, so "unload" is recorded once.
  Close("unload");
  if (impl_ != nullptr) data_->form = nullptr;
  // Controls and timers go before the form they refer to.
  timers_.clear();
}

// Kill() finds the queue through the form's platform pointer, so that pointer is cleared last.
// When the timers are destroyed later, they see a null Platform() and leave the map alone.
void SimForm::Detach() {
  // The timers must let go of the queue before the platform does.
  for (auto& t : timers_) t->Kill();
  impl_ = nullptr;
  data_ = nullptr;
}

void SimForm::Close(const char* what) {
  if (!Alive()) return;
  // The timers are stopped but not destroyed, so pointers handed out by AddTimer() stay valid
  // until the form object goes.
  for (auto& t : timers_) t->Kill();
  WindowState& s = data_->state;
  impl_->ReleaseShape(s.hwnd);
  s.region.reset();
  s.visible = false;
  s.modal = false;
  // From here on Alive() is false and the form's other operations do nothing. Record() makes no
  // such check, which lets the last entry show the window as unloaded.
  s.loaded = false;
  impl_->byHwnd.erase(s.hwnd);
  Record(what);
}

plat::HWND SimForm::hwnd() const { return Alive() ? data_->state.hwnd : 0; }

// Needs a platform that still exists, as data_ is used without a check. All four values are copied
// whichever changed; the argument only picks the name of the entry.
void SimForm::Place(Change what) {
  WindowState& s = data_->state;
  s.left = left_;
  s.top = top_;
  s.width = width_;
  s.height = height_;
  Record(what == Change::Moved ? "move" : "size");
}

void SimForm::Show() {
  if (!Alive()) return;
  data_->state.visible = true;
  Record("show");
}

void SimForm::Hide() {
  if (!Alive()) return;
  // A hidden form no longer holds the application modal.
  data_->state.visible = false;
  data_->state.modal = false;
  Record("hide");
}

bool SimForm::Visible() const { return Alive() && data_->state.visible; }

void SimForm::Activate() {
  if (!Alive()) return;
  Record("activate");
}

// Returns at once instead of waiting for the form to close. Being modal is only a flag, which
// InputBlocked() reads to hold back input to other windows.
void SimForm::ShowModal() {
  if (!Alive()) return;
  data_->state.visible = true;
  data_->state.modal = true;
  Record("modal");
}

void SimForm::Unload() { Close("unload"); }

bool SimForm::Loaded() const { return Alive(); }

void SimForm::SetPicture(plat::PicturePtr picture) {
  if (!Alive()) return;
  // The platform's share is taken before the move below empties the argument. A null picture is
  // allowed and clears the one shown.
  if (picture) impl_->pictures.push_back(picture);
  picture_ = std::move(picture);
  data_->state.picture = picture_.get();
  Record("picture");
}

void SimForm::SetBackColor(plat::COLORREF color) {
  if (!Alive()) return;
  data_->state.backColor = color;
  Record("back");
}

plat::Label* SimForm::AddLabel(const plat::LabelSpec& spec) {
  // The label is made even when the form is not alive, so the caller always gets an object to
  // call. Holding it by unique_ptr keeps its address fixed while the vector grows. Adding a
  // control makes no history entry of its own; it appears in the next one.
  labels_.push_back(std::make_unique<SimLabel>(*this, spec));
  if (Alive()) {
    WindowState& s = data_->state;
    s.labelCaptions[spec.name] = spec.caption;
    s.labelVisible[spec.name] = true;
    s.labelSpecs[spec.name] = spec;
  }
  return labels_.back().get();
}

plat::PictureBox* SimForm::AddPictureBox(const plat::PictureBoxSpec& spec) {
  boxes_.push_back(std::make_unique<SimPictureBox>(*this, spec));
  if (Alive()) data_->state.pictureBoxWidths[spec.name] = spec.width;
  return boxes_.back().get();
}

plat::CommandButton* SimForm::AddButton(const plat::ButtonSpec& spec) {
  buttons_.push_back(std::make_unique<SimButton>(spec));
  if (Alive()) data_->state.buttons[spec.name] = spec;
  return buttons_.back().get();
}

void SimForm::AddImage(const plat::ImageSpec& spec) {
  if (!Alive()) return;
  if (spec.picture) impl_->pictures.push_back(spec.picture);
  data_->state.images.push_back(spec);
}

void SimForm::AddLine(const plat::LineSpec& spec) {
  if (Alive()) data_->state.lines.push_back(spec);
}

plat::Timer* SimForm::AddTimer(const std::string& name, int intervalMs) {
  const std::uint64_t id = Alive() ? impl_->nextTimerId++ : 0;
  timers_.push_back(std::make_unique<SimTimer>(*this, name, intervalMs, id));
  return timers_.back().get();
}

SimLabel* SimForm::FindLabel(const std::string& name) const {
  // The first label of that name wins, whereas the maps in WindowState keep the last one added, so
  // names have to be unique within a form.
  for (auto& l : labels_)
    if (l->Spec().name == name) return l.get();
  return nullptr;
}

SimButton* SimForm::FindButton(const std::string& name) const {
  for (auto& b : buttons_)
    if (b->spec.name == name) return b.get();
  return nullptr;
}

SimButton* SimForm::DefaultButton() const {
  // If several buttons are marked as default, the one added first is taken; with none, Enter has
  // no effect.
  for (auto& b : buttons_)
    if (b->spec.isDefault) return b.get();
  return nullptr;
}

SimTimer* SimForm::FindTimer(const std::string& name) const {
  for (auto& t : timers_)
    if (t->Name() == name) return t.get();
  return nullptr;
}

}  // namespace sim
