// The platforms' contract on the simulated desktop: its forms, its
// scheduled input and its virtual clock.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contract/platform_contract.h"
#include "platform/numbers.h"
#include "platform/sim/sim_platform.h"

namespace {

using contract::ContractRect;

// Drives SimPlatform for the typed PlatformContract tests. Make stores each form with its name
// under both its address and its window handle, because the simulation's scripted input and state
// lookups go by window name; a form that did not come from Make makes names_.at throw.
class SimAdapter {
 public:
  plat::PlatformBase& P() { return sim_; }

  plat::Form& Make(const std::string& name, ContractRect px, plat::COLORREF colour, plat::Border border) {
    const double tpp = plat::kTwipsPerLogicalPixel;
    forms_.push_back(sim_.CreateForm({.name = name,
                                      .caption = name,
                                      .border = border,
                                      .width = px.width * tpp,
                                      .height = px.height * tpp,
                                      .backColor = colour}));
    plat::Form& f = *forms_.back();
    f.Move(px.x * tpp, px.y * tpp);
    names_[&f] = name;
    hwnds_[f.hwnd()] = name;
    return f;
  }

  void RefuseShapes(bool refuse) { sim_.RefuseShapes(refuse); }
  plat::HWND ForeignWindow() const { return 0xf00d; }  // never one of the simulation's

  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero timeout. The virtual clock moves in steps of 10 ms: a timeout of 25 gives up at 30, after
  // a last test there.
  bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const std::int64_t end = sim_.Now() + timeout.count();
    while (!cond()) {
      if (sim_.Now() >= end) return false;
      sim_.RunFor(10);
    }
    return true;
  }

  void Click(plat::Form& f, int x, int y) { sim_.ClickForm(sim_.Now(), names_.at(&f), plat::vbLeftButton, x, y); }
  void PressEnter(plat::Form& f) { sim_.PressEnter(sim_.Now(), names_.at(&f)); }
  void CloseBox(plat::Form& f) { sim_.CloseBox(sim_.Now(), names_.at(&f)); }

  // The simulated desktop's pixels are those its clicks hit.
  ContractRect Placed(plat::Form& f) {
    const sim::WindowState& s = *sim_.State(names_.at(&f));
    return {Px(s.left), Px(s.top), Px(s.width), Px(s.height)};
  }
  // A window without a region counts as one rectangle at its own origin. Region edges are
  // exclusive on the right and bottom, so {5, 5, 10, 10} becomes a 5 by 5 rectangle at (5, 5).
  std::vector<ContractRect> Shape(plat::Form& f) {
    const sim::WindowState& s = *sim_.State(names_.at(&f));
    if (!s.region) return {{0, 0, Px(s.width), Px(s.height)}};
    std::vector<ContractRect> out;
    for (const plat::RECT& r : s.region->Rects()) out.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    return out;
  }
  // Looks the handle up in hwnds_ rather than asking the form, whose hwnd() reads 0 once unloaded.
  // An unknown handle gives false.
  bool Shown(plat::HWND w) {
    const auto it = hwnds_.find(w);
    const sim::WindowState* s = it == hwnds_.end() ? nullptr : sim_.State(it->second);
    return s != nullptr && s->loaded && s->visible;
  }
  int Slack() const { return 0; }

 private:
  int Px(double twips) const { return plat::TwipsToPixels(twips, plat::kTwipsPerLogicalPixel); }

  // Declared before forms_, so the forms are destroyed first, while their platform still exists.
  sim::SimPlatform sim_;
  std::vector<std::unique_ptr<plat::Form>> forms_;
  std::map<const plat::Form*, std::string> names_;
  std::map<plat::HWND, std::string> hwnds_;
};

}  // namespace

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, PlatformContract, SimAdapter);
}  // namespace contract
