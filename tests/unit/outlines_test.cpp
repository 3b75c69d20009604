/*
 * Checks the table of window outlines that RGN_LoadData fills: the byte layout the region call
 * reads, the bounds, the order of the rectangles, the holes and the spare room. The suite's setup
 * loads the global table once and the tests then share it. Most expectations are compared with
 * kPoses or with a region rebuilt from a record's own rectangles, and a few are pinned as plain
 * numbers. Only the reload test writes to the table again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/region.h"
#include "platform/sim/sim_platform.h"
#include "sprites/outlines.h"
#include "sprites/poses.h"

namespace {

using plat::RECT;
using sprites::RgnOutlines;

class OutlineTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sprites::RGN_LoadData(); }
  // Takes only the first nCount entries, so the spare room behind them never gets into a
  // comparison.
  static std::vector<RECT> Rects(int k) {
    return {RgnOutlines[k].rects, RgnOutlines[k].rects + RgnOutlines[k].rdh.nCount};
  }
  static bool Inside(int k, int x, int y) { return plat::Region::FromRects(Rects(k)).Contains(x, y); }
};

// The table is read as raw bytes by the region call: record k's 32-byte
// header and 16-byte rectangles start 896 · k bytes into it, little-endian.
TEST_F(OutlineTable, EachRecordsBytesMakeItsOutlineInTheRegionCall) {
  sim::SimPlatform sim;
  const auto* base = reinterpret_cast<const unsigned char*>(RgnOutlines);
  const plat::XFORM identity{1, 0, 0, 1, 0, 0};
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE(k);
    // The length covers the used rectangles only, not the whole record: 53 rectangles give 32 + 16
    // · 53 = 880 of the 896 bytes.
    const std::uint32_t length = 32 + 16 * std::uint32_t(sprites::kPoses[k].rectangles);
    const plat::HRGN rgn = sim.ExtCreateRegion(&identity, length, base + 896 * k);
    ASSERT_NE(rgn, 0u);
    ASSERT_NE(sim.RegionOf(rgn), nullptr);
    EXPECT_EQ(sim.RegionOf(rgn)->Rects(), Rects(k));
    // Deleted in every round, or the live count after the loop could not be 0.
    sim.DeleteObject(rgn);
  }
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(OutlineTable, HeadersHoldSizeTypeCountAndDataLength) {
  int total = 0;
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE(k);
    // Read the header as the little-endian bytes the region call takes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&RgnOutlines[k]);
    // Puts the value together lowest byte first, whatever the host's byte order. Each byte is
    // widened before the shift, so that a high one moved up by 24 does not run into an int's sign
    // bit.
    auto u32 = [&](int off) {
      return std::uint32_t(bytes[off]) | std::uint32_t(bytes[off + 1]) << 8 | std::uint32_t(bytes[off + 2]) << 16 |
             std::uint32_t(bytes[off + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 32u);
    EXPECT_EQ(u32(4), 1u);
    EXPECT_EQ(u32(8), std::uint32_t(sprites::kPoses[k].rectangles));
    EXPECT_EQ(u32(12), 16u * u32(8));
    total += int(u32(8));
  }
  EXPECT_EQ(total, 294);
  EXPECT_EQ(RgnOutlines[12].rdh.nCount, 53u);  // the most
  EXPECT_EQ(RgnOutlines[7].rdh.nCount, 5u);    // the fewest
}

TEST_F(OutlineTable, BoundIsExactlyTheBoundingBoxOfTheRectangles) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE(k);
    // Starts from a real rectangle: starting from zeros would hold left and top at 0, while record
    // 0's bound begins at 1, 4.
    RECT b = RgnOutlines[k].rects[0];
    for (const RECT& r : Rects(k)) {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
    EXPECT_EQ(RgnOutlines[k].rdh.rcBound, b);
  }
  EXPECT_EQ(RgnOutlines[0].rdh.rcBound, (RECT{1, 4, 75, 12}));
}

TEST_F(OutlineTable, RectanglesAreInBandedRegionOrder) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE(k);
    const auto rects = Rects(k);
    // Banded order means the list is already what a region makes of it.
    EXPECT_EQ(plat::Region::FromRects(rects).Rects(), rects);
    // Bands follow each other without vertical gaps.
    for (std::size_t i = 1; i < rects.size(); ++i) {
      // Rectangles side by side in one band share their top, so the step from bottom to top is
      // checked only where a new band begins.
      if (rects[i].top != rects[i - 1].top) {
        EXPECT_EQ(rects[i].top, rects[i - 1].bottom);
      }
    }
  }
}

TEST_F(OutlineTable, OutlinesFitTheirPictures) {
  for (int k = 0; k < sprites::kPoseCount; ++k) {
    SCOPED_TRACE(k);
    const RECT b = RgnOutlines[k].rdh.rcBound;
    EXPECT_GE(b.left, 0);
    EXPECT_GE(b.top, 0);
    // Right and bottom are exclusive, so an outline may reach the full width or height.
    EXPECT_LE(b.right, sprites::kPoses[k].widthPx);
    EXPECT_LE(b.bottom, sprites::kPoses[k].heightPx);
  }
}

TEST_F(OutlineTable, UnusedPlacesAndRecord13StayZero) {
  // Runs over the records, not the poses, to take in record 13 too: its count is 0, so all its
  // places are checked.
  for (int k = 0; k < sprites::kOutlineRecords; ++k) {
    SCOPED_TRACE(k);
    for (int i = int(RgnOutlines[k].rdh.nCount); i < sprites::kOutlineRoom; ++i)
      EXPECT_EQ(RgnOutlines[k].rects[i], (RECT{0, 0, 0, 0}));
  }
  sprites::RgnOutline zero;
  std::memset(&zero, 0, sizeof zero);
  // Compares the header as well, which the loop above leaves out.
  EXPECT_EQ(std::memcmp(&RgnOutlines[13], &zero, sizeof zero), 0);
}

TEST_F(OutlineTable, GaugeIsFiveSeparateFourPixelSquares) {
  const auto rects = Rects(7);
  ASSERT_EQ(rects.size(), 5u);
  // i = 0 gives 1 to 5 and i = 1 gives 6 to 10, leaving column 5 open between them.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rects[i], (RECT{1 + 5 * i, 1, 5 + 5 * i, 5}));
}

TEST_F(OutlineTable, HolesLetTheDesktopThrough) {
  struct Hole {
    int pose, x, y;
  };
  // The bear's eye, the gaps between the feet.
  for (Hole h : {Hole{8, 12, 4}, Hole{8, 12, 5}, Hole{9, 12, 4}, Hole{9, 12, 5}, Hole{12, 31, 8}, Hole{12, 31, 9},
                 Hole{2, 13, 30}, Hole{9, 18, 30}}) {
    SCOPED_TRACE(::testing::Message() << "pose " << h.pose << " at " << h.x << "," << h.y);
    EXPECT_FALSE(Inside(h.pose, h.x, h.y));
    // ... while the pixels beside them belong to the figure.
    EXPECT_TRUE(Inside(h.pose, h.x - 1, h.y));
    // Only the neighbours left and right are probed: above or below may lie the same hole, as with
    // pose 8 at 12,4 and 12,5.
    EXPECT_TRUE(Inside(h.pose, h.x + 1, h.y));
  }
}

TEST_F(OutlineTable, LoadingAgainWritesTheSameValues) {
  // Takes the whole table, spare room included, so that a load adding to old values instead of
  // overwriting them would show.
  std::vector<unsigned char> before(sizeof(RgnOutlines));
  std::memcpy(before.data(), RgnOutlines, before.size());
  sprites::RGN_LoadData();
  EXPECT_EQ(std::memcmp(before.data(), RgnOutlines, before.size()), 0);
}

}  // namespace
