#include "sprites/outlines.h"

#include <algorithm>
#include <array>

// The outline of every pose as a list of pixel rectangles (left, top, right,
// bottom; right and bottom outside), in the banded order of a region: sorted
// by top, then left; rectangles with the same top form one band and share
// its bottom; bands follow each other without overlap or gaps; within a band
// rectangles are at least one pixel apart; touching bands never have equal
// edge lists. The union of a record's rectangles is exactly the set of
// non-white pixels of the pose's picture. Record 13 is never filled.

namespace sprites {

RgnOutline RgnOutlines[kOutlineRecords];

namespace {

using plat::RECT;

struct OutlineData {
  plat::RECT bound;
  std::array<plat::RECT, kOutlineRoom> rects;
  int count;
};

template <std::size_t N>
constexpr OutlineData Outline(RECT bound, const RECT (&rects)[N]) {
  // At most 53 rectangles: the record's room of 54 is never filled.
  static_assert(N <= kOutlineRoom - 1);
  OutlineData d{bound, {}, int(N)};
  for (std::size_t i = 0; i < N; ++i) d.rects[i] = rects[i];
  return d;
}

// Record 0: ring, nCount 8, nRgnSize 128, rcBound 1,4,75,12.
constexpr RECT kRects0[] = {
    {5,4,8,5}, {68,4,71,5}, {4,5,9,6}, {67,5,72,6}, {4,6,72,9}, {3,9,73,10}, {2,10,74,11}, {1,11,75,12},
};
// Record 1: boy ready, nCount 23, nRgnSize 368, rcBound 6,4,24,33.
constexpr RECT kRects1[] = {
    {13,4,20,5}, {12,5,21,6}, {11,6,22,7}, {10,7,23,8}, {9,8,23,9}, {9,9,22,10}, {9,10,23,13}, {9,13,22,15},
    {9,15,21,16}, {11,16,20,17}, {10,17,19,18}, {9,18,20,19}, {8,19,21,20}, {8,20,22,21}, {7,21,23,22},
    {7,22,24,23}, {6,23,24,24}, {6,24,20,26}, {7,26,20,29}, {8,29,18,30}, {19,29,20,30}, {9,30,17,31},
    {10,31,18,33},
};
// Record 2: boy pushing, nCount 22, nRgnSize 352, rcBound 6,4,24,33.
constexpr RECT kRects2[] = {
    {13,4,20,5}, {12,5,21,6}, {11,6,22,7}, {10,7,23,8}, {9,8,23,9}, {9,9,22,10}, {9,10,23,15}, {9,15,22,16},
    {11,16,21,17}, {10,17,20,18}, {9,18,20,19}, {8,19,21,20}, {8,20,22,21}, {7,21,23,22}, {7,22,24,23},
    {6,23,24,24}, {6,24,20,29}, {7,29,20,30}, {7,30,13,31}, {14,30,22,31}, {7,31,14,33}, {15,31,22,33},
};
// Record 3: boy face-down, nCount 14, nRgnSize 224, rcBound 3,19,32,33.
constexpr RECT kRects3[] = {
    {10,19,13,20}, {20,19,28,20}, {7,20,15,21}, {20,20,29,21}, {6,21,17,22}, {19,21,30,22}, {5,22,31,23},
    {5,23,32,24}, {3,24,32,30}, {3,30,31,31}, {3,31,5,32}, {7,31,30,32}, {6,32,26,33}, {27,32,29,33},
};
// Record 4: boy on his back, nCount 16, nRgnSize 256, rcBound 1,17,30,31.
constexpr RECT kRects4[] = {
    {4,17,6,18}, {7,17,10,18}, {17,17,27,18}, {3,18,12,19}, {16,18,27,19}, {2,19,13,20}, {15,19,26,20},
    {1,20,27,21}, {28,20,30,21}, {1,21,30,27}, {2,27,30,28}, {3,28,28,29}, {4,29,15,30}, {18,29,26,30},
    {5,30,13,31}, {20,30,23,31},
};
// Record 5: boy riding the bear, nCount 43, nRgnSize 688, rcBound 3,1,31,48.
constexpr RECT kRects5[] = {
    {12,1,20,2}, {11,2,21,3}, {10,3,22,4}, {9,4,23,6}, {8,6,24,8}, {7,8,25,9}, {7,9,25,10}, {26,9,27,10},
    {7,10,28,11}, {7,11,27,12}, {11,12,21,13}, {23,12,28,13}, {12,13,21,14}, {22,13,30,14}, {11,14,29,15},
    {30,14,31,15}, {10,15,28,16}, {29,15,30,16}, {9,16,27,17}, {28,16,29,17}, {9,17,26,18}, {27,17,28,18},
    {9,18,25,19}, {26,18,27,19}, {9,19,24,20}, {25,19,26,20}, {9,20,24,22}, {8,22,24,24}, {7,24,25,25},
    {6,25,26,29}, {5,29,27,31}, {4,31,28,33}, {3,33,29,40}, {4,40,28,43}, {5,43,27,44}, {5,44,13,45},
    {19,44,27,45}, {6,45,13,46}, {19,45,26,46}, {7,46,12,47}, {20,46,25,47}, {8,47,11,48}, {21,47,24,48},
};
// Record 6: boy front, nCount 20, nRgnSize 320, rcBound 5,4,27,33.
constexpr RECT kRects6[] = {
    {12,4,20,5}, {11,5,21,6}, {10,6,22,7}, {9,7,23,9}, {8,9,24,11}, {7,11,25,15}, {11,15,21,16},
    {12,16,20,17}, {10,17,22,18}, {8,18,24,19}, {7,19,25,20}, {6,20,26,21}, {5,21,27,24}, {9,24,23,27},
    {8,27,24,29}, {7,29,25,30}, {6,30,14,31}, {18,30,26,31}, {6,31,13,33}, {19,31,26,33},
};
// Record 7: gauge frame, nCount 5, nRgnSize 80, rcBound 1,1,25,5.
constexpr RECT kRects7[] = {
    {1,1,5,5}, {6,1,10,5}, {11,1,15,5}, {16,1,20,5}, {21,1,25,5},
};
// Record 8: bear ready, nCount 27, nRgnSize 432, rcBound 7,2,28,33.
constexpr RECT kRects8[] = {
    {12,2,16,3}, {11,3,17,4}, {10,4,12,5}, {13,4,18,5}, {7,5,12,6}, {13,5,19,6}, {7,6,20,7}, {7,7,21,9},
    {10,9,22,10}, {9,10,22,11}, {9,11,23,12}, {12,12,23,14}, {13,14,24,16}, {13,16,25,17}, {12,17,25,18},
    {11,18,25,19}, {10,19,26,20}, {9,20,26,21}, {8,21,26,23}, {13,23,26,25}, {13,25,27,26}, {13,26,28,27},
    {14,27,25,28}, {26,27,27,28}, {14,28,24,29}, {15,29,23,31}, {14,31,22,33},
};
// Record 9: bear pushing, nCount 28, nRgnSize 448, rcBound 7,2,28,33.
constexpr RECT kRects9[] = {
    {12,2,16,3}, {11,3,17,4}, {10,4,12,5}, {13,4,18,5}, {7,5,12,6}, {13,5,19,6}, {7,6,20,7}, {7,7,21,9},
    {10,9,22,10}, {9,10,22,11}, {9,11,23,14}, {10,14,24,15}, {11,15,24,16}, {12,16,25,18}, {11,18,25,19},
    {10,19,26,20}, {9,20,26,23}, {13,23,26,25}, {13,25,27,26}, {13,26,28,27}, {13,27,25,28}, {26,27,27,28},
    {13,28,25,29}, {12,29,25,30}, {10,30,18,31}, {19,30,25,31}, {10,31,17,33}, {18,31,25,33},
};
// Record 10: bear face-down, nCount 16, nRgnSize 256, rcBound 1,17,32,33.
constexpr RECT kRects10[] = {
    {13,17,18,18}, {11,18,21,19}, {25,18,26,19}, {8,19,27,20}, {6,20,27,21}, {4,21,26,22}, {3,22,28,23},
    {2,23,30,24}, {1,24,32,28}, {2,28,32,29}, {3,29,32,30}, {4,30,32,31}, {4,31,28,32}, {30,31,32,32},
    {4,32,13,33}, {18,32,26,33},
};
// Record 11: bear on its back, nCount 19, nRgnSize 304, rcBound 0,18,31,33.
constexpr RECT kRects11[] = {
    {24,18,28,19}, {20,19,22,20}, {24,19,28,20}, {9,20,16,21}, {20,20,23,21}, {24,20,28,21}, {6,21,18,22},
    {21,21,29,22}, {5,22,19,23}, {21,22,30,23}, {0,23,2,24}, {4,23,31,24}, {0,24,31,27}, {0,27,30,28},
    {0,28,29,29}, {0,29,28,30}, {0,30,27,31}, {2,31,26,32}, {5,32,24,33},
};
// Record 12: face-off, nCount 53, nRgnSize 848, rcBound 1,6,45,33.
constexpr RECT kRects12[] = {
    {31,6,35,7}, {30,7,36,8}, {8,8,15,9}, {29,8,31,9}, {32,8,37,9}, {7,9,16,10}, {26,9,31,10}, {32,9,38,10},
    {6,10,17,11}, {26,10,39,11}, {5,11,18,12}, {26,11,40,12}, {4,12,18,13}, {26,12,41,13}, {4,13,17,14},
    {29,13,41,14}, {4,14,18,16}, {28,14,42,16}, {4,16,18,17}, {31,16,43,17}, {4,17,17,18}, {31,17,43,18},
    {4,18,17,19}, {32,18,44,19}, {4,19,16,20}, {32,19,44,20}, {6,20,15,21}, {31,20,45,21}, {4,21,14,22},
    {31,21,45,22}, {3,22,15,23}, {30,22,45,23}, {2,23,16,24}, {30,23,45,24}, {1,24,17,25}, {29,24,45,25},
    {1,25,18,26}, {29,25,45,26}, {1,26,19,27}, {28,26,45,27}, {1,27,19,28}, {28,27,32,28}, {33,27,45,28},
    {1,28,15,29}, {33,28,45,29}, {2,29,14,30}, {33,29,45,30}, {3,30,14,31}, {34,30,44,31}, {4,31,13,32},
    {35,31,43,32}, {4,32,11,33}, {37,32,43,33},
};

constexpr std::array<OutlineData, kPoseCount> kOutlines = {
    Outline({1,4,75,12}, kRects0),
    Outline({6,4,24,33}, kRects1),
    Outline({6,4,24,33}, kRects2),
    Outline({3,19,32,33}, kRects3),
    Outline({1,17,30,31}, kRects4),
    Outline({3,1,31,48}, kRects5),
    Outline({5,4,27,33}, kRects6),
    Outline({1,1,25,5}, kRects7),
    Outline({7,2,28,33}, kRects8),
    Outline({7,2,28,33}, kRects9),
    Outline({1,17,32,33}, kRects10),
    Outline({0,18,31,33}, kRects11),
    Outline({1,6,45,33}, kRects12),
};

}  // namespace

void RGN_LoadData() {
  for (std::size_t k = 0; k < kOutlines.size(); ++k) {
    const OutlineData& d = kOutlines[k];
    RgnOutline& r = RgnOutlines[k];
    r.rdh.dwSize = sizeof(plat::RGNDATAHEADER);
    r.rdh.iType = plat::RDH_RECTANGLES;
    r.rdh.nCount = std::uint32_t(d.count);
    r.rdh.nRgnSize = std::uint32_t(d.count) * sizeof(plat::RECT);
    r.rdh.rcBound = d.bound;
    std::copy_n(d.rects.begin(), d.count, r.rects);
  }
}

}  // namespace sprites
