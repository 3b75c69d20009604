// The forms and the message pump of the Win32 platform, checked against what
// the window system reports: styles, geometry, modality, the mouse and the
// keyboard, the pump's waiting and the timers.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/identity.h"
#include "platform/win32/dpi.h"
#include "platform/win32/win32_form.h"

namespace {

// Case names for parameterised suites.
template <class Case>
std::string ByName(const testing::TestParamInfo<Case>& c) {
  // The test framework builds the test's full name from this, so a case's name must be unique in
  // its suite and made of letters, digits and underscores.
  return c.param.name;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using plat::win32::Win32Platform;

::HWND W(plat::HWND h) { return reinterpret_cast<::HWND>(h); }
LONG_PTR Style(plat::HWND h) { return GetWindowLongPtrW(W(h), GWL_STYLE); }
LONG_PTR ExStyle(plat::HWND h) { return GetWindowLongPtrW(W(h), GWL_EXSTYLE); }

// Keeps the fraction, so that a wait of 49.6 ms is compared as 49.6 and not cut to 49.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Each test gets a platform of its own. The forms are locals of the test's body, so they are
// destroyed before p, the member that made them.
class Win32Forms : public testing::Test {
 protected:
  // At scale 1 a screen pixel is 15 twips, which the pixel numbers in the tests rely on. A failed
  // ASSERT here keeps the test's body from running at all.
  void SetUp() override { ASSERT_EQ(p.Scale(), 1) << "these cases expect a 96 dpi screen"; }
  // No size is given: a test that needs one sets it with SetWidth and SetHeight before it shows
  // the form.
  std::unique_ptr<plat::Form> Stage(bool clickThrough = false) {
    return p.CreateForm({.name = "FrmBase", .caption = "Form1", .clickThrough = clickThrough});
  }
  // 3945 × 1125 twips are 263 × 75 pixels, the client size that the geometry and DPI tests expect.
  std::unique_ptr<plat::Form> Dialog() {
    return p.CreateForm({.name = "frm_Version",
                         .caption = "バージョン情報",
                         .border = plat::Border::FixedDialog,
                         .width = 3945,
                         .height = 1125});
  }
  // Posts a mouse-down at client pixel (x, y) of the window and runs it.
  void Press(plat::HWND h, UINT msg, int x, int y) {
    // A posted message waits in this thread's queue, and DoEvents dispatches it here, so the
    // MouseDown handler has run by the time Press returns. The x goes in the low word, the y in
    // the high one.
    PostMessageW(W(h), msg, 0, MAKELPARAM(x, y));
    p.DoEvents();
  }

  Win32Platform p;
};

TEST_F(Win32Forms, StageWindowsArePopupToolWindowsNeverTopmostShownWithoutTheFocus) {
  auto form = Stage();
  form->Move(1500, 3000);
  form->Show();
  p.DoEvents();
  const LONG_PTR style = Style(form->hwnd()), ex = ExStyle(form->hwnd());
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; this fails if the window has either of
  // them.
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_FALSE(ex & WS_EX_TOPMOST);
  EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
  EXPECT_TRUE(IsWindowVisible(W(form->hwnd())));
  // GetActiveWindow answers for this thread alone, GetForegroundWindow for the whole desktop, so
  // both are asked.
  EXPECT_NE(GetActiveWindow(), W(form->hwnd()));
  EXPECT_NE(GetForegroundWindow(), W(form->hwnd()));
}

TEST_F(Win32Forms, ClickThroughFormsAreTransparentToTheMouseAndFullyOpaque) {
  auto form = Stage(true);
  const LONG_PTR ex = ExStyle(form->hwnd());
  EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
  // With WS_EX_LAYERED beside it, WS_EX_TRANSPARENT lets the mouse through to whatever lies
  // beneath. A layered window stays unseen until its attributes are set, hence the check of its
  // alpha below.
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  // The call fails for a layered window whose attributes were never set, so its success matters as
  // much as the values. The null leaves the colour key unasked.
  ASSERT_TRUE(GetLayeredWindowAttributes(W(form->hwnd()), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 255);
  EXPECT_TRUE(flags & LWA_ALPHA);
}

// One click on two forms that cover the same 40 × 40 pixels, and which of them must receive it.
struct Overlap {
  const char* name;
  bool clickThrough;  // the upper form's
  bool shaped;        // the upper form cut to its top-left 10 × 10 pixels
  int x, y;           // the click, inside both forms' rectangles
  bool upperGetsIt;
};

class ClickOnOverlappingForms : public Win32Forms, public testing::WithParamInterface<Overlap> {};

// Uses the real input queue and not a posted message: a posted one names its window, while here
// the window system itself must choose the receiver from styles, regions and stacking.
TEST_P(ClickOnOverlappingForms, ReachesTheUpperFormOnlyWhereItTakesTheMouse) {
  const Overlap& c = GetParam();
  auto beneath = Stage();
  auto upper = Stage(c.clickThrough);
  for (plat::Form* f : {beneath.get(), upper.get()}) {
    // 40 × 15 twips are 40 pixels and 100 × 15 are 100, so both forms cover the screen from (100,
    // 100) up to, not including, (140, 140).
    f->SetWidth(40 * 15);
    f->SetHeight(40 * 15);
    f->Move(100 * 15, 100 * 15);
    f->Show();
  }
  if (c.shaped) {
    // The region is in the window's own pixels: the click at (5, 5) falls inside the 10 × 10
    // square, the one at (20, 20) outside it, where the form beneath shows. SetWindowRgn answers 0
    // on failure.
    ASSERT_NE(p.SetWindowRgn(upper->hwnd(), p.CreateRectRgn(0, 0, 10, 10), true), 0);
  }
  // Fixes the stacking that the cases take for granted, without moving, resizing or activating the
  // form.
  SetWindowPos(W(upper->hwnd()), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  int beneathClicks = 0, upperClicks = 0;
  beneath->MouseDown = [&](int) { ++beneathClicks; };
  upper->MouseDown = [&](int) { ++upperClicks; };
  p.DoEvents();
  // The two events below carry no movement, so they land wherever the pointer stands; it has to be
  // placed first.
  SetCursorPos(100 + c.x, 100 + c.y);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // SendInput answers how many events it queued; fewer than two would leave the button without its
  // press or its release.
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
  // The wait ends at the first click on either form, so a click that goes to the wrong one shows
  // in the counts below at once instead of using up the second.
  const auto end = Clock::now() + 1s;
  while (Clock::now() < end && beneathClicks + upperClicks == 0) p.WaitEvents(50);
  EXPECT_EQ(upperClicks, c.upperGetsIt ? 1 : 0);
  EXPECT_EQ(beneathClicks, c.upperGetsIt ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickOnOverlappingForms,
                         testing::Values(Overlap{"ClickThroughForm", true, false, 20, 20, false},
                                         Overlap{"OutsideTheRegion", false, true, 20, 20, false},
                                         Overlap{"InsideTheRegion", false, true, 5, 5, true},
                                         Overlap{"PlainForm", false, false, 20, 20, true}),
                         ByName<Overlap>);

// Twips become the nearest pixels as on every platform (tests/contract);
// Windows would also make a window of no height, which the forms never are.
TEST_F(Win32Forms, AWindowIsAPixelHighAtLeast) {
  // In pixels: 480 / 15 = 32 wide; 7 / 15 = 0.47 rounds to 0 high and is raised to 1; 7.4 / 15 =
  // 0.49 rounds to 0 from the left; 14 / 15 = 0.93 rounds to 1 from the top. The bottom edge is
  // therefore 1 + 1 = 2.
  auto form = Stage();
  form->SetWidth(480);
  form->SetHeight(7);
  form->Move(7.4, 14);
  ::RECT r;
  GetWindowRect(W(form->hwnd()), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 2);
  // The height reads back in the twips that were set, not as the 15 twips of the one pixel shown.
  EXPECT_EQ(form->Height(), 7);
}

TEST_F(Win32Forms, TheDialogHasAFixedFrameACaptionAndACloseBoxOnlyAndNoTaskbarButton) {
  auto box = Dialog();
  box->Move(3000, 1500);
  const LONG_PTR style = Style(box->hwnd());
  // Compared with the whole mask, since WS_CAPTION has two bits and a window with a mere border
  // would pass a test for non-zero.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  // Owned by a hidden window: never a button of its own in the taskbar.
  const ::HWND owner = GetWindow(W(box->hwnd()), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  // Its twips are the client area's.
  ::RECT client;
  GetClientRect(W(box->hwnd()), &client);
  EXPECT_EQ(client.right, 263);
  EXPECT_EQ(client.bottom, 75);
  ::POINT origin{0, 0};
  ClientToScreen(W(box->hwnd()), &origin);
  // Move places the client area's corner, not the frame's: 3000 / 15 = 200 and 1500 / 15 = 100,
  // with the caption and border lying outside that point.
  EXPECT_EQ(origin.x, 200);
  EXPECT_EQ(origin.y, 100);
  wchar_t title[64] = {};
  GetWindowTextW(W(box->hwnd()), title, 64);
  EXPECT_EQ(std::wstring(title), L"バージョン情報");
}

// Under per-monitor awareness every monitor has a DPI of its own: the frame
// around the version box's client area is measured at the window's DPI,
// not at the system's.
TEST_F(Win32Forms, TheDialogsFrameIsMeasuredAtTheWindowsOwnDpi) {
  using plat::win32::WindowDpi;
  using plat::win32::WindowRectForClient;
  auto box = Dialog();
  box->Move(3000, 1500);
  const ::HWND w = W(box->hwnd());
  const DWORD style = DWORD(Style(box->hwnd())), exStyle = DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE));
  const ::RECT client{0, 0, 263, 75};
  // The same client area and styles at two DPIs: if both gave one size, the comparison with the
  // real window further down could not tell a right DPI from a wrong one.
  const ::RECT at96 = WindowRectForClient(client, style, exStyle, 96);
  const ::RECT at192 = WindowRectForClient(client, style, exStyle, 192);
  // The caption at least is taller at 192 dpi (Wine keeps the dialog's
  // border at 3 pixels).
  EXPECT_GT(at192.bottom - at192.top, at96.bottom - at96.top) << "the frame does not follow the DPI";
  const ::RECT want = WindowRectForClient(client, style, exStyle, WindowDpi(w));
  ::RECT window;
  // Only the sizes are compared, because the wanted rectangle is built around a client area at (0,
  // 0) while the window stands elsewhere on the screen.
  ASSERT_TRUE(GetWindowRect(w, &window));
  EXPECT_EQ(window.right - window.left, want.right - want.left);
  EXPECT_EQ(window.bottom - window.top, want.bottom - want.top);
}

// A box dragged to a monitor of another DPI, or a monitor's scale changed
// (from 100 % to 150 % the whole-number scale stays 1): Windows asks the
// box its size at the new DPI, redraws its frame and suggests a place. The
// box keeps its own client area inside the frame of the new DPI, where
// Windows puts it. Wine has one DPI for every monitor and sends neither
// message: the test sends them as Windows does.
TEST_F(Win32Forms, ADpiChangeKeepsTheDialogsClientAreaInsideTheFrameOfTheNewDpi) {
  using plat::win32::WindowRectForClient;
  auto box = Dialog();
  box->Move(3000, 1500);
  const ::HWND w = W(box->hwnd());
  const DWORD style = DWORD(Style(box->hwnd())), exStyle = DWORD(ExStyle(box->hwnd()));
  const ::RECT client{0, 0, 263, 75};
  // The DPI goes up and down and ends at 96. Each round starts from the window the last one left,
  // so a size that drifted with each change would show up in a later round.
  for (const UINT dpi : {144u, 120u, 192u, 96u}) {
    const ::RECT want = WindowRectForClient(client, style, exStyle, dpi);
    const ::SIZE wantSize{want.right - want.left, want.bottom - want.top};
    // Windows's own guess: the window as it is now, scaled.
    ::RECT now{};
    GetWindowRect(w, &now);
    ::SIZE size{MulDiv(now.right - now.left, int(dpi), 96), MulDiv(now.bottom - now.top, int(dpi), 96)};
    // The size goes in and out through the pointer. TRUE tells Windows to use the answer;
    // otherwise it would scale the whole window linearly, client area included.
    EXPECT_EQ(SendMessageW(w, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)), TRUE) << dpi;
    EXPECT_EQ(size.cx, wantSize.cx) << dpi;
    EXPECT_EQ(size.cy, wantSize.cy) << dpi;
    ::RECT suggested{500, 400, 500 + size.cx, 400 + size.cy};
    // The DPI is in both words of wParam, one for each axis. The message has to be sent, not
    // posted, as lParam points to a local of this loop.
    SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ::RECT window{};
    ASSERT_TRUE(GetWindowRect(w, &window));
    EXPECT_EQ(window.left, 500) << dpi;
    EXPECT_EQ(window.top, 400) << dpi;
    EXPECT_EQ(window.right - window.left, wantSize.cx) << dpi;
    EXPECT_EQ(window.bottom - window.top, wantSize.cy) << dpi;
  }
}

// One mouse-down on the message box, with the label or form that must hear it and the button it
// must be told.
struct PressCase {
  const char* name;
  UINT msg;
  int x, y;  // client pixels
  const char* receiver;
  int button;
};

class MouseDownTarget : public Win32Forms, public testing::WithParamInterface<PressCase> {};

// In pixels Label1 covers x 0 to 104 and y 0 to 19, and Label2 x 72 to 96 and y 16 to 24. At (80,
// 17) they overlap and Label2, added later, wins; (80, 22) is on Label2 alone, and (10, 22) is on
// neither, so the form gets it.
TEST_P(MouseDownTarget, GoesToTheTopmostVisibleLabelUnderThePointerOrElseTheForm) {
  const PressCase& c = GetParam();
  auto mbox = p.CreateForm({.name = "FrmMbox", .caption = "Form1", .width = 1575, .height = 390});
  plat::Label* label1 = mbox->AddLabel({.name = "Label1", .width = 1575, .height = 300, .border = true});
  plat::Label* label2 =
      mbox->AddLabel({.name = "Label2", .caption = "Click!", .left = 1080, .top = 240, .width = 375, .height = 135});
  std::string got;
  int button = 0;
  // Each handler overwrites the same two variables, so the test sees the last receiver; with no
  // receiver, got stays empty and the comparison fails.
  label1->MouseDown = [&](int b) { got = "Label1", button = b; };
  label2->MouseDown = [&](int b) { got = "Label2", button = b; };
  mbox->MouseDown = [&](int b) { got = "form", button = b; };
  Press(mbox->hwnd(), c.msg, c.x, c.y);
  EXPECT_EQ(got, c.receiver);
  EXPECT_EQ(button, c.button);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseDownTarget,
    testing::Values(PressCase{"LeftOnLabel1", WM_LBUTTONDOWN, 10, 5, "Label1", plat::vbLeftButton},
                    PressCase{"RightOnLabel1", WM_RBUTTONDOWN, 10, 5, "Label1", plat::vbRightButton},
                    PressCase{"MiddleOnLabel2OverLabel1", WM_MBUTTONDOWN, 80, 17, "Label2", plat::vbMiddleButton},
                    PressCase{"LeftBelowLabel1BesideLabel2", WM_LBUTTONDOWN, 10, 22, "form", plat::vbLeftButton},
                    PressCase{"LeftOnLabel2BelowLabel1", WM_LBUTTONDOWN, 80, 22, "Label2", plat::vbLeftButton}),
    ByName<PressCase>);

TEST_F(Win32Forms, AHiddenLabelTakesNoClicks) {
  auto mbox = p.CreateForm({.name = "FrmMbox", .width = 1575, .height = 390});
  plat::Label* label2 = mbox->AddLabel({.name = "Label2", .caption = "Click!", .width = 375, .height = 135});
  int labelClicks = 0, formClicks = 0;
  label2->MouseDown = [&](int) { ++labelClicks; };
  mbox->MouseDown = [&](int) { ++formClicks; };
  // Hidden after its handler is set: the label keeps the handler, yet the click must pass it over
  // and reach the form.
  label2->SetVisible(false);
  Press(mbox->hwnd(), WM_LBUTTONDOWN, 2, 2);
  EXPECT_EQ(labelClicks, 0);
  EXPECT_EQ(formClicks, 1);
}

TEST_F(Win32Forms, TheButtonsClickMayUnloadItsOwnForm) {
  auto box = Dialog();
  plat::CommandButton* ok = box->AddButton({.name = "Command1", .caption = "OK", .width = 795, .height = 345});
  // The form's window and the button in it are destroyed while the button's own click is still
  // being handled, so the platform must not touch either once the handler returns.
  ok->Click = [&] { box->Unload(); };
  const ::HWND button = FindWindowExW(W(box->hwnd()), nullptr, L"BUTTON", L"OK");
  ASSERT_NE(button, nullptr);
  // Taken before the click, because the handle is asked about after the form has unloaded.
  const ::HWND window = W(box->hwnd());
  // Sent, so it returns only when the click, with the Unload inside it, has been handled.
  SendMessageW(button, BM_CLICK, 0, 0);
  p.DoEvents();
  EXPECT_FALSE(box->Loaded());
  EXPECT_FALSE(IsWindow(window));
}

// The form is 10 × 10 pixels and the picture 3 × 2, which leaves background to the right and below
// to tell an unscaled picture from a stretched or tiled one.
TEST_F(Win32Forms, ThePictureIsPaintedUnscaledAtTheCorner) {
  plat::Bitmap bitmap{3, 2, 24, {0xff0000, 0x00ff00, 0x0000ff, 0x123456, 0xffffff, 0x000000}};
  auto form = Stage();
  form->SetWidth(10 * 15);
  form->SetHeight(10 * 15);
  form->SetBackColor(plat::RGB(1, 2, 3));
  form->SetPicture(p.LoadPicture(bitmap));
  form->Show();
  // Paints at once what is waiting to be painted, so the pixels can be read without running the
  // pump.
  UpdateWindow(W(form->hwnd()));
  HDC dc = GetDC(W(form->hwnd()));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint32_t rgb = bitmap.At(x, y);
      // The bitmap holds red in the high byte, a COLORREF in the low one, so the bytes are taken
      // apart: 0x123456 becomes RGB(0x12, 0x34, 0x56), which is the number 0x563412.
      EXPECT_EQ(GetPixel(dc, x, y), plat::RGB(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)))
          << x << "," << y;
    }
  // The first pixel to the right of the picture, and below it the first one under it, must still
  // be the back colour.
  EXPECT_EQ(GetPixel(dc, 3, 0), plat::RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 0, 2), plat::RGB(1, 2, 3));
  ReleaseDC(W(form->hwnd()), dc);
}

TEST_F(Win32Forms, ALineInTheSystemsTextColourIsPaintedInIt) {
  auto form = Stage();
  form->SetWidth(10 * 15);
  form->SetHeight(10 * 15);
  form->SetBackColor(plat::RGB(255, 255, 255));
  // From one pixel left of the form to past its right edge (200 / 15 is over 13, the form is 10
  // wide), so the line crosses the whole of row 5. Its colour names a system colour and must be
  // looked up when painting; the blue line on row 7 is a plain colour for comparison.
  form->AddLine({"Line1(3)", -15, 5 * 15, 200, 5 * 15, plat::vbWindowText, 1});
  form->AddLine({"Line1(4)", -15, 7 * 15, 200, 7 * 15, plat::RGB(0, 0, 255), 1});
  form->Show();
  UpdateWindow(W(form->hwnd()));
  HDC dc = GetDC(W(form->hwnd()));
  EXPECT_EQ(GetPixel(dc, 3, 5), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetPixel(dc, 3, 7), plat::RGB(0, 0, 255));
  // The row between the two lines stays white, so neither is thicker than its one pixel on that
  // side.
  EXPECT_EQ(GetPixel(dc, 3, 6), plat::RGB(255, 255, 255));
  ReleaseDC(W(form->hwnd()), dc);
}

TEST_F(Win32Forms, MsgBoxShowsTheTextWithAnOkButtonOnlyAndReturnsWhenClosed) {
  struct Seen {
    bool found = false;
    int buttons = 0;
    int icons = 0;
    std::wstring text;
  } seen;
  // MsgBox does not return until the box is closed, so a second thread has to play the user: it
  // finds the box, notes what it holds and closes it.
  std::thread user([&seen] {
    ::HWND box = nullptr;
    const auto end = Clock::now() + 10s;
    while (box == nullptr && Clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      // #32770 is the window class of the system's dialogs; the title singles out this box.
      box = FindWindowW(L"#32770", plat::win32::Wide(plat::kAppTitle).c_str());
      // The box exists a moment before it is shown. A hidden one is dropped and looked for again,
      // since the counts below take only visible controls.
      if (box != nullptr && !IsWindowVisible(box)) box = nullptr;
    }
    if (box == nullptr) return;
    seen.found = true;
    EnumChildWindows(
        box,
        [](::HWND child, LPARAM l) -> BOOL {
          auto* s = reinterpret_cast<Seen*>(l);
          wchar_t cls[32] = {}, text[128] = {};
          GetClassNameW(child, cls, 32);
          // This sends a message to the thread that owns the control, which can answer because
          // MsgBox runs a message loop while it waits.
          GetWindowTextW(child, text, 128);
          const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
          if ((std::wstring(cls) == L"Button" || std::wstring(cls) == L"BUTTON") && IsWindowVisible(child))
            ++s->buttons;
          // An icon counts only if its control is visible and really holds one; an empty icon
          // control is not an icon to the user.
          if ((std::wstring(cls) == L"Static" || std::wstring(cls) == L"STATIC") && (style & SS_TYPEMASK) == SS_ICON &&
              IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0)
            ++s->icons;
          if (GetDlgCtrlID(child) == 0xFFFF) s->text = text;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // The same command that a press of OK gives, which ends the box and lets MsgBox return.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  p.MsgBox("領域を作れません", plat::kAppTitle);
  // The join comes before seen is read: until then the other thread may still be writing to it.
  user.join();
  ASSERT_TRUE(seen.found) << "no message box";
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.icons, 0);
  EXPECT_EQ(seen.text, L"領域を作れません");
}

// --- the pump ------------------------------------------------------------------

TEST_F(Win32Forms, WaitEventsSleepsTheWholeTimeWhenNothingArrives) {
  auto form = Stage();
  // Runs whatever making the form has queued; a message left over would end the first wait early.
  p.DoEvents();
  for (int ms : {50, 300}) {
    const auto start = Clock::now();
    p.WaitEvents(ms);
    // Two milliseconds are allowed for the rounding of the system's timers; a wait that returns at
    // once fails clearly.
    EXPECT_GE(Ms(Clock::now() - start), ms - 2) << ms;
  }
}

TEST_F(Win32Forms, WaitEventsWakesWhenInputArrivesAndRunsIt) {
  auto form = Stage();
  int clicks = 0;
  form->MouseDown = [&](int) { ++clicks; };
  p.DoEvents();
  const ::HWND window = W(form->hwnd());
  // Takes the bare window handle by value, as messages may be posted to a window from any thread
  // while the form itself stays with this one.
  std::thread poster([window] {
    std::this_thread::sleep_for(100ms);
    PostMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
  });
  const auto start = Clock::now();
  p.WaitEvents(5000);
  const double waited = Ms(Clock::now() - start);
  poster.join();
  // No DoEvents follows the wait, so the click can have been counted only by WaitEvents itself.
  EXPECT_EQ(clicks, 1);
  // The lower bound shows that it did sleep until the message came at 100 ms, the upper one that
  // it woke for it and did not run on to the 5000 ms limit.
  EXPECT_GE(waited, 90);
  EXPECT_LT(waited, 2500);
}

TEST_F(Win32Forms, DoEventsRunsEveryPendingMessageAndReturns) {
  auto form = Stage();
  int clicks = 0;
  form->MouseDown = [&](int) { ++clicks; };
  for (int i = 0; i < 5; ++i) PostMessageW(W(form->hwnd()), WM_RBUTTONDOWN, 0, 0);
  p.DoEvents();
  EXPECT_EQ(clicks, 5);
  MSG msg;
  // Looks for posted messages and input only, and leaves them in place. Paint messages, which the
  // system makes up on demand, do not count as pending here.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE | PM_QS_INPUT));
}

TEST_F(Win32Forms, SleepRunsNoMessage) {
  auto form = Stage();
  int clicks = 0;
  form->MouseDown = [&](int) { ++clicks; };
  PostMessageW(W(form->hwnd()), WM_LBUTTONDOWN, 0, 0);
  const auto start = Clock::now();
  p.Sleep(100);
  EXPECT_GE(Ms(Clock::now() - start), 98);
  // The click posted before the sleep is still queued, not lost: the DoEvents below delivers it.
  EXPECT_EQ(clicks, 0);
  p.DoEvents();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Win32Forms, WhatChangedBeforeASleepIsPaintedWithoutAPump) {
  auto form = Stage();
  form->SetWidth(4 * 15);
  form->SetHeight(4 * 15);
  form->SetBackColor(plat::RGB(0, 0, 255));
  form->Show();
  // Paints the form blue first, so that the red read below can only come from the Sleep.
  p.DoEvents();
  form->SetBackColor(plat::RGB(255, 0, 0));
  p.Sleep(1);
  HDC dc = GetDC(W(form->hwnd()));
  EXPECT_EQ(GetPixel(dc, 1, 1), plat::RGB(255, 0, 0));
  ReleaseDC(W(form->hwnd()), dc);
}

// A timer's ticks, their rules being every platform's (tests/contract), come
// on the grid of its interval: a waitable timer, not WM_TIMER's coarse ticks.
TEST_F(Win32Forms, ATimersTicksComeAtItsInterval) {
  auto form = Stage();
  plat::Timer* timer = form->AddTimer("Timer2", 200);
  std::vector<Clock::time_point> ticks;
  // Notes only the time; all the checks come after the timer is stopped, so they cannot delay a
  // tick.
  timer->Tick = [&] { ticks.push_back(Clock::now()); };
  timer->SetEnabled(true);
  const auto enabled = Clock::now();
  const auto end = enabled + 1300ms;
  while (Clock::now() < end) p.WaitEvents(int(std::max<double>(1, Ms(end - Clock::now()))));
  timer->SetEnabled(false);
  // At 200 ms a tick, 1300 ms have room for six (200, 400 and so on to 1200); asking for five lets
  // one be late.
  ASSERT_GE(ticks.size(), 5u);
  // The first tick comes a whole interval after the timer is enabled, not at once.
  EXPECT_GE(Ms(ticks.front() - enabled), 190);
  EXPECT_LT(Ms(ticks.front() - enabled), 260);
  std::vector<double> periods;
  for (std::size_t i = 1; i < ticks.size(); ++i) periods.push_back(Ms(ticks[i] - ticks[i - 1]));
  std::sort(periods.begin(), periods.end());
  // One late tick makes the period before it longer and the one after it shorter. The median of
  // the sorted periods (the third of five) ignores such an outlier, where a mean or a maximum
  // would not.
  const double median = periods[periods.size() / 2];
  EXPECT_GE(median, 190);
  EXPECT_LE(median, 230);
}

// --- the screen -----------------------------------------------------------------

TEST_F(Win32Forms, TheScreenIsThePrimaryMonitorsWithItsWorkAreaAt15TwipsAPixel) {
  const plat::ScreenInfo s = p.Screen();
  ::RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(s.workAreaPx, (plat::RECT{work.left, work.top, work.right, work.bottom}));
  // The primary monitor's corner is the origin of the screen's coordinates, so its size gives the
  // right and bottom edges directly.
  EXPECT_EQ(s.screenPx, (plat::RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  EXPECT_EQ(s.twipsPerPixelX, 15);
  EXPECT_EQ(s.twipsPerPixelY, 15);
}

TEST_F(Win32Forms, ABurstOfScreenChangesEndsInOneScreenChangedAfterTheBurst) {
  int calls = 0;
  p.ScreenChanged = [&] { ++calls; };
  // The hidden window that owns the dialogs hears what is broadcast.
  auto box = Dialog();
  const ::HWND owner = GetWindow(W(box->hwnd()), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  // Pumps instead of sleeping, so that a call the platform has put off gets its chance to run at
  // any moment of the wait.
  const auto pumpFor = [&](std::chrono::milliseconds d) {
    const auto end = Clock::now() + d;
    while (Clock::now() < end) p.WaitEvents(10);
  };
  const std::pair<UINT, WPARAM> burst[] = {{WM_SETTINGCHANGE, SPI_SETWORKAREA},
                                           {WM_DISPLAYCHANGE, 32},
                                           {WM_SETTINGCHANGE, SPI_SETWORKAREA},
                                           {WM_SETTINGCHANGE, SPI_SETWORKAREA}};
  for (const auto& [msg, w] : burst) {
    // Sent, as the system does (WM_SETTINGCHANGE cannot be posted).
    SendMessageW(owner, msg, w, 0);
    // The messages come 40 ms apart, so the platform must wait longer than that for quiet, and
    // start again with each one, to be silent still at the check below; the 400 ms after it must
    // then be enough for the one call.
    pumpFor(40ms);
  }
  EXPECT_EQ(calls, 0) << "no call while the burst goes on";
  pumpFor(400ms);
  EXPECT_EQ(calls, 1);

  // Other settings are not the screen's.
  SendMessageW(owner, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
  // As long as the wait that let the burst's call through, so a call made in error would have come
  // by now.
  pumpFor(400ms);
  EXPECT_EQ(calls, 1);
}

// --- what the platform presents on a dense screen (dpi.h) ---------------------------

struct DpiCase {
  int dpi;
  int scale;
};

class DpiScale : public testing::TestWithParam<DpiCase> {};

// DpiCase has no name field for ByName to use, so the name is made from the DPI, for example
// Dpi144.
std::string DpiName(const testing::TestParamInfo<DpiCase>& c) { return "Dpi" + std::to_string(c.param.dpi); }

// Whole division by 96: 191 gives 1, 192 gives 2 and 240 still 2, while 72 would give 0 and is
// raised to 1.
TEST_P(DpiScale, IsTheWholeNumberOfTimes96FitsNeverBelowOne) {
  EXPECT_EQ(plat::win32::ScaleForDpi(GetParam().dpi), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Percent, DpiScale,
                         testing::Values(DpiCase{72, 1}, DpiCase{96, 1}, DpiCase{120, 1}, DpiCase{144, 1},
                                         DpiCase{168, 1}, DpiCase{191, 1}, DpiCase{192, 2}, DpiCase{240, 2},
                                         DpiCase{288, 3}, DpiCase{384, 4}),
                         DpiName);

TEST(ToLogical, DividesRoundingTowardNegativeInfinity) {
  using plat::win32::ToLogical;
  // The negative rows matter most: -3 / 2 is -1 in C++, which cuts toward zero, but must be -2
  // here, and -1 / 2 must be -1 and not 0. Otherwise the pixels on both sides of the origin would
  // share logical pixel 0.
  const struct {
    int px, scale, logical;
  } cases[] = {{0, 1, 0},   {7, 1, 7},   {-7, 1, -7}, {800, 2, 400}, {801, 2, 400},
               {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {1279, 3, 426}};
  for (const auto& c : cases) EXPECT_EQ(ToLogical(c.px, c.scale), c.logical) << c.px << " / " << c.scale;
}

}  // namespace
