// The outside world as the game sees it: the Windows services it was written
// against (regions, the cursor, the screen and its work area, Sleep, the
// random generator) and a small forms toolkit (borderless windows with
// labels, a picture box, images, lines and buttons; timers; a popup menu;
// an OK-only message box and a modal dialog; the message pump, a bounded
// wait for it and the top-level loop; an immediate end with an exit status). One event comes the
// other way: ScreenChanged, when the screen or its work area changes.
//
// Everything here is in twips where the game thinks in twips (window
// positions and sizes) and in pixels where the game thinks in pixels
// (regions, cursor, work area). Implementations turn twips into pixels with
// TwipsPerPixelX/Y and round to the nearest pixel.
//
// Implementations: platform/qt (Linux desktops, X11 and XWayland, through
// Qt), platform/win32 (Windows, on the Win32 API) and platform/sim (a
// simulated desktop with a virtual clock, for tests). All three derive from
// PlatformBase (platform_base.h), which holds the region table and its
// ownership rule; win32 turns a region into a GDI region, scaled, only when
// it hands it to a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/numbers.h"
#include "platform/types.h"

namespace plat {

// A decoded bitmap: width × height pixels, row 0 at the top, each pixel
// 0x00RRGGBB. bitsPerPixel records the depth of the file it came from.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A picture made by the platform from a Bitmap, painted unscaled (one picture
// pixel per window pixel) with its top-left pixel at the window's corner.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int WidthPx() const = 0;
  virtual int HeightPx() const = 0;
};
using PicturePtr = std::shared_ptr<const Picture>;

struct Font {
  std::string name;   // the face as the forms name it, e.g. "Arial"
  double points = 9;  // size in points
  bool bold = false;
};

enum class Align { Left, Center, Right };

struct LabelSpec {
  std::string name;              // "Label1"
  std::string caption;           // design text
  double left = 0, top = 0;      // twips inside the form
  double width = 0, height = 0;  // twips
  Font font;
  Align align = Align::Left;
  bool border = false;  // single-line border
  COLORREF backColor = RGB(255, 255, 255);
  bool transparent = false;  // no background of its own
};

class Label {
 public:
  virtual ~Label() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string Caption() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  // Mouse-down on the label: the button (vbLeftButton, vbRightButton,
  // vbMiddleButton). Set by the game before the form is shown.
  std::function<void(int button)> MouseDown;
};

struct PictureBoxSpec {
  std::string name;              // "Picture1"
  double left = 0, top = 0;      // twips inside the form
  double width = 0, height = 0;  // twips
  COLORREF backColor = 0;
  bool border = false;
};

class PictureBox {
 public:
  virtual ~PictureBox() = default;
  virtual void SetWidth(double twips) = 0;
  virtual double Width() const = 0;
};

struct ButtonSpec {
  std::string name;  // "Command1"
  std::string caption;
  double left = 0, top = 0, width = 0, height = 0;  // twips
  bool isDefault = false;                           // Enter presses it
};

class CommandButton {
 public:
  virtual ~CommandButton() = default;
  std::function<void()> Click;
};

struct ImageSpec {
  std::string name;                                 // "Image1"
  double left = 0, top = 0, width = 0, height = 0;  // twips
  PicturePtr picture;
};

struct LineSpec {
  std::string name;                       // "Line1(2)"
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
  COLORREF color = RGB(0, 0, 0);
  int widthPx = 1;
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual int Interval() const = 0;
  // Runs on every tick while enabled. May pump messages; a tick of the same
  // timer can then arrive while this one still runs (the handler decides).
  std::function<void()> Tick;
};

enum class Border {
  None,         // no border, no caption: the window is its client area
  FixedDialog,  // a dialog frame with a caption and a close box only
};

struct FormSpec {
  std::string name;     // the form's name, e.g. "FrmBase"; also its window role
  std::string caption;  // title, e.g. "Form1"
  Border border = Border::None;
  double width = 0, height = 0;  // design size in twips (client area)
  COLORREF backColor = RGB(255, 255, 255);
  PicturePtr icon;  // window icon; none when null
  // Takes no mouse input at all: a click anywhere on the window reaches
  // whatever lies beneath it, as if the window were not there.
  bool clickThrough = false;
};

// A top-level window. Created hidden. Every operation on an unloaded form is
// ignored, reads return zero and hwnd() returns 0.
class Form {
 public:
  virtual ~Form() = default;

  virtual HWND hwnd() const = 0;
  // Twips. A move sets only the left and top edges.
  virtual void Move(double left, double top) = 0;
  virtual void SetWidth(double twips) = 0;
  virtual void SetHeight(double twips) = 0;
  virtual double Left() const = 0;
  virtual double Top() const = 0;
  virtual double Width() const = 0;
  virtual double Height() const = 0;

  // Showing never takes the input focus; Activate does.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual void Activate() = 0;
  // Shows the form modal to the whole application: input to every other
  // window of the program is blocked until it is unloaded. Returns at once;
  // the program goes on running (timers, loops) underneath.
  virtual void ShowModal() = 0;
  // Closes the window for good and drops its controls and timers.
  virtual void Unload() = 0;
  virtual bool Loaded() const = 0;

  virtual void SetPicture(PicturePtr picture) = 0;
  virtual void SetBackColor(COLORREF color) = 0;

  // Controls live as long as the form; the pointers stay valid until the
  // form object is destroyed (operations on them after Unload are ignored).
  virtual Label* AddLabel(const LabelSpec& spec) = 0;
  virtual PictureBox* AddPictureBox(const PictureBoxSpec& spec) = 0;
  virtual CommandButton* AddButton(const ButtonSpec& spec) = 0;
  virtual void AddImage(const ImageSpec& spec) = 0;
  virtual void AddLine(const LineSpec& spec) = 0;
  // A timer owned by the form, created disabled; it stops when the form
  // is unloaded.
  virtual Timer* AddTimer(const std::string& name, int intervalMs) = 0;

  // Mouse-down on the form itself (not on a control).
  std::function<void(int button)> MouseDown;
  // The user closed the form from its title bar (close box or Alt+F4). The
  // form is not unloaded by that alone; the handler decides.
  std::function<void()> QueryClose;
};

struct MenuItem {
  std::string name;     // "mver"
  std::string caption;  // "-" makes a separator
  std::vector<MenuItem> submenu;
  std::function<void()> Click;
};

struct ScreenInfo {
  RECT screenPx;    // the primary screen, global pixels
  RECT workAreaPx;  // its work area (the screen less panels), global pixels
  double twipsPerPixelX = kTwipsPerLogicalPixel;
  double twipsPerPixelY = kTwipsPerLogicalPixel;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- regions (pixels); see PlatformBase for the shared implementation ---
  virtual HRGN ExtCreateRegion(const XFORM* xform, std::uint32_t nCount, const void* data) = 0;
  virtual HRGN CreateRectRgn(int left, int top, int right, int bottom) = 0;
  virtual HRGN CreateRectRgnIndirect(const RECT* rect) = 0;
  virtual HRGN CreateEllipticRgnIndirect(const RECT* rect) = 0;
  // Returns the kind of the result, or ERROR.
  virtual int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) = 0;
  virtual bool DeleteObject(HRGN rgn) = 0;
  // On success (nonzero) the window owns rgn and the region it had before is
  // released; on failure (0) rgn stays with the caller.
  virtual int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) = 0;
  // Copies the window's region into dest; ERROR when it has none.
  virtual int GetWindowRgn(HWND hwnd, HRGN dest) = 0;

  // --- input, screen, time ---
  // The pointer in global pixels, wherever it is; false when it cannot be
  // read (pt is then left as it was).
  virtual bool GetCursorPos(POINT* pt) = 0;
  virtual ScreenInfo Screen() = 0;
  // How wide the stage stands, in twips, centred on the primary screen; told
  // once, before the stage is laid out. A platform that finds the work area
  // from the docks lets a dock that reserves no strip hold the stage up only
  // where it lies under this column; until told, no such dock does.
  virtual void SetStageWidth(double twips) = 0;
  // Blocks the user-interface thread; no message runs meanwhile.
  virtual void Sleep(int ms) = 0;
  // Runs every pending message (input, timer ticks, repaints) and returns.
  virtual void DoEvents() = 0;
  // Waits until at least one message is pending (or ms have passed), then
  // runs the pending messages: a pump for a loop that has nothing else to
  // do. Platforms that can wait for input without polling override it.
  virtual void WaitEvents(int ms) {
    Sleep(ms);
    DoEvents();
  }
  // Seeds the generator from the clock.
  virtual void Randomize() = 0;
  // Uniform in [0, 1).
  virtual double Rnd() = 0;

  // --- forms ---
  virtual std::unique_ptr<Form> CreateForm(const FormSpec& spec) = 0;
  // A picture of the bitmap's pixels (see DecodeBmp in platform/bmp.h).
  virtual PicturePtr LoadPicture(const Bitmap& bitmap) = 0;
  // The popup menu at the pointer, with the toolkit's default alignment.
  // Returns at once; a chosen item's Click runs later from the message loop.
  // No pump, pause or tick of the game waits for the menu: it stays up while
  // they run, until the player picks or dismisses it.
  virtual void PopupMenu(const std::vector<MenuItem>& items) = 0;
  // True while a menu of PopupMenu is up, or has closed with a pick that has
  // not run yet. A loop that must stand still for the menu asks this.
  virtual bool MenuOpen() const = 0;
  // A modal message box with an OK button only and no icon; returns when
  // the user has closed it.
  virtual void MsgBox(const std::string& text, const std::string& title) = 0;
  // Ends the program at once with the given exit status (kExitOk for a
  // chosen exit, kExitFailed after a failure): no further event, loop or
  // clean-up runs.
  [[noreturn]] virtual void End(int exitStatus) = 0;
  // The top-level message loop: delivers events until End, or until the
  // window system goes away; returns the status to exit with then.
  virtual int Run() = 0;

  // Runs from the message loop when the primary screen's geometry or work
  // area has changed (a panel came, went, moved or resized; the resolution
  // changed; another screen became primary). Screen() already tells the new
  // values. Set by the game; the platform may merge a burst of changes into
  // one call.
  std::function<void()> ScreenChanged;
};

}  // namespace plat
