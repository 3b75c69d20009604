// The Win32 platform's regions: what a window holds, read back from the
// window system itself, is what the outline record says; the ownership rule
// and the live-handle counts hold as on every platform, also when GDI
// refuses a region.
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

// The expected value, built straight from the record's rectangles without any call to the
// platform, so that a fault in its region calls cannot appear on both sides of a comparison.
// nCount says how many entries of rects are valid.
plat::Region RecordRegion(int pose) {
  const sprites::RgnOutline& r = sprites::RgnOutlines[pose];
  return plat::Region::FromRects(std::vector<plat::RECT>(r.rects, r.rects + r.rdh.nCount));
}

class Win32Regions : public testing::Test {
 protected:
  // Runs before each case reads RgnOutlines. The expected rectangles are the record's own,
  // unscaled, hence the demand for scale 1; a failed assertion here keeps the case's body from
  // running.
  void SetUp() override {
    sprites::RGN_LoadData();
    ASSERT_EQ(p.Scale(), 1) << "these cases expect a 96 dpi screen";
  }
  std::unique_ptr<plat::Form> NewForm() { return p.CreateForm({.name = "frmPlayer", .caption = "Form1"}); }
  // Makes a new region on each call. The caller has to delete it or hand it to a window with
  // SetWindowRgn.
  plat::HRGN FromRecord(int pose) {
    const plat::XFORM identity{1, 0, 0, 1, 0, 0};
    const sprites::RgnOutline& r = sprites::RgnOutlines[pose];
    // The length covers the header and the rectangle data behind it, not the size of the
    // RgnOutline type.
    return p.ExtCreateRegion(&identity, r.rdh.dwSize + r.rdh.nRgnSize, &r);
  }

  // gtest builds a new fixture for each case, so each gets its own platform. Forms are locals of
  // the case's body and therefore go before it.
  Win32Platform p;
};

class PoseRegion : public Win32Regions, public testing::WithParamInterface<int> {};

// The parameter is a bare number with no name member, so ByName does not fit: 7 becomes "Pose7".
std::string PoseName(const testing::TestParamInfo<int>& c) { return "Pose" + std::to_string(c.param); }

TEST_P(PoseRegion, ReadBackWithGetWindowRgnEqualsItsOutlineRecord) {
  const int pose = GetParam();
  auto form = NewForm();
  const plat::HRGN rgn = FromRecord(pose);
  ASSERT_NE(rgn, 0u);
  // From here the window owns rgn, which is why the case never deletes it.
  ASSERT_NE(p.SetWindowRgn(form->hwnd(), rgn, true), 0);

  // GetWindowRgn fills a region that already exists, so an empty one is made to receive the copy.
  const plat::HRGN back = p.CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(p.GetWindowRgn(form->hwnd(), back), plat::ERROR);
  ASSERT_NE(p.RegionOf(back), nullptr);
  EXPECT_EQ(*p.RegionOf(back), RecordRegion(pose));
  // The same outline once more, this time asked of the window without going through p.
  EXPECT_EQ(SystemWindowRegion(form->hwnd()), RecordRegion(pose));
  // The copy stayed the caller's, unlike rgn, so deleting it must succeed.
  EXPECT_TRUE(p.DeleteObject(back));
}

// Range leaves out its end: the poses run from 0 to kPoseCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryPose, PoseRegion, testing::Range(0, sprites::kPoseCount), PoseName);

// A refused region stays the caller's on every platform (tests/contract);
// here the platform still knows the form, so GDI itself refuses.
TEST_F(Win32Regions, AFormWhoseWindowTheSystemDestroyedRefusesARegionThatStaysTheCallers) {
  auto form = NewForm();
  DestroyWindow(reinterpret_cast<::HWND>(form->hwnd()));
  const plat::HRGN rgn = p.CreateRectRgn(0, 0, 10, 10);
  ASSERT_NE(rgn, 0u);
  EXPECT_EQ(p.SetWindowRgn(form->hwnd(), rgn, true), 0);
  EXPECT_EQ(p.LiveRegionCount(), 1);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
  EXPECT_TRUE(p.DeleteObject(rgn));
  EXPECT_EQ(p.LiveRegionCount(), 0);
}

TEST_F(Win32Regions, DressingAWindowTwiceHoldsOneHandleTheSystemsOwn) {
  sprites::frm_RGN_Picture store;
  const sprites::PoseContext c{p, store, "test"};
  auto form = NewForm();
  const int all = sprites::POSE_SIZE | sprites::POSE_OUTLINE | sprites::POSE_PICTURE;
  sprites::RGN_SetPose(c, sprites::kBoyFront, *form, all);
  EXPECT_EQ(p.LiveRegionCount(), 1);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 1);
  sprites::RGN_SetPose(c, sprites::kBoyReady, *form, all);
  EXPECT_EQ(p.LiveRegionCount(), 1);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 1);
  EXPECT_EQ(SystemWindowRegion(form->hwnd()), RecordRegion(sprites::kBoyReady));
}

// Tries the handle in each role: destination, source, receiver of a copy, object to delete, and
// region to set again, even on the window that holds it.
TEST_F(Win32Regions, AWindowOwnedHandleIsRefusedToEveryRegionCall) {
  auto form = NewForm();
  const plat::HRGN rgn = p.CreateRectRgn(0, 0, 4, 4);
  ASSERT_NE(p.SetWindowRgn(form->hwnd(), rgn, false), 0);
  const plat::HRGN mine = p.CreateRectRgn(0, 0, 2, 2);
  EXPECT_EQ(p.CombineRgn(rgn, mine, mine, plat::RGN_OR), plat::ERROR);
  EXPECT_EQ(p.CombineRgn(mine, rgn, mine, plat::RGN_OR), plat::ERROR);
  EXPECT_EQ(p.GetWindowRgn(form->hwnd(), rgn), plat::ERROR);
  EXPECT_FALSE(p.DeleteObject(rgn));
  EXPECT_EQ(p.SetWindowRgn(form->hwnd(), rgn, false), 0);
  // The window still holds it.
  EXPECT_EQ(SystemWindowRegion(form->hwnd()), plat::Region::FromRect({0, 0, 4, 4}));
  EXPECT_TRUE(p.DeleteObject(mine));
}

TEST_F(Win32Regions, ANullRegionGivesTheWindowItsRectangleBackAndReleasesTheOldOne) {
  auto form = NewForm();
  ASSERT_NE(p.SetWindowRgn(form->hwnd(), FromRecord(sprites::kRing), true), 0);
  // Null is a valid request here, so the result is 1, not the 0 of a refusal.
  EXPECT_EQ(p.SetWindowRgn(form->hwnd(), 0, true), 1);
  EXPECT_EQ(p.LiveRegionCount(), 0);
  EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
  ::HRGN system = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(::GetWindowRgn(reinterpret_cast<::HWND>(form->hwnd()), system), plat::ERROR) << "the window has a region";
  ::DeleteObject(system);
  const plat::HRGN back = p.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(p.GetWindowRgn(form->hwnd(), back), plat::ERROR);
  EXPECT_TRUE(p.DeleteObject(back));
}

// The record goes in as it is, with no transform or the identity; anything
// else is refused, as on every platform.
TEST_F(Win32Regions, ExtCreateRegionTakesTheRecordOnlyWithoutATransform) {
  const sprites::RgnOutline& r = sprites::RgnOutlines[sprites::kGauge];
  const std::uint32_t length = r.rdh.dwSize + r.rdh.nRgnSize;
  const plat::XFORM identity{1, 0, 0, 1, 0, 0};
  // The cast gives both list entries one type; a bare nullptr would not compile.
  for (const plat::XFORM* x : {&identity, static_cast<const plat::XFORM*>(nullptr)}) {
    const plat::HRGN h = p.ExtCreateRegion(x, length, &r);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(*p.RegionOf(h), RecordRegion(sprites::kGauge));
    EXPECT_TRUE(p.DeleteObject(h));
  }
  // The first doubles the size, the second shifts by 3 to the right; neither may leave a region
  // behind, as the count below checks.
  for (const plat::XFORM& x : {plat::XFORM{2, 0, 0, 2, 0, 0}, plat::XFORM{1, 0, 0, 1, 3, 0}})
    EXPECT_EQ(p.ExtCreateRegion(&x, length, &r), 0u) << x.eM11 << " " << x.eDx;
  EXPECT_EQ(p.LiveRegionCount(), 0);
}

TEST_F(Win32Regions, CombineRgnAndTheCreateCallsWork) {
  const plat::RECT box{0, 0, 8, 8};
  const plat::HRGN ellipse = p.CreateEllipticRgnIndirect(&box);
  const plat::HRGN rect = p.CreateRectRgnIndirect(&box);
  const plat::HRGN dest = p.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ellipse, 0u);
  // RGN_DIFF takes the ellipse out of the square, leaving the separate corners, hence
  // COMPLEXREGION.
  EXPECT_EQ(p.CombineRgn(dest, rect, ellipse, plat::RGN_DIFF), plat::COMPLEXREGION);
  // The corners are outside the ellipse, its centre inside.
  ASSERT_NE(p.RegionOf(dest), nullptr);
  EXPECT_TRUE(p.RegionOf(dest)->Contains(0, 0));
  EXPECT_FALSE(p.RegionOf(dest)->Contains(4, 4));
  // RGN_COPY uses only the first source, so a null second one is accepted; RGN_AND needs both and
  // fails.
  EXPECT_EQ(p.CombineRgn(dest, rect, 0, plat::RGN_COPY), plat::SIMPLEREGION);
  EXPECT_EQ(p.CombineRgn(dest, rect, 0, plat::RGN_AND), plat::ERROR);
  for (plat::HRGN h : {ellipse, rect, dest}) EXPECT_TRUE(p.DeleteObject(h));
  // A second delete is refused and must not lower the count below 0.
  EXPECT_FALSE(p.DeleteObject(rect));
  EXPECT_EQ(p.LiveRegionCount(), 0);
}

}  // namespace
