// The inside of the simulated desktop, shared by the platform and its forms.
#pragma once

#include <deque>
#include <utility>

#include "platform/placed_form.h"
#include "platform/sim/sim_platform.h"

namespace sim {

class SimForm;
class SimTimer;

// Everything the platform keeps about one window, alive or gone.
struct WindowData {
  WindowState state;
  SimForm* form = nullptr;  // null once the form object is destroyed
};

struct SimPlatform::Impl {
  explicit Impl(SimPlatform& p) : platform(p) {}

  SimPlatform& platform;

  // Events in time order; equal times in the order they were scheduled.
  using Key = std::pair<std::int64_t, std::uint64_t>;
  std::map<Key, std::function<void()>> queue;
  std::uint64_t nextSeq = 0;
  Key Schedule(std::int64_t t, std::function<void()> action);
  // Removes and runs the earliest event due at or before t; false when none.
  bool RunNext(std::int64_t t, bool advanceClock);

  std::map<std::int64_t, plat::POINT> cursor;
  std::deque<double> script;
  std::mt19937 generator{20240607u};

  std::vector<std::unique_ptr<WindowData>> windows;
  std::map<plat::HWND, WindowData*> byHwnd;
  plat::HWND nextHwnd = 0x10010;

  std::map<std::uint64_t, SimTimer*> timers;  // live timer objects by id
  std::uint64_t nextTimerId = 1;

  std::vector<plat::MenuItem> menu;
  std::vector<plat::PicturePtr> pictures;  // kept so recorded pointers stay valid

  std::int64_t Now() const { return platform.now_; }
  void Record(WindowData& w, const std::string& what);
  WindowData* Newest(const std::string& name) const;
  SimForm* NewestLiving(const std::string& name) const;
  // Why input to the window is not delivered: hidden, unloaded, or another
  // modal form is open.
  bool InputBlocked(const WindowData& w) const;
  // A click at window pixel (x, y) lands on the window.
  bool Hits(const WindowData& w, int x, int y) const;
  // Closes an open popup menu; true if one was open (the input is spent).
  bool CloseMenuIfOpen();
  void ReleaseShape(plat::HWND hwnd) { platform.ReleaseWindow(hwnd); }
  int ToPxX(double twips) const;
  int ToPxY(double twips) const;
};

class SimLabel final : public plat::Label {
 public:
  SimLabel(SimForm& form, plat::LabelSpec spec) : form_(form), spec_(std::move(spec)), caption_(spec_.caption) {}
  void SetCaption(const std::string& text) override;
  std::string Caption() const override;
  void SetVisible(bool visible) override;
  bool Visible() const override;
  const plat::LabelSpec& Spec() const { return spec_; }

 private:
  SimForm& form_;
  plat::LabelSpec spec_;
  std::string caption_;
  bool visible_ = true;
};

class SimPictureBox final : public plat::PictureBox {
 public:
  SimPictureBox(SimForm& form, plat::PictureBoxSpec spec) : form_(form), spec_(std::move(spec)) {}
  void SetWidth(double twips) override;
  double Width() const override;

 private:
  SimForm& form_;
  plat::PictureBoxSpec spec_;
};

class SimButton final : public plat::CommandButton {
 public:
  explicit SimButton(plat::ButtonSpec s) : spec(std::move(s)) {}
  const plat::ButtonSpec spec;
};

class SimTimer final : public plat::Timer {
 public:
  SimTimer(SimForm& form, std::string name, int intervalMs, std::uint64_t id);
  ~SimTimer() override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;
  int Interval() const override;
  const std::string& Name() const { return name_; }
  const SimForm& Form() const { return form_; }
  // Stops the timer and drops its pending tick.
  void Kill();

 private:
  void ScheduleAt(std::int64_t due);
  void Deliver(std::int64_t due);

  SimForm& form_;
  std::string name_;
  int interval_;
  std::uint64_t id_;
  bool enabled_ = false;
  std::optional<SimPlatform::Impl::Key> pending_;
};

class SimForm final : public plat::PlacedForm {
 public:
  SimForm(SimPlatform::Impl& impl, WindowData& data);
  ~SimForm() override;

  plat::HWND hwnd() const override;
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void Activate() override;
  void ShowModal() override;
  void Unload() override;
  bool Loaded() const override;
  void SetPicture(plat::PicturePtr picture) override;
  void SetBackColor(plat::COLORREF color) override;
  plat::Label* AddLabel(const plat::LabelSpec& spec) override;
  plat::PictureBox* AddPictureBox(const plat::PictureBoxSpec& spec) override;
  plat::CommandButton* AddButton(const plat::ButtonSpec& spec) override;
  void AddImage(const plat::ImageSpec& spec) override;
  void AddLine(const plat::LineSpec& spec) override;
  plat::Timer* AddTimer(const std::string& name, int intervalMs) override;

  // Loaded, and the platform still exists.
  bool Alive() const { return impl_ != nullptr && data_->state.loaded; }
  // Only while Alive().
  SimPlatform::Impl& impl() const { return *impl_; }
  // Null once the platform is gone.
  SimPlatform::Impl* Platform() const { return impl_; }
  WindowData& data() const { return *data_; }
  void Record(const std::string& what) { impl_->Record(*data_, what); }
  // The platform goes away before the form: the form becomes inert.
  void Detach();

  SimLabel* FindLabel(const std::string& name) const;
  SimButton* FindButton(const std::string& name) const;
  SimButton* DefaultButton() const;
  SimTimer* FindTimer(const std::string& name) const;

 private:
  // Records the change, the window's state holding the twips as set.
  void Place(Change what) override;
  void Close(const char* what);

  SimPlatform::Impl* impl_;
  WindowData* data_;
  plat::PicturePtr picture_;
  std::vector<std::unique_ptr<SimLabel>> labels_;
  std::vector<std::unique_ptr<SimPictureBox>> boxes_;
  std::vector<std::unique_ptr<SimButton>> buttons_;
  std::vector<std::unique_ptr<SimTimer>> timers_;
};

}  // namespace sim
