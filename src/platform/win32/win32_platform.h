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
//                dialog is owned by a hidden window, so no form has a taskbar
//                button; labels, lines, images and picture boxes are painted
//                by the form, the button is a BUTTON control
//   geometry     twips -> logical pixels at 15 twips each, to the nearest
//                pixel, of the client area; × scale for screen pixels (dpi.h)
//   time         SetTimer; Sleep paints what is pending and blocks; DoEvents
//                runs every queued message; WaitEvents blocks in
//                MsgWaitForMultipleObjectsEx
//   menus        TrackPopupMenuEx; the choice is posted and runs from the loop
//   end          ExitProcess
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <random>

#include "platform/platform_base.h"
#include "platform/win32/win.h"

namespace plat::win32 {

class Win32Form;

class Win32Platform final : public PlatformBase {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  bool GetCursorPos(POINT* pt) override;
  ScreenInfo Screen() override;
  void Sleep(int ms) override;
  void DoEvents() override;
  void WaitEvents(int ms) override;
  void Randomize() override;
  double Rnd() override;
  std::unique_ptr<Form> CreateForm(const FormSpec& spec) override;
  PicturePtr LoadPicture(const Bitmap& bitmap) override;
  void PopupMenu(const std::vector<MenuItem>& items) override;
  void MsgBox(const std::string& text, const std::string& title) override;
  [[noreturn]] void End(int exitStatus) override;

  // Returns only if the queue is told to quit, with the quit code.
  int Run() override;

  // Screen pixels per logical pixel (dpi.h).
  int Scale() const { return scale_; }

 private:
  friend class Win32Form;
  struct PendingMenu {
    std::vector<MenuItem> items;
    ::POINT at{};
  };

  void FormCreated(HWND hwnd, Win32Form* form) { forms_[hwnd] = form; }
  void FormUnloading(HWND hwnd);
  void BeginModal(Win32Form* form);
  void EndModal(Win32Form* form);
  bool ModalBlocks(const Win32Form* form) const { return modal_ != nullptr && modal_ != form; }
  bool ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) override;
  void Dispatch(MSG& msg);
  void NoteScreenChange();
  void ApplyScreenChange();
  void RescaleWindowRegion(HWND hwnd);
  void RunPendingClick();
  static LRESULT CALLBACK OwnerProc(::HWND hwnd, UINT msg, WPARAM w, LPARAM l);

  std::map<HWND, Win32Form*> forms_;
  Win32Form* modal_ = nullptr;
  std::deque<std::function<void()>> pendingClicks_;
  std::deque<PendingMenu> pendingMenus_;
  ::HWND owner_ = nullptr;  // hidden top-level window: owns the dialogs, receives broadcasts
  int scale_ = 1;
  std::mt19937_64 rng_;
};

}  // namespace plat::win32
