// Region against a brute-force model: a region is the set of pixels it
// holds, and a banded list is the one canonical form of that set.
#include "platform/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using plat::RECT;
using plat::Region;
using Pixels = std::set<std::pair<int, int>>;  // (y, x)

// The model works on a small grid; every random rectangle lies inside it.
constexpr int kLo = -6, kHi = 26;

Pixels PixelsOfRects(const std::vector<RECT>& rects) {
  Pixels out;
  for (const RECT& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.emplace(y, x);
  return out;
}

Pixels PixelsOf(const Region& r) {
  Pixels out;
  for (int y = kLo; y < kHi; ++y)
    for (int x = kLo; x < kHi; ++x)
      if (r.Contains(x, y)) out.emplace(y, x);
  return out;
}

Pixels ModelCombine(const Pixels& a, const Pixels& b, int mode) {
  Pixels out;
  for (int y = kLo; y < kHi; ++y) {
    for (int x = kLo; x < kHi; ++x) {
      const bool ina = a.count({y, x}) != 0, inb = b.count({y, x}) != 0;
      bool in = false;
      switch (mode) {
        case plat::RGN_AND: in = ina && inb; break;
        case plat::RGN_OR: in = ina || inb; break;
        case plat::RGN_XOR: in = ina != inb; break;
        case plat::RGN_DIFF: in = ina && !inb; break;
        case plat::RGN_COPY: in = ina; break;
      }
      if (in) out.emplace(y, x);
    }
  }
  return out;
}

// One 1×1 rectangle per pixel: the least banded input there is.
Region RegionOfPixels(const Pixels& p) {
  std::vector<RECT> rects;
  for (auto [y, x] : p) rects.push_back(RECT{x, y, x + 1, y + 1});
  return Region::FromRects(rects);
}

RECT ModelBounds(const Pixels& p) {
  if (p.empty()) return RECT{0, 0, 0, 0};
  RECT b{kHi, kHi, kLo, kLo};
  for (auto [y, x] : p) {
    b.left = std::min(b.left, x);
    b.top = std::min(b.top, y);
    b.right = std::max(b.right, x + 1);
    b.bottom = std::max(b.bottom, y + 1);
  }
  return b;
}

// Random rectangles, some empty or given corner-swapped (these hold no pixel
// for FromRects), often overlapping or touching.
std::vector<RECT> RandomRects(std::mt19937& rng, int maxCount) {
  std::uniform_int_distribution<int> count(0, maxCount), coord(kLo + 2, kHi - 2), size(0, 9);
  std::vector<RECT> out;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const int l = coord(rng), t = coord(rng);
    RECT r{l, t, std::min(l + size(rng), kHi - 1), std::min(t + size(rng), kHi - 1)};
    if (rng() % 10 == 0) std::swap(r.left, r.right);
    out.push_back(r);
  }
  return out;
}

void ExpectMatchesModel(const Region& r, const Pixels& model) {
  ASSERT_TRUE(r.Valid());
  EXPECT_EQ(PixelsOf(r), model);
  // Pixels covered by the list itself, not only through Contains.
  EXPECT_EQ(PixelsOfRects(r.Rects()), model);
  // Canonical: the same pixels give the same list, however they were built.
  EXPECT_EQ(r, RegionOfPixels(model));
  EXPECT_EQ(r.Bounds(), ModelBounds(model));
  EXPECT_EQ(r.Empty(), model.empty());
  const int kind =
      model.empty() ? plat::NULLREGION : (r.Rects().size() == 1 ? plat::SIMPLEREGION : plat::COMPLEXREGION);
  EXPECT_EQ(r.Kind(), kind);
  if (r.Kind() == plat::SIMPLEREGION) {
    // One rectangle only when the pixels really form one rectangle.
    const RECT b = ModelBounds(model);
    EXPECT_EQ(model.size(), std::size_t(b.right - b.left) * std::size_t(b.bottom - b.top));
  }
}

TEST(Region, FromRectsHoldsExactlyTheUnionOfTheRectangles) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::vector<RECT> rects = RandomRects(rng, 8);
    SCOPED_TRACE(round);
    ExpectMatchesModel(Region::FromRects(rects), PixelsOfRects(rects));
  }
}

TEST(Region, EveryCombineModeMatchesThePixelSetModel) {
  const int modes[] = {plat::RGN_AND, plat::RGN_OR, plat::RGN_XOR, plat::RGN_DIFF, plat::RGN_COPY};
  std::mt19937 rng(20240607);
  for (int round = 0; round < 200; ++round) {
    const std::vector<RECT> ra = RandomRects(rng, 6), rb = RandomRects(rng, 6);
    const Region a = Region::FromRects(ra), b = Region::FromRects(rb);
    const Pixels pa = PixelsOfRects(ra), pb = PixelsOfRects(rb);
    for (int mode : modes) {
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode);
      ExpectMatchesModel(Region::Combine(a, b, mode), ModelCombine(pa, pb, mode));
    }
  }
}

TEST(Region, ChainedCombinationsStayValidAndExact) {
  // A region grown and cut step by step, as a pile of flakes is: returned
  // anew, written over its first operand, and written over its second (the
  // step's rectangles then come first).
  const int modes[] = {plat::RGN_AND, plat::RGN_OR, plat::RGN_XOR, plat::RGN_DIFF};
  std::mt19937 rng(99);
  for (int run = 0; run < 20; ++run) {
    Region acc, overFirst, overSecond;
    Pixels model, modelSecond;
    for (int step = 0; step < 25; ++step) {
      const std::vector<RECT> rs = RandomRects(rng, 3);
      const int mode = step % 3 == 0 ? modes[rng() % 4] : plat::RGN_OR;
      const Region r = Region::FromRects(rs);
      acc = Region::Combine(acc, r, mode);
      Region::Combine(overFirst, r, mode, overFirst);
      Region::Combine(r, overSecond, mode, overSecond);
      model = ModelCombine(model, PixelsOfRects(rs), mode);
      modelSecond = ModelCombine(PixelsOfRects(rs), modelSecond, mode);
      SCOPED_TRACE(testing::Message() << "run " << run << " step " << step);
      ExpectMatchesModel(acc, model);
      ExpectMatchesModel(overFirst, model);
      ExpectMatchesModel(overSecond, modelSecond);
    }
  }
}

TEST(Region, CombiningARegionWithItselfFollowsTheSetRules) {
  const Region a = Region::FromRects({{0, 0, 5, 5}, {3, 3, 9, 8}});
  EXPECT_EQ(Region::Combine(a, a, plat::RGN_AND), a);
  EXPECT_EQ(Region::Combine(a, a, plat::RGN_OR), a);
  EXPECT_TRUE(Region::Combine(a, a, plat::RGN_XOR).Empty());
  EXPECT_TRUE(Region::Combine(a, a, plat::RGN_DIFF).Empty());
  for (int mode : {plat::RGN_AND, plat::RGN_OR, plat::RGN_XOR, plat::RGN_DIFF}) {
    Region self = a;
    Region::Combine(self, self, mode, self);
    EXPECT_EQ(self, Region::Combine(a, a, mode)) << "mode " << mode;
  }
}

TEST(Region, TouchingRectanglesMergeIntoOne) {
  struct Case {
    std::vector<RECT> rects;
    RECT merged;
  } cases[] = {
      {{{0, 0, 4, 4}, {4, 0, 9, 4}}, {0, 0, 9, 4}},  // side by side
      {{{0, 0, 4, 4}, {0, 4, 4, 7}}, {0, 0, 4, 7}},  // one above the other
      {{{2, 2, 6, 6}, {2, 2, 6, 6}}, {2, 2, 6, 6}},  // the same twice
      {{{0, 0, 8, 8}, {2, 2, 4, 4}}, {0, 0, 8, 8}},  // one inside the other
  };
  for (const Case& c : cases) {
    const Region r = Region::FromRects(c.rects);
    ASSERT_EQ(r.Rects().size(), 1u);
    EXPECT_EQ(r.Rects()[0], c.merged);
    EXPECT_EQ(r.Kind(), plat::SIMPLEREGION);
  }
}

// Bands of one operand that lie wholly above the other pass through a
// combination unchanged; where the last of them touches a band of the other
// with the same edges, the two still become one.
TEST(Region, BandsAboveTheOtherOperandJoinWhatTheyTouch) {
  struct Case {
    const char* what;
    std::vector<RECT> a, b;
    int mode;
    std::vector<RECT> want;
  } cases[] = {
      {"a above b, joined by OR",
       {{0, 0, 10, 5}, {0, 20, 10, 25}},
       {{0, 5, 10, 8}},
       plat::RGN_OR,
       {{0, 0, 10, 8}, {0, 20, 10, 25}}},
      {"b above a, joined by OR",
       {{0, 5, 10, 8}},
       {{0, 0, 10, 5}, {0, 20, 10, 25}},
       plat::RGN_OR,
       {{0, 0, 10, 8}, {0, 20, 10, 25}}},
      {"a above b, joined by XOR",
       {{0, 0, 10, 5}, {0, 20, 10, 25}},
       {{0, 5, 10, 8}},
       plat::RGN_XOR,
       {{0, 0, 10, 8}, {0, 20, 10, 25}}},
      {"a above b, kept by DIFF",
       {{0, 0, 10, 5}, {0, 6, 4, 9}},
       {{2, 6, 9, 9}},
       plat::RGN_DIFF,
       {{0, 0, 10, 5}, {0, 6, 2, 9}}},
      {"a above b, the rest joined below", {{0, 0, 4, 2}, {0, 6, 4, 9}}, {{0, 2, 4, 6}}, plat::RGN_OR, {{0, 0, 4, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Region want = Region::FromRects(c.want);
    EXPECT_EQ(Region::Combine(Region::FromRects(c.a), Region::FromRects(c.b), c.mode), want);
    Region over = Region::FromRects(c.a);
    Region::Combine(over, Region::FromRects(c.b), c.mode, over);
    EXPECT_EQ(over, want);
    EXPECT_TRUE(over.Valid());
  }
}

TEST(Region, FromRectIsEmptyForAnEmptyOrReversedRectangle) {
  for (RECT r : {RECT{3, 3, 3, 9}, RECT{3, 3, 9, 3}, RECT{9, 3, 3, 9}, RECT{3, 9, 9, 3}}) {
    EXPECT_TRUE(Region::FromRect(r).Empty());
    EXPECT_EQ(Region::FromRect(r).Kind(), plat::NULLREGION);
  }
  EXPECT_EQ(Region::FromRect({1, 2, 3, 4}).Rects(), (std::vector<RECT>{RECT{1, 2, 3, 4}}));
}

// --- ellipses ---------------------------------------------------------------

Pixels ModelEllipse(const RECT& r) {
  // Pixel centres inside the inscribed ellipse.
  Pixels out;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) out.emplace(y, x);
    }
  return out;
}

TEST(Region, EllipseHoldsThePixelsWhoseCentresLieInside) {
  const RECT cases[] = {{0, 0, 10, 10},  {0, 0, 11, 7},      {5, 3, 6, 4},
                        {-4, -2, 9, 21}, {100, 50, 131, 58}, {0, 0, 2, 30}};
  for (const RECT& rc : cases) {
    SCOPED_TRACE(testing::Message() << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom);
    const Region e = Region::FromEllipse(rc);
    ASSERT_TRUE(e.Valid());
    const Pixels model = ModelEllipse(rc);
    EXPECT_EQ(PixelsOfRects(e.Rects()), model);
    EXPECT_FALSE(e.Empty());
    const RECT b = e.Bounds();
    EXPECT_TRUE(b.left >= rc.left && b.top >= rc.top && b.right <= rc.right && b.bottom <= rc.bottom);
  }
}

TEST(Region, EllipseIsSymmetricAndConvexRowByRow) {
  const RECT cases[] = {{0, 0, 10, 10}, {0, 0, 13, 6}, {2, 1, 9, 16}, {0, 0, 1, 1}, {0, 0, 30, 30}};
  for (const RECT& rc : cases) {
    const Region e = Region::FromEllipse(rc);
    const Pixels p = PixelsOfRects(e.Rects());
    for (auto [y, x] : p) {
      const int mx = rc.left + rc.right - 1 - x, my = rc.top + rc.bottom - 1 - y;
      EXPECT_TRUE(p.count({y, mx}) && p.count({my, x})) << x << "," << y;
    }
    // Every row is one run (one rectangle per band).
    std::set<int> tops;
    for (const RECT& r : e.Rects()) EXPECT_TRUE(tops.insert(r.top).second) << "two runs on row " << r.top;
  }
}

TEST(Region, CircleAreaIsCloseToPiRSquared) {
  const Region e = Region::FromEllipse({0, 0, 40, 40});
  const double area = double(PixelsOfRects(e.Rects()).size());
  EXPECT_NEAR(area, 3.14159265 * 400, 20);
}

TEST(Region, EllipseOfAFlippedRectangleIsTheSameEllipse) {
  const Region e = Region::FromEllipse({2, 3, 14, 11});
  EXPECT_EQ(Region::FromEllipse({14, 3, 2, 11}), e);
  EXPECT_EQ(Region::FromEllipse({2, 11, 14, 3}), e);
}

TEST(Region, EllipseOfAnEmptyRectangleIsEmpty) {
  EXPECT_TRUE(Region::FromEllipse({4, 4, 4, 10}).Empty());
  EXPECT_TRUE(Region::FromEllipse({4, 4, 10, 4}).Empty());
}

}  // namespace
