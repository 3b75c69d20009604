// The region table: who owns a handle, when it is released, and how many
// are live, so that a test can prove no handle is lost.
#include "platform/platform_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace {

using plat::HRGN;
using plat::RECT;

// A region data block: header then rectangles, as the outline table holds it.
std::vector<std::uint8_t> RgnData(const std::vector<RECT>& rects, std::uint32_t dwSize = 32,
                                  std::uint32_t iType = plat::RDH_RECTANGLES) {
  // The count, byte size and bounds follow from the rectangles, while dwSize and iType can be set
  // wrong on purpose without changing the block's length. Two rectangles make 32 + 2 · 16 = 64
  // bytes.
  plat::RGNDATAHEADER h{};
  h.dwSize = dwSize;
  h.iType = iType;
  h.nCount = std::uint32_t(rects.size());
  h.nRgnSize = std::uint32_t(rects.size() * sizeof(RECT));
  h.rcBound = plat::Region::FromRects(rects).Bounds();
  std::vector<std::uint8_t> out(sizeof h + rects.size() * sizeof(RECT));
  std::memcpy(out.data(), &h, sizeof h);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!rects.empty()) std::memcpy(out.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
  return out;
}

// Refers into the vector's own bytes, so a write changes the block in place; the reference ends
// when the vector reallocates.
plat::RGNDATAHEADER& Header(std::vector<std::uint8_t>& data) { return *reinterpret_cast<plat::RGNDATAHEADER*>(data.data()); }

constexpr plat::XFORM kIdentity{1, 0, 0, 1, 0, 0};

// Gives each test its own platform with one shown form, so the region counts start at 0 and belong
// to that test alone.
class RegionTable : public ::testing::Test {
 protected:
  RegionTable() : form(sim.CreateForm(plat::FormSpec{"FrmTest", "", plat::Border::None, 1500, 1500, 0, nullptr})) {
    form->Show();
  }
  plat::HWND hwnd() const { return form->hwnd(); }

  // Declared before the form: the platform must exist when the constructor creates the form, and
  // must outlive it, as members are destroyed in reverse order.
  sim::SimPlatform sim;
  std::unique_ptr<plat::Form> form;
};

TEST_F(RegionTable, CreatedHandlesCountUntilDeleted) {
  const RECT r{0, 0, 4, 4};
  // One handle from each of the four creating calls, to show that they all enter the same count.
  std::vector<HRGN> handles = {sim.CreateRectRgn(0, 0, 5, 5), sim.CreateRectRgnIndirect(&r),
                               sim.CreateEllipticRgnIndirect(&r)};
  const auto data = RgnData({{1, 1, 3, 3}});
  handles.push_back(sim.ExtCreateRegion(&kIdentity, std::uint32_t(data.size()), data.data()));
  for (HRGN h : handles) EXPECT_NE(h, 0u);
  EXPECT_EQ(sim.LiveRegionCount(), 4);
  for (HRGN h : handles) EXPECT_TRUE(sim.DeleteObject(h));
  EXPECT_EQ(sim.LiveRegionCount(), 0);
  // A deleted handle is gone for good.
  EXPECT_FALSE(sim.DeleteObject(handles[0]));
  // Handle 0 names no region, so deleting it fails as well.
  EXPECT_FALSE(sim.DeleteObject(0));
}

TEST_F(RegionTable, HandedOverRegionBelongsToTheWindow) {
  const HRGN rgn = sim.CreateRectRgn(0, 0, 10, 20);
  const HRGN other = sim.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(sim.SetWindowRgn(hwnd(), rgn, true), 0);
  // The live count takes in regions of both owners: the window's `rgn` and the caller's `other`.
  EXPECT_EQ(sim.LiveRegionCount(), 2);
  EXPECT_EQ(sim.WindowOwnedRegionCount(), 1);
  ASSERT_NE(sim.WindowRegion(hwnd()), nullptr);
  EXPECT_EQ(*sim.WindowRegion(hwnd()), plat::Region::FromRect({0, 0, 10, 20}));
  // The caller may no longer touch it.
  EXPECT_FALSE(sim.DeleteObject(rgn));
  EXPECT_EQ(sim.CombineRgn(other, rgn, rgn, plat::RGN_OR), plat::ERROR);
  // Above, the window's region is refused as a source; here it is refused as a destination, which
  // would change the window's shape behind its back.
  EXPECT_EQ(sim.CombineRgn(rgn, other, other, plat::RGN_COPY), plat::ERROR);
  // Handing the same handle over again fails too, and must not release it: the counts stay as they
  // were.
  EXPECT_EQ(sim.SetWindowRgn(hwnd(), rgn, true), 0);
  EXPECT_EQ(sim.LiveRegionCount(), 2);
}

TEST_F(RegionTable, FailedHandOverLeavesTheRegionWithTheCaller) {
  struct Case {
    const char* why;
    bool refuse;
    bool unload;
    plat::HWND hwnd;  // 0: the form's
  } cases[] = {
      {"refused by the window system", true, false, 0},
      {"unknown window", false, false, 0xDEAD},
      {"unloaded window", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A platform for each case, so that a refusal or an unloaded form does not carry over into the
    // next.
    sim::SimPlatform p;
    auto f = p.CreateForm(plat::FormSpec{"F", "", plat::Border::None, 300, 300, 0, nullptr});
    // Read before the unload below, since the test needs the handle of a window that is gone.
    const plat::HWND h = c.hwnd != 0 ? c.hwnd : f->hwnd();
    p.RefuseShapes(c.refuse);
    if (c.unload) f->Unload();
    const HRGN rgn = p.CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(p.SetWindowRgn(h, rgn, true), 0);
    EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
    EXPECT_EQ(p.WindowRegion(h), nullptr);
    // Still the caller's: usable and deletable.
    EXPECT_EQ(p.CombineRgn(rgn, rgn, 0, plat::RGN_COPY), plat::SIMPLEREGION);
    EXPECT_TRUE(p.DeleteObject(rgn));
    EXPECT_EQ(p.LiveRegionCount(), 0);
  }
}

TEST_F(RegionTable, RefusedReplacementKeepsTheWindowsOldRegion) {
  const HRGN first = sim.CreateRectRgn(0, 0, 6, 6);
  ASSERT_NE(sim.SetWindowRgn(hwnd(), first, true), 0);
  // Switched on only now, because the first shape has to be accepted.
  sim.RefuseShapes(true);
  const HRGN second = sim.CreateRectRgn(0, 0, 9, 9);
  EXPECT_EQ(sim.SetWindowRgn(hwnd(), second, true), 0);
  EXPECT_EQ(*sim.WindowRegion(hwnd()), plat::Region::FromRect({0, 0, 6, 6}));
  // Both are live: the window still owns the first, and the second stayed with the caller, who has
  // to delete it.
  EXPECT_EQ(sim.LiveRegionCount(), 2);
  EXPECT_TRUE(sim.DeleteObject(second));
}

TEST_F(RegionTable, ReplacingAWindowsRegionReleasesTheOldOne) {
  const HRGN first = sim.CreateRectRgn(0, 0, 6, 6);
  ASSERT_NE(sim.SetWindowRgn(hwnd(), first, true), 0);
  const RECT box{0, 0, 8, 8};
  const HRGN second = sim.CreateEllipticRgnIndirect(&box);
  // Passes false for the redraw flag; the old region must be released all the same.
  ASSERT_NE(sim.SetWindowRgn(hwnd(), second, false), 0);
  EXPECT_EQ(sim.LiveRegionCount(), 1);
  EXPECT_EQ(sim.WindowOwnedRegionCount(), 1);
  // The released handle no longer resolves, though the caller never deleted it.
  EXPECT_EQ(sim.RegionOf(first), nullptr);
  EXPECT_EQ(*sim.WindowRegion(hwnd()), plat::Region::FromEllipse({0, 0, 8, 8}));
}

// A rectangle is written into the storage of the region deleted or
// released last; nothing of what that one held may remain.
TEST_F(RegionTable, ARectangleMadeAfterABiggerRegionWentHoldsOnlyItself) {
  struct Case {
    const char* why;
    bool released;  // by the window taking another shape, else deleted
    RECT rect;
  } cases[] = {
      {"deleted, then a rectangle", false, {2, 3, 7, 5}},
      {"deleted, then an empty rectangle", false, {4, 4, 4, 9}},
      {"released, then a rectangle", true, {1, 1, 2, 2}},
      {"released, then an empty rectangle", true, {3, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Two separate boxes that share the rows 2 to 4. Their union takes four rectangles in three
    // bands: one in rows 0 to 2, two in rows 2 to 4, one in rows 4 to 9. That leaves more behind
    // than the single rectangle made later could overwrite.
    const HRGN many = sim.CreateRectRgn(0, 0, 4, 4);
    const HRGN other = sim.CreateRectRgn(6, 2, 12, 9);
    ASSERT_EQ(sim.CombineRgn(many, many, other, plat::RGN_OR), plat::COMPLEXREGION);
    // Goes first, so that `many` is the last region deleted or released before the new rectangle
    // is made.
    ASSERT_TRUE(sim.DeleteObject(other));
    if (c.released) {
      ASSERT_NE(sim.SetWindowRgn(hwnd(), many, true), 0);
      // The window takes a small shape in place of `many`, which releases it. This 1 by 1 region
      // stays with the window and is the second one in the count below.
      ASSERT_NE(sim.SetWindowRgn(hwnd(), sim.CreateRectRgn(0, 0, 1, 1), true), 0);
    } else {
      ASSERT_TRUE(sim.DeleteObject(many));
    }
    const HRGN r = sim.CreateRectRgnIndirect(&c.rect);
    ASSERT_NE(sim.RegionOf(r), nullptr);
    EXPECT_EQ(*sim.RegionOf(r), plat::Region::FromRect(c.rect));
    EXPECT_EQ(sim.LiveRegionCount(), c.released ? 2 : 1);
    // Usable as any other: it can go to the window and come back.
    ASSERT_NE(sim.SetWindowRgn(hwnd(), r, true), 0);
    const HRGN copy = sim.CreateRectRgn(0, 0, 0, 0);
    // For an empty rectangle the window still has a region, only an empty one, so the answer is
    // that region's kind and not the error given for a window without any.
    EXPECT_EQ(sim.GetWindowRgn(hwnd(), copy), plat::Region::FromRect(c.rect).Kind());
    EXPECT_EQ(*sim.RegionOf(copy), plat::Region::FromRect(c.rect));
    ASSERT_TRUE(sim.DeleteObject(copy));
    // Takes the shape off again, so that the next case starts with a bare window and no live
    // region.
    ASSERT_NE(sim.SetWindowRgn(hwnd(), 0, true), 0);
    EXPECT_EQ(sim.LiveRegionCount(), 0);
  }
}

TEST_F(RegionTable, ClearingTheShapeReleasesTheRegion) {
  ASSERT_NE(sim.SetWindowRgn(hwnd(), sim.CreateRectRgn(0, 0, 6, 6), true), 0);
  // Region 0 means no shape; the call still reports success with a nonzero result.
  ASSERT_NE(sim.SetWindowRgn(hwnd(), 0, true), 0);
  EXPECT_EQ(sim.LiveRegionCount(), 0);
  EXPECT_EQ(sim.WindowRegion(hwnd()), nullptr);
}

TEST_F(RegionTable, WindowGoingAwayReleasesItsRegion) {
  // Unloading leaves the form object alive, while destroying it ends both. Either way the window's
  // region must go.
  for (bool destroy : {false, true}) {
    sim::SimPlatform p;
    auto f = p.CreateForm(plat::FormSpec{"F", "", plat::Border::None, 300, 300, 0, nullptr});
    // Kept aside because the form may no longer exist when the handle is looked up below.
    const plat::HWND h = f->hwnd();
    ASSERT_NE(p.SetWindowRgn(h, p.CreateRectRgn(0, 0, 5, 5), true), 0);
    if (destroy) {
      f.reset();
    } else {
      f->Unload();
    }
    EXPECT_EQ(p.LiveRegionCount(), 0) << (destroy ? "destroyed" : "unloaded");
    EXPECT_EQ(p.WindowOwnedRegionCount(), 0);
    EXPECT_EQ(p.WindowRegion(h), nullptr);
  }
}

TEST_F(RegionTable, GetWindowRgnOfAWindowWithoutRegionIsAnError) {
  // The call fills a region the caller already has and does not create one, so a destination comes
  // first.
  const HRGN dest = sim.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(sim.GetWindowRgn(hwnd(), dest), plat::ERROR);
  // The failed call leaves the destination as it was made, here empty.
  EXPECT_TRUE(sim.RegionOf(dest)->Empty());
  EXPECT_EQ(sim.GetWindowRgn(0xBEEF, dest), plat::ERROR);
}

TEST_F(RegionTable, GetWindowRgnCopiesTheWindowsRegion) {
  // Two rectangles in one band with a gap from 4 to 6, so the region is a complex one.
  const auto data = RgnData({{0, 0, 4, 2}, {6, 0, 9, 2}});
  const HRGN shape = sim.ExtCreateRegion(&kIdentity, std::uint32_t(data.size()), data.data());
  ASSERT_NE(sim.SetWindowRgn(hwnd(), shape, true), 0);
  const HRGN dest = sim.CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(sim.GetWindowRgn(hwnd(), dest), plat::COMPLEXREGION);
  EXPECT_EQ(*sim.RegionOf(dest), *sim.WindowRegion(hwnd()));
  // A copy: changing it leaves the window alone.
  const HRGN extra = sim.CreateRectRgn(0, 5, 9, 6);
  EXPECT_EQ(sim.CombineRgn(dest, dest, extra, plat::RGN_OR), plat::COMPLEXREGION);
  // Still the two rectangles of the shape: the strip went into the copy alone.
  EXPECT_EQ(sim.WindowRegion(hwnd())->Rects().size(), 2u);
  // The window's own handle cannot receive the copy.
  EXPECT_EQ(sim.GetWindowRgn(hwnd(), shape), plat::ERROR);
}

TEST_F(RegionTable, ExtCreateRegionBuildsTheListedRectangles) {
  const std::vector<RECT> rects = {{5, 4, 8, 5}, {68, 4, 71, 5}, {4, 5, 9, 6}, {4, 6, 72, 9}};
  const auto data = RgnData(rects);
  // A null transform counts as the identity, so both must give the same region.
  for (const plat::XFORM* x : {&kIdentity, static_cast<const plat::XFORM*>(nullptr)}) {
    const HRGN h = sim.ExtCreateRegion(x, std::uint32_t(data.size()), data.data());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(*sim.RegionOf(h), plat::Region::FromRects(rects));
  }
  // A longer buffer (a record with spare room) is fine.
  auto roomy = data;
  // The four rectangles need 32 + 4 · 16 = 96 bytes. The zeros after them are not read as
  // rectangles, because the header's count decides.
  roomy.resize(896, 0);
  EXPECT_NE(sim.ExtCreateRegion(&kIdentity, 896, roomy.data()), 0u);
}

TEST_F(RegionTable, ExtCreateRegionRejectsBadData) {
  const std::vector<RECT> rects = {{1, 1, 5, 5}, {2, 6, 7, 9}};
  const auto good = RgnData(rects);
  // 32 + 2 · 16 = 64 bytes, the exact length of the well-formed block.
  const auto len = std::uint32_t(good.size());
  struct Case {
    const char* why;
    std::vector<std::uint8_t> data;
    std::uint32_t length;
    plat::XFORM xform = kIdentity;
  };
  // The cases made from `good` change only what they name, so a refusal can be put down to that.
  std::vector<Case> cases;
  cases.push_back({"all-zero record", std::vector<std::uint8_t>(896, 0), 896});
  cases.push_back({"header size wrong", RgnData(rects, 40), len});
  cases.push_back({"not rectangles", RgnData(rects, 32, 2), len});
  cases.push_back({"length shorter than the rectangles", good, len - 1});
  // One byte short of the 32-byte header, so not even the header may be read.
  cases.push_back({"length shorter than the header", good, 31});
  cases.push_back({"zero length", good, 0});
  {
    auto d = good;
    // Three rectangles need 32 + 48 = 80 bytes, and the block has 64.
    Header(d).nCount = 3;  // claims a rectangle the buffer lacks
    cases.push_back({"count beyond the buffer", d, len});
  }
  {
    auto d = good;
    Header(d).nCount = 0x10000001;  // nCount * 16 wraps in 32 bits
    // 0x10000001 · 16 is 0x100000010, which leaves 16 in 32 bits. With 16 written here the header
    // agrees with the wrapped product, and 32 + 16 = 48 fits into the 64 bytes, so only a wider
    // product shows that the count is impossible.
    Header(d).nRgnSize = 16;
    cases.push_back({"count that overflows", d, len});
  }
  {
    auto d = good;
    // Two rectangles take 32 bytes, but the header admits to 16.
    Header(d).nRgnSize = 16;
    cases.push_back({"rectangle bytes smaller than the count", d, len});
  }
  cases.push_back({"a scaling transform", good, len, plat::XFORM{2, 0, 0, 2, 0, 0}});
  cases.push_back({"a shifting transform", good, len, plat::XFORM{1, 0, 0, 1, 3, 0}});

  for (const Case& c : cases) {
    EXPECT_EQ(sim.ExtCreateRegion(&c.xform, c.length, c.data.data()), 0u) << c.why;
  }
  EXPECT_EQ(sim.ExtCreateRegion(&kIdentity, len, nullptr), 0u) << "no data";
  // No refused call may leave a region behind in the table.
  EXPECT_EQ(sim.LiveRegionCount(), 0);
}

TEST_F(RegionTable, CombineRgnReportsTheKindAndRejectsBadArguments) {
  const HRGN a = sim.CreateRectRgn(0, 0, 4, 4);
  const HRGN b = sim.CreateRectRgn(2, 2, 6, 6);
  const HRGN far = sim.CreateRectRgn(10, 10, 12, 12);
  const HRGN d = sim.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(sim.CombineRgn(d, a, b, plat::RGN_AND), plat::SIMPLEREGION);
  EXPECT_EQ(*sim.RegionOf(d), plat::Region::FromRect({2, 2, 4, 4}));
  // An empty result is still a success: NULLREGION tells it apart from ERROR, and the destination
  // now holds the empty region.
  EXPECT_EQ(sim.CombineRgn(d, a, far, plat::RGN_AND), plat::NULLREGION);
  EXPECT_EQ(sim.CombineRgn(d, a, b, plat::RGN_OR), plat::COMPLEXREGION);
  // The destination may be one of the sources (a pile growing in place).
  EXPECT_EQ(sim.CombineRgn(d, far, d, plat::RGN_OR), plat::COMPLEXREGION);
  // 11,11 lies only in `far` and 5,5 only in `b`, so the old contents of `d` were read before it
  // was overwritten.
  EXPECT_TRUE(sim.RegionOf(d)->Contains(11, 11) && sim.RegionOf(d)->Contains(5, 5));

  // A copy by value, to compare with after the failing calls that name `d` as destination.
  const plat::Region before = *sim.RegionOf(d);
  // 0 and 6 lie just outside the modes, which run from RGN_AND = 1 to RGN_COPY = 5.
  for (int mode : {0, 6, -1}) EXPECT_EQ(sim.CombineRgn(d, a, b, mode), plat::ERROR) << mode;
  EXPECT_EQ(sim.CombineRgn(d, a, 9999, plat::RGN_OR), plat::ERROR);
  EXPECT_EQ(sim.CombineRgn(9999, a, b, plat::RGN_OR), plat::ERROR);
  // A bad mode or an unknown source must leave the destination untouched, not emptied or half
  // combined.
  EXPECT_EQ(*sim.RegionOf(d), before);
}

TEST_F(RegionTable, CreateRectRgnAcceptsCornersInAnyOrder) {
  // Left and right as well as top and bottom are swapped; they are put in order instead of making
  // an empty region.
  const HRGN h = sim.CreateRectRgn(9, 8, 2, 3);
  EXPECT_EQ(*sim.RegionOf(h), plat::Region::FromRect({2, 3, 9, 8}));
  EXPECT_EQ(sim.CreateRectRgnIndirect(nullptr), 0u);
  EXPECT_EQ(sim.CreateEllipticRgnIndirect(nullptr), 0u);
}

}  // namespace
