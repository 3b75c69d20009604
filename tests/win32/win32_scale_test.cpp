// The Win32 platform on a screen of 192 dpi (200 %): the game sees logical
// pixels of 15 twips, the window system gets everything twice as large, and
// a picture pixel becomes a 2 × 2 block. Run with the prefix at 192 dpi (see
// CMakeLists.txt); the default run leaves this suite out.
#include "platform/win32/win32_platform.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include <vector>

#include "platform/region.h"
#include "sprites/outlines.h"
#include "sprites/pose.h"
#include "sprites/poses.h"
#include "system_region.h"

namespace {

using plat::win32::Win32Platform;
using win32_test::SystemWindowRegion;

::HWND W(plat::HWND h) { return reinterpret_cast<::HWND>(h); }

// Every edge of the pose's recorded rectangles is multiplied by scale, so {1, 2, 3, 4} at scale 2
// becomes {2, 4, 6, 8}. Scale 1 gives the outline the game sees, scale 2 the one the window system
// holds.
std::vector<plat::RECT> RecordRects(int pose, int scale) {
  const sprites::RgnOutline& r = sprites::RgnOutlines[pose];
  std::vector<plat::RECT> rects(r.rects, r.rects + r.rdh.nCount);
  for (plat::RECT& x : rects) x = {x.left * scale, x.top * scale, x.right * scale, x.bottom * scale};
  return rects;
}

class Win32AtDoubleDensity : public testing::Test {
 protected:
  void SetUp() override {
    sprites::RGN_LoadData();
    // A fatal failure in SetUp keeps the test body from running, so at another density the suite
    // reports this one cause and not a string of wrong sizes.
    ASSERT_EQ(p.Scale(), 2) << "run with the prefix at 192 dpi";
  }
  Win32Platform p;
  sprites::frm_RGN_Picture store;
};

TEST_F(Win32AtDoubleDensity, APoseIsItsOutlineForTheGameAndTwiceItForTheWindowSystem) {
  const sprites::PoseContext c{p, store, "test"};
  auto form = p.CreateForm({.name = "frmPlayer"});
  const int all = sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE;
  // One form takes all the poses in turn, so the counts at the end of each round also show that a
  // new outline replaces the last one and does not pile up beside it.
  for (int pose : {sprites::kBoyFront, sprites::kRing, sprites::kBearReady}) {
    sprites::RGN_SetPose(c, pose, *form, all);
    EXPECT_EQ(SystemWindowRegion(form->hwnd()), plat::Region::FromRects(RecordRects(pose, 2))) << pose;
    // GetWindowRgn fills a region the caller already has. This one belongs to the test and must be
    // deleted before the counts below, or it would be counted as a second live region.
    const plat::HRGN back = p.CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(p.GetWindowRgn(form->hwnd(), back), plat::ERROR);
    ASSERT_NE(p.RegionOf(back), nullptr);
    EXPECT_EQ(*p.RegionOf(back), plat::Region::FromRects(RecordRects(pose, 1))) << pose;
    EXPECT_TRUE(p.DeleteObject(back));
    // One handle: the game's, kept for the window beside the system's scaled one.
    EXPECT_EQ(p.LiveRegionCount(), 1);
    EXPECT_EQ(p.WindowOwnedRegionCount(), 1);
  }
  form->Unload();
  EXPECT_EQ(p.LiveRegionCount(), 0);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
}

TEST_F(Win32AtDoubleDensity, AFailedHandOverLeavesNoCopyBehind) {
  const plat::HRGN rgn = p.CreateRectRgn(0, 0, 4, 4);
  // The desktop window belongs to another process, so the system refuses the region. After a
  // refusal the handle is still the caller's, which is why the count stays at 1 and DeleteObject
  // succeeds.
  EXPECT_EQ(p.SetWindowRgn(reinterpret_cast<plat::HWND>(GetDesktopWindow()), rgn, true), 0);
  EXPECT_EQ(p.LiveRegionCount(), 1);
  EXPECT_TRUE(p.DeleteObject(rgn));
  EXPECT_EQ(p.LiveRegionCount(), 0);
}

TEST_F(Win32AtDoubleDensity, WindowsAreTwiceTheirLogicalPixels) {
  auto form = p.CreateForm({.name = "FrmBase"});
  // 1140 twips / 15 = 76 logical pixels, 152 on the screen; likewise 195 gives 13 and 26, and the
  // position 150, 300 gives 10, 20 and then 20, 40.
  form->SetWidth(1140);
  form->SetHeight(195);
  form->Move(150, 300);
  ::RECT r;
  GetWindowRect(W(form->hwnd()), &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 20 + 152);
  EXPECT_EQ(r.bottom, 40 + 26);
}

TEST_F(Win32AtDoubleDensity, TheScreenAndTheCursorAreInLogicalPixels) {
  const plat::ScreenInfo s = p.Screen();
  ::RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(s.workAreaPx, (plat::RECT{work.left / 2, work.top / 2, work.right / 2, work.bottom / 2}));
  EXPECT_EQ(s.screenPx.right, GetSystemMetrics(SM_CXSCREEN) / 2);
  EXPECT_EQ(s.twipsPerPixelX, 15);
  EXPECT_EQ(s.twipsPerPixelY, 15);
  // Odd coordinates show the rounding: 301 / 2 and 201 / 2 drop the half and give 150 and 100.
  ASSERT_TRUE(SetCursorPos(301, 201));
  plat::POINT pt{};
  ASSERT_TRUE(p.GetCursorPos(&pt));
  EXPECT_EQ(pt, (plat::POINT{150, 100}));
}

TEST_F(Win32AtDoubleDensity, APicturePixelIsATwoByTwoBlock) {
  // Bitmap pixels hold red in the high byte, unlike the RGB values GetPixel returns: 0xff0000 is
  // the red pixel, 0x0000ff the blue one.
  plat::Bitmap bitmap{2, 1, 24, {0xff0000, 0x0000ff}};
  auto form = p.CreateForm({.name = "frmPlayer"});
  // Four logical pixels make the form 8 screen pixels wide and high, while the picture covers only
  // 4 × 2, so background stays visible beside and below it.
  form->SetWidth(4 * 15);
  form->SetHeight(4 * 15);
  form->SetBackColor(plat::RGB(1, 2, 3));
  form->SetPicture(p.LoadPicture(bitmap));
  form->Show();
  // UpdateWindow has the pending paint done before it returns; without it the pixels could be read
  // before they are drawn.
  UpdateWindow(W(form->hwnd()));
  HDC dc = GetDC(W(form->hwnd()));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(GetPixel(dc, x, y), plat::RGB(255, 0, 0)) << x << "," << y;
    for (int x = 2; x < 4; ++x) EXPECT_EQ(GetPixel(dc, x, y), plat::RGB(0, 0, 255)) << x << "," << y;
  }
  // The first pixel below the picture and the first to its right: a block larger than 2 × 2 would
  // cover them.
  EXPECT_EQ(GetPixel(dc, 0, 2), plat::RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 4, 0), plat::RGB(1, 2, 3));
  ReleaseDC(W(form->hwnd()), dc);
}

}  // namespace
