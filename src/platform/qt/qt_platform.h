// The real desktop through Qt 6 Widgets on X11 (xcb). Needs a QApplication.
//
//   forms        top-level QWidgets: frameless, or a fixed dialog; never in the
//                taskbar or pager; shown without taking the focus
//   geometry     twips <-> game pixels at 15 twips, to the nearest pixel, of
//                the client area (a dialog's frame lies outside); a game
//                pixel is Scale() × Scale() of Qt's pixels, a whole factor
//                from the desktop's DPI (display_scale.h); reads give back
//                the twips last set; the server's echo of a stage window's
//                move does not reach Qt (x11_move_echoes.h)
//   regions      the X Shape extension's bounding shape; under a compositing
//                manager on X (x11_compositing.h) the alpha channel and the
//                input shape of a window whose bounding shape is its rectangle
//   pictures     QPixmap, painted unsmoothed at the corner, each pixel a
//                Scale() × Scale() block
//   time         Sleep blocks after pushing every request to the X server;
//                DoEvents runs Qt's pending events; QTimer for the timers
//   menus        QMenu::popup from the handler of the click, drawn before
//                its pump returns, with no loop of its own: the game's
//                pumps, pauses and ticks go on under it, and the choice
//                runs from the next loop that runs events
//   screen       the primary RandR monitor and its work area as this
//                program reads them (x11_desktop.h, work_area.h), kept until
//                the desktop changes, held above Plasma's drawn panels on a
//                Plasma Wayland session (plasma_panels.h); ScreenChanged from the loop when what
//                it reads differs after a change of the docks, the root's
//                work-area properties or the monitors, or after Qt's primary
//                screen changed; changes that arrive together, or within a
//                few milliseconds of the first, make one reading and one call
//   input        Qt's mouse events; a press or release of a button that Qt
//                would be given twice, from two devices with the same server
//                time, reaches it once (x11_presses.h)
//   pointer      on XWayland, while a form's timer runs (the game runs them
//                only during a bout) and no modal box is open, a pointer
//                catcher (x11.h) covers the primary monitor directly below
//                the stage, so that the cursor is seen over Wayland windows
//                too; it follows the screen, and goes once no timer runs
//   end          std::_Exit, no clean-up
#pragma once

#include <map>
#include <memory>

#include <QImage>
#include <QMetaObject>

#include "platform/platform_base.h"
#include "platform/qt/plasma_watch.h"
#include "platform/qt/qt_form_host.h"
#include "platform/qt/x11.h"
#include "platform/qt/x11_move_echoes.h"
#include "platform/qt/x11_presses.h"

class QMenu;
class QObject;
class QScreen;
class QWidget;

namespace plat::x11 {
class CompositingWatch;
class DesktopWatch;
}  // namespace plat::x11

namespace plat::qt {

class QtForm;

// How long after a desktop change the platform reads the desktop: the rest
// of a burst (a panel restarting, a change of resolution) comes within it.
constexpr int kDesktopSettleMs = 10;

// The bitmap as an image of the same pixels.
QImage ToImage(const Bitmap& bitmap);

class QtPlatform : public PlatformBase {
 public:
  // userScaleFactor: what TakeOverDisplayScale returned, 1 without it.
  explicit QtPlatform(double userScaleFactor = 1);
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  bool GetCursorPos(POINT* pt) override;
  ScreenInfo Screen() override;
  void SetStageWidth(double twips) override;
  void Sleep(int ms) override;
  void DoEvents() override;
  void WaitEvents(int ms) override;
  std::unique_ptr<Form> CreateForm(const FormSpec& spec) override;
  PicturePtr LoadPicture(const Bitmap& bitmap) override;
  void PopupMenu(const std::vector<MenuItem>& items) override;
  bool MenuOpen() const override;
  void MsgBox(const std::string& text, const std::string& title) override;
  [[noreturn]] void End(int exitStatus) override;
  int Run() override;

  // Qt pixels per game pixel, fixed at start-up.
  int Scale() const { return formHost_.drawing.scale; }

  // Stage windows are cut by their alpha channel and input shape, not by
  // their bounding shape: a compositing manager runs on an X server of its
  // own (XWayland's compositor shows the alpha channel anyway).
  bool CutByAlpha() const;

  // Behaves as on a server without the Shape extension (for tests).
  void RefuseShapes(bool refuse) { refuseShapes_ = refuse; }
  // How many times the desktop was read from the server (for tests).
  int DesktopReadings() const { return desktopReadings_; }
  // How many echoes of a stage window's move Qt was spared (for tests).
  long MoveEchoesDropped() const { return moveEchoes_ ? moveEchoes_->Dropped() : 0; }
  // How many presses and releases seen twice Qt was given once (for tests).
  long PressesDropped() const { return presses_ ? presses_->Dropped() : 0; }

 protected:
  bool ApplyWindowShape(HWND hwnd, const Region* region, bool redraw) override;

 private:
  void ForgetForm(HWND hwnd);
  // A modal box opened (+1) or closed (-1).
  void CountModalBoxes(int change);
  // Shows a form's window without closing the open menus, which stay above it.
  void ShowHoldingMenus(QWidget& window);
  static void RaiseOpenMenus();

  // Follows the primary screen's geometry signals (none when it is null).
  void WatchScreen(QScreen* screen);
  void NoteScreenChange();
  // Reads the screen afresh; true when it differs from what was read before.
  bool ReadScreen();
  void TakeDesktopEvents();
  void CompositingChanged();
  // Puts the catcher up at once, and takes it down from the loop, so that
  // one timer handing over to another in the same handler leaves it up.
  void UpdatePointerCatcher();
  bool PointerCatcherWanted() const;
  // Closes the open menu, if any, without its pick.
  void CloseMenu();
  // The primary monitor as last read, where the pointer catcher stands.
  x11::PixelRect CatcherArea();

  std::map<HWND, QtForm*> forms_;
  // Declared before context_, so that its socket notifier goes first.
  std::unique_ptr<x11::DesktopWatch> desktop_;
  std::unique_ptr<x11::CompositingWatch> compositing_;
  std::unique_ptr<x11::MoveEchoes> moveEchoes_;
  std::unique_ptr<x11::PressFilter> presses_;
  std::unique_ptr<PlasmaWatch> plasma_;
  // Owns the platform's signal connections: they go with the platform.
  std::unique_ptr<QObject> context_;
  QMetaObject::Connection geometryChanged_, availableChanged_, dpiChanged_;
  bool screenChangePending_ = false;
  int desktopReadings_ = 0;
  ScreenInfo screen_{};
  x11::PixelRect catcherArea_;  // the primary monitor in device pixels, as X places windows
  bool screenRead_ = false;
  bool hasShape_ = false;
  bool refuseShapes_ = false;
  x11::PointerCatcher catcher_;
  bool catcherCheckPending_ = false;
  int modalsOpen_ = 0;
  FormHost formHost_;      // what the forms may ask
  int stageColumnPx_ = 0;  // game pixels; see SetStageWidth
  QMenu* menu_ = nullptr;  // the open menu; deleted by Qt once hidden
  int picksPending_ = 0;   // picks made whose Click has not run yet
  bool holdMenus_ = false;
};

}  // namespace plat::qt
