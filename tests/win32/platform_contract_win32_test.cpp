// The platforms' contract on the Win32 platform, under Wine: input through
// SendInput and the window messages the system sends, what the window system
// holds read back.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "contract/platform_contract.h"
#include "send_input.h"
#include "system_region.h"

namespace {

using contract::ContractRect;
using namespace std::chrono_literals;

::HWND W(plat::HWND h) { return reinterpret_cast<::HWND>(h); }

class Win32Adapter {
 public:
  plat::PlatformBase& P() { return p_; }

  plat::Form& Make(const std::string& name, ContractRect px, plat::COLORREF colour, plat::Border border) {
    const double tpp = plat::kTwipsPerLogicalPixel;
    forms_.push_back(p_.CreateForm({.name = name,
                                    .caption = name,
                                    .border = border,
                                    .width = px.width * tpp,
                                    .height = px.height * tpp,
                                    .backColor = colour}));
    forms_.back()->Move(px.x * tpp, px.y * tpp);
    return *forms_.back();
  }

  void RefuseShapes(bool refuse) { p_.RefuseShapes(refuse); }
  plat::HWND ForeignWindow() const { return reinterpret_cast<plat::HWND>(GetDesktopWindow()); }

  bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      p_.WaitEvents(10);
    }
    return true;
  }

  // Through the system's input queue, as a mouse's click goes, so that a
  // window the modal box disables takes none.
  void Click(plat::Form& f, int x, int y) {
    ::POINT at{x, y};
    ClientToScreen(W(f.hwnd()), &at);
    win32_test::SendClickAt(at);
  }
  // As the keyboard's Enter reaches the form that has it.
  void PressEnter(plat::Form& f) { PostMessageW(W(f.hwnd()), WM_KEYDOWN, VK_RETURN, 0); }
  // The close box of the title bar.
  void CloseBox(plat::Form& f) { PostMessageW(W(f.hwnd()), WM_SYSCOMMAND, SC_CLOSE, 0); }

  ContractRect Placed(plat::Form& f) {
    ::POINT origin{0, 0};
    ClientToScreen(W(f.hwnd()), &origin);
    ::RECT client{};
    GetClientRect(W(f.hwnd()), &client);
    return {origin.x, origin.y, client.right, client.bottom};
  }
  std::vector<ContractRect> Shape(plat::Form& f) {
    const plat::Region held = win32_test::SystemWindowRegion(f.hwnd());
    if (held.Empty()) {
      const ContractRect r = Placed(f);
      return {{0, 0, r.width, r.height}};
    }
    std::vector<ContractRect> out;
    for (const plat::RECT& r : held.Rects()) out.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    return out;
  }
  bool Shown(plat::HWND w) { return w != 0 && IsWindow(W(w)) && IsWindowVisible(W(w)); }
  int Slack() const { return 1; }

 private:
  plat::win32::Win32Platform p_{"dosukoi contract test"};
  std::vector<std::unique_ptr<plat::Form>> forms_;
};

}  // namespace

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, PlatformContract, Win32Adapter);
}  // namespace contract
