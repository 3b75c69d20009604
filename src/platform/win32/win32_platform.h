// The desktop of Windows through the Win32 API, without a toolkit.
//
//   regions      PlatformBase's table: the game's handles name logical
//                regions (platform/region.h), which stay in the table for
//                read-back and for a change of scale. A region handed to a
//                window becomes a GDI region of its rectangles × scale, which
//                the window system then owns; a new scale gives each window
//                a new one made from the logical region.
//   forms        top-level windows of one class: stage windows are WS_POPUP
//                tool windows, never topmost, shown without activation; the
//                dialog and the message box are owned by a hidden window, so
//                none has a taskbar button, and a press on a stage window
//                they block brings them forward; labels, lines, images and
//                picture boxes are painted by the form, the button is a
//                BUTTON control (win32_form.h); a form asks the platform
//                only through the FormHost it is given
//   geometry     twips -> logical pixels at 15 twips each, to the nearest
//                pixel, of the client area; × scale for screen pixels (dpi.h)
//   time         waitable timers (win32_timing.h); Sleep paints what is
//                pending and blocks; DoEvents runs every queued message;
//                WaitEvents blocks in MsgWaitForMultipleObjectsEx
//   menus        TrackPopupMenuEx on a thread of its own (win32_menu.h), shown
//                only with the foreground; the choice is posted back and
//                runs from the loop; a form that asks for the keyboard while
//                a menu is up gets it once the menu has closed
//   end          ExitProcess
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/platform_base.h"
#include "platform/win32/win.h"
#include "platform/win32/win32_form_host.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/win32_timer.h"
#include "platform/win32/win32_timing.h"

namespace plat::win32 {

class Win32Form;

// Asks the program already running in this session to bring its stage to
// the front (a second start); false when none is found.
bool AskRunningInstanceToComeForward();

class Win32Platform final : public PlatformBase {
 public:
  // appTitle: the title of the box that reports a failure of the window system.
  explicit Win32Platform(std::string appTitle = kProgramName);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  bool GetCursorPos(POINT* pt) override;
  ScreenInfo Screen() override;
  // Windows gives the work area itself, docks and all: no column of the
  // stage changes it.
  void SetStageWidth(double) override {}
  void Sleep(int ms) override;
  void DoEvents() override;
  void WaitEvents(int ms) override;
  std::unique_ptr<Form> CreateForm(const FormSpec& spec) override;
  PicturePtr LoadPicture(const Bitmap& bitmap) override;
  void PopupMenu(const std::vector<MenuItem>& items) override;
  bool MenuOpen() const override { return !openMenus_.empty(); }
  void MsgBox(const std::string& text, const std::string& title) override;
  [[noreturn]] void End(int exitStatus) override;

  // False when the window system refused the platform's own window or class.
  bool Ready() const { return owner_ != nullptr && menus_ != nullptr && menus_->Ready(); }
  // Reports that the window system refused a window and ends with status 1.
  [[noreturn]] void WindowSystemFailed();
  // Reports that the system would arm no timer and ends with status 1.
  [[noreturn]] void TimerFailed();
  // The stage's shown windows over every other program's, and the box that
  // holds it in front (a second start asked for it).
  void ComeForward();
  // True when the owner window lets a second start's request through from a
  // lower integrity level (for tests).
  bool ComeForwardLetThrough() const { return comeForwardLetThrough_; }

  // Returns only if the queue is told to quit, with the quit code.
  int Run() override;

  // The pauses' and the form timers' clock.
  Timing& Timers() { return timing_; }

  // Screen pixels per logical pixel (dpi.h).
  int Scale() const { return formHost_.drawing.scale; }
  // The menu's thread (for tests).
  MenuThread* Menus() { return menus_.get(); }
  // Behaves as a window system that refuses every shape (for tests).
  void RefuseShapes(bool refuse) { refuseShapes_ = refuse; }

 private:
  struct OpenMenu {
    std::vector<std::function<void()>> clicks;  // ids index them from 1
    ::HWND anchor = nullptr;
  };

  void FormCreated(HWND hwnd, Win32Form& form);
  void FormUnloading(HWND hwnd);
  void BeginModal(Win32Form& form);
  // A click on a disabled stage window: the box that holds the stage comes
  // to the front and flashes; false when there is none.
  bool BringModalForward();
  void EndModal(Win32Form& form);
  bool ModalBlocks(const Win32Form* form) const { return modal_ != nullptr && modal_ != form; }
  bool ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) override;
  void Dispatch(MSG& msg);
  void NoteScreenChange();
  void ApplyScreenChange();
  void RescaleWindowRegion(HWND hwnd);
  void MenuClosed(unsigned serial, UINT id);
  // A form asks for the keyboard: it waits while a menu is up.
  bool GrantActivation(::HWND form);
  static LRESULT CALLBACK OwnerProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l);

  std::map<HWND, Win32Form*> forms_;
  Win32Form* modal_ = nullptr;
  std::map<unsigned, OpenMenu> openMenus_;
  unsigned menuSerial_ = 0;
  ::HWND deferredActivation_ = nullptr;
  unsigned activations_ = 0;  // forms that asked for the foreground
  ::HWND owner_ = nullptr;    // hidden top-level window: owns the dialogs, receives broadcasts
  std::unique_ptr<MenuThread> menus_;
  bool comeForwardLetThrough_ = false;
  bool refuseShapes_ = false;
  std::string appTitle_;
  Timing timing_{kTimerTick};
  FormHost formHost_;  // what the forms may ask
};

}  // namespace plat::win32
