// The popup menu's own thread. A menu runs a modal loop until the player
// picks or dismisses it; on the thread of the game that loop would hold
// every tick and pause that runs beneath it, and a step that waits for a
// click (the celebration) would wait inside it for ever, its input kept
// from it by the menu. So the menu runs on a thread of its own, with an
// input queue of its own: the game's thread keeps its loop and all its
// input, the menu keeps its keys and clicks, and it stays up and answers
// whatever the game's thread shows or sleeps through meanwhile.
//
//   open     on the game's thread, while the right-click is being handled:
//            a one-pixel anchor window of the menu's thread is made and
//            given the foreground (the process may take it only while it
//            holds the last input event), then the menu is asked for
//   shown    only where the anchor got the foreground, asked for on both
//            threads: without it the menu would not close at a click
//            elsewhere and its keys would go to another program (the game's
//            thread, which sleeps up to 2 s without pumping, may handle the
//            right-click after the player has gone on to another program).
//            A menu refused the foreground, or whose request cannot be
//            posted, is not shown: its anchor goes at once, and the
//            foreground, where the anchor took it, back to the window in
//            front before
//   closed   the menu's thread posts (serial, chosen id or 0) to the game's
//            window and WM_NULL to its own window that lives on, as
//            TrackPopupMenu's documentation asks
//   done     once the pick has run, the anchor goes; the window in front
//            before the menu gets the foreground back unless the pick took it
//   inactive another application taking the activation ends the menu
//            (EndMenu), as a click elsewhere does
#pragma once

#include <atomic>
#include <thread>

#include "platform/win32/win.h"

namespace plat::win32 {

class MenuThread {
 public:
  // Closed menus are posted to window as msg, wParam the serial, lParam the id.
  MenuThread(::HWND window, UINT msg);
  ~MenuThread();
  MenuThread(const MenuThread&) = delete;
  MenuThread& operator=(const MenuThread&) = delete;

  // What the system refuses, for tests: nothing, the foreground (as Windows
  // refuses it to a process that no longer holds the last input event), or
  // the post of a menu's request (as to a full queue).
  enum class Refusal { None, Foreground, Post };

  // False when the thread's window could not be made.
  bool Ready() const { return host_ != nullptr; }
  // Shows the menu at a point of the screen; takes the menu. The anchor
  // window, or null when no anchor could be made or the request could not
  // be posted (nothing is posted back then); a menu asked for but refused
  // the foreground closes at once, with id 0.
  ::HWND Open(HMENU menu, ::POINT at, unsigned serial);
  // The pick of the menu has run: its anchor goes; restore gives the window
  // in front before the menu the foreground back.
  void Done(unsigned serial, bool restore);
  // The thread's window that lives on (for tests).
  ::HWND Host() const { return host_; }
  // For tests: what the system is made to refuse.
  void SetRefusal(Refusal refusal) { refusal_ = refusal; }

 private:
  void Run(HANDLE ready);
  bool TakeForeground(::HWND anchor) const;

  ::HWND window_;
  UINT msg_;
  ::HWND host_ = nullptr;
  std::atomic<Refusal> refusal_{Refusal::None};
  std::thread thread_;
};

}  // namespace plat::win32
