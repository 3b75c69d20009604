// The platforms' contract on the Qt platform, on a real X desktop (openbox
// and its panel): input through XTEST, what the X server has read back.
#include <QApplication>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "contract/platform_contract.h"
#include "desktop.h"
#include "platform/qt/qt_platform.h"

namespace {

using contract::ContractRect;
using namespace std::chrono_literals;

ContractRect Of(const e2e::Rect& r) { return {r.x, r.y, r.width, r.height}; }

class QtAdapter {
 public:
  QtAdapter() {
    static int argc = 1;
    static char name[] = "platform_contract";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    p_ = std::make_unique<plat::qt::QtPlatform>();
    // Clicks land on windows the tests place; the pointer waits away from them.
    desk_.MouseMove(1200, 20);
  }
  ~QtAdapter() {
    forms_.clear();
    p_->DoEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QtAdapter(const QtAdapter&) = delete;
  QtAdapter& operator=(const QtAdapter&) = delete;

  plat::PlatformBase& P() { return *p_; }

  plat::Form& Make(const std::string& name, ContractRect px, plat::COLORREF colour, plat::Border border) {
    const plat::ScreenInfo s = p_->Screen();
    forms_.push_back(p_->CreateForm({.name = name,
                                     .caption = name,
                                     .border = border,
                                     .width = px.width * s.twipsPerPixelX,
                                     .height = px.height * s.twipsPerPixelY,
                                     .backColor = colour}));
    forms_.back()->Move(px.x * s.twipsPerPixelX, px.y * s.twipsPerPixelY);
    return *forms_.back();
  }

  void RefuseShapes(bool refuse) { p_->RefuseShapes(refuse); }
  plat::HWND ForeignWindow() const { return desk_.root(); }

  bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      p_->DoEvents();
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  void Click(plat::Form& f, int x, int y) {
    const e2e::Rect at = desk_.Geometry(f.hwnd());
    desk_.ClickAt(at.x + x, at.y + y, 1);
  }
  // The keys go where the window manager has put the keyboard.
  void PressEnter(plat::Form& f) {
    PumpUntil([&] { return desk_.KeyboardFocus() == f.hwnd(); }, 5s);
    desk_.Key("Return");
  }
  void CloseBox(plat::Form& f) { desk_.AskToClose(f.hwnd()); }

  ContractRect Placed(plat::Form& f) { return Of(desk_.Geometry(f.hwnd())); }
  std::vector<ContractRect> Shape(plat::Form& f) {
    p_->Sleep(0);  // the requests made so far reach the server
    desk_.Sync();
    std::vector<ContractRect> out;
    for (const e2e::Rect& r : desk_.ShapeRectangles(f.hwnd(), e2e::ShapeKind::Bounding)) out.push_back(Of(r));
    return out;
  }
  bool Shown(plat::HWND w) { return w != 0 && desk_.Viewable(w); }
  int Slack() const { return 1; }

 private:
  e2e::Desktop desk_;
  std::unique_ptr<plat::qt::QtPlatform> p_;
  std::vector<std::unique_ptr<plat::Form>> forms_;
};

}  // namespace

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PlatformContract, QtAdapter);
}  // namespace contract
