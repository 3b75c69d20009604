/*
 * Dresses a simulated window in the poses of a catalogue and checks its size in twips, its outline
 * region and its picture, both together and one flag at a time. A fixture supplies the platform,
 * the picture store and one window; most tests call Dress and then read the result back from the
 * platform. The failure tests check the message shown, that the program ends, and that the count
 * of live regions shows no leak.
 */
#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "sprites/outlines.h"
#include "sprites/pose.h"
#include "stage/identity.h"

namespace {

using sprites::POSE_OUTLINE;
using sprites::POSE_PICTURE;
using sprites::POSE_SIZE;

class PoseTest : public ::testing::Test {
 protected:
  PoseTest() {
    sprites::RGN_LoadData();
    plat::FormSpec spec;
    spec.name = "frmPlayer";
    spec.caption = "Form1";
    window = sim.CreateForm(spec);
    // No pose is 1000 by 2000 twips, so these values reveal whether a call changed the size.
    window->SetWidth(1000);
    window->SetHeight(2000);
  }
  void Dress(int pose, int flags) { sprites::RGN_SetPose({sim, store, stage::kAppTitle}, pose, *window, flags); }
  const plat::Region* Shape() const { return sim.WindowRegion(window->hwnd()); }
  // Builds the expected region from the record's first nCount rectangles, so pose must be a valid
  // index into RgnOutlines.
  static plat::Region Outline(int pose) {
    const auto& r = sprites::RgnOutlines[pose];
    return plat::Region::FromRects({r.rects, r.rects + r.rdh.nCount});
  }

  // Members are destroyed in reverse order, so the window and then the store go while the platform
  // still exists.
  sim::SimPlatform sim;
  sprites::frm_RGN_Picture store;
  std::unique_ptr<plat::Form> window;
};

TEST_F(PoseTest, FullDressingGivesSizeOutlineAndPicture) {
  for (int pose = 0; pose < sprites::kPoseCount; ++pose) {
    SCOPED_TRACE(pose);
    Dress(pose, POSE_SIZE | POSE_OUTLINE | POSE_PICTURE);
    const auto& info = sprites::kPoses[pose];
    // At 15 twips per pixel the window is exactly as large as its picture.
    EXPECT_EQ(window->Width(), info.widthPx * 15);
    EXPECT_EQ(window->Height(), info.heightPx * 15);
    ASSERT_NE(Shape(), nullptr);
    EXPECT_EQ(*Shape(), Outline(pose));
    const plat::Picture* picture = sim.State("frmPlayer")->picture;
    ASSERT_NE(picture, nullptr);
    // Compares addresses: the window must show the very object the store hands out, and asking the
    // store again must return that same object.
    EXPECT_EQ(picture, store.pPicture(sim, pose).get());
    EXPECT_EQ(picture->WidthPx(), info.widthPx);
    EXPECT_EQ(picture->HeightPx(), info.heightPx);
  }
}

TEST_F(PoseTest, WindowSizesInTwips) {
  struct Size {
    int width, height;
  };
  // Written out by hand in catalogue order, so a wrong catalogue entry fails here, though the test
  // above would agree with it. The first pose is 76 by 13 pixels: 76 * 15 = 1140 and 13 * 15 =
  // 195.
  const Size sizes[sprites::kPoseCount] = {{1140, 195}, {480, 510}, {480, 510}, {480, 510}, {510, 480},
                                           {480, 735},  {480, 510}, {390, 90},  {480, 510}, {480, 510},
                                           {480, 510},  {480, 510}, {690, 510}};
  for (int pose = 0; pose < sprites::kPoseCount; ++pose) {
    sprites::RGN_SetSize(pose, *window);
    EXPECT_EQ(window->Width(), sizes[pose].width) << pose;
    EXPECT_EQ(window->Height(), sizes[pose].height) << pose;
  }
}

TEST_F(PoseTest, EachFlagAloneChangesOnlyItsOwnPart) {
  struct Case {
    int flags;
    bool size, outline, picture;
  };
  for (Case c : {Case{0, false, false, false}, Case{POSE_SIZE, true, false, false},
                 Case{POSE_OUTLINE, false, true, false}, Case{POSE_PICTURE, false, false, true}}) {
    SCOPED_TRACE(c.flags);
    // A new platform for each case, so no outline or picture from an earlier flag can remain.
    sim::SimPlatform fresh;
    plat::FormSpec spec;
    spec.name = "w";
    auto w = fresh.CreateForm(spec);
    w->SetWidth(1000);
    w->SetHeight(2000);
    sprites::frm_RGN_Picture pictures;
    sprites::RGN_SetPose({fresh, pictures, "t"}, sprites::kBoyOnBack, *w, c.flags);
    EXPECT_EQ(w->Width() == 510 && w->Height() == 480, c.size);
    EXPECT_EQ(fresh.WindowRegion(w->hwnd()) != nullptr, c.outline);
    EXPECT_EQ(fresh.State("w")->picture != nullptr, c.picture);
    EXPECT_TRUE(fresh.MessageBoxes().empty());
  }
}

TEST_F(PoseTest, DressingNeverMovesTheWindow) {
  window->Move(3000, 4500);
  Dress(sprites::kBoyRiding, 7);
  EXPECT_EQ(window->Left(), 3000);
  EXPECT_EQ(window->Top(), 4500);
}

TEST_F(PoseTest, PoseOutsideTheCatalogueLeavesTheSizeAlone) {
  // Valid poses run from 0 to 12, so 13 is the first index past the end.
  for (int pose : {-1, 13, 99}) {
    Dress(pose, POSE_SIZE);
    EXPECT_EQ(window->Width(), 1000);
    EXPECT_EQ(window->Height(), 2000);
  }
  EXPECT_TRUE(sim.MessageBoxes().empty());
  EXPECT_FALSE(sim.Ended());
}

TEST_F(PoseTest, UnreadableRegionDataIsReportedAndEndsTheProgram) {
  Dress(sprites::kBoyFront, POSE_OUTLINE);
  // A copy, so the later comparison does not depend on the window's current region.
  const plat::Region before = *Shape();
  const int live = sim.LiveRegionCount();
  EXPECT_THROW(Dress(13, POSE_OUTLINE), sim::ProgramEnded);
  ASSERT_EQ(sim.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.MessageBoxes()[0].text, "It failed in reading of region data.");
  EXPECT_EQ(sim.MessageBoxes()[0].title, stage::kAppTitle);
  EXPECT_TRUE(sim.Ended());
  // The window keeps the region it had and nothing leaked.
  EXPECT_EQ(*Shape(), before);
  EXPECT_EQ(sim.LiveRegionCount(), live);
}

TEST_F(PoseTest, TheEmptyRecordCannotBeMadeIntoARegion) {
  const plat::XFORM identity{1, 0, 0, 1, 0, 0};
  const auto& empty = sprites::RgnOutlines[13];
  // The byte count covers the header plus the rectangle data, and a handle of 0 means no region
  // was made.
  EXPECT_EQ(sim.ExtCreateRegion(&identity, empty.rdh.dwSize + empty.rdh.nRgnSize, &empty), 0u);
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(PoseTest, RefusedShapeIsReportedEndsTheProgramAndLeaksNothing) {
  sim.RefuseShapes(true);
  EXPECT_THROW(Dress(sprites::kRing, 7), sim::ProgramEnded);
  ASSERT_EQ(sim.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.MessageBoxes()[0].text, "It failed in plastic surgery of a window.");
  // Windows takes over a region only when setting it succeeds; after a refusal the creator still
  // has to delete it.
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(PoseTest, DressingTwiceKeepsOnlyTheSecondPoseAndOneRegion) {
  Dress(sprites::kBoyReady, 7);
  Dress(sprites::kBoyOnBack, 7);
  EXPECT_EQ(window->Width(), 510);
  EXPECT_EQ(window->Height(), 480);
  EXPECT_EQ(*Shape(), Outline(sprites::kBoyOnBack));
  EXPECT_EQ(sim.State("frmPlayer")->picture, store.pPicture(sim, sprites::kBoyOnBack).get());
  // The second dressing replaces the first region, which must be freed; the one left belongs to
  // the window.
  EXPECT_EQ(sim.LiveRegionCount(), 1);
  EXPECT_EQ(sim.WindowOwnedRegionCount(), 1);
}

TEST_F(PoseTest, TheRegionIsInPixelsWhateverThePixelSize) {
  plat::ScreenInfo s = sim::DefaultScreen();
  // At 12 twips per pixel, 390 twips span 32.5 pixels, not the 26 they span at 15, yet the outline
  // must stay unscaled.
  s.twipsPerPixelX = s.twipsPerPixelY = 12;
  sim.SetScreen(s);
  Dress(sprites::kGauge, 7);
  EXPECT_EQ(window->Width(), 390);  // twips, from the catalogue
  EXPECT_EQ(*Shape(), Outline(sprites::kGauge));
}

}  // namespace
