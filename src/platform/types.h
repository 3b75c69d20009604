// Plain data types shared by the game and every platform: the shapes of the
// Windows structures the game was written against (RECT, POINT, XFORM,
// RGNDATA), the handle types and the constants of the region services.
#pragma once

#include <cstdint>

namespace plat {

// A region handle. 0 is "no region"; any other value names one live region
// in the platform's region table until it is deleted or taken by a window.
using HRGN = std::uintptr_t;
// A window handle; 0 is never a valid window.
using HWND = std::uintptr_t;
// A colour in the Windows layout: red in the lowest byte, then green, blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return std::uint8_t(c); }
constexpr std::uint8_t GetGValue(COLORREF c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t GetBValue(COLORREF c) { return std::uint8_t(c >> 16); }

// A colour of the system's, not a value: the high bit set and the system
// colour's index (as GetSysColor takes it) in the low byte. The forms give
// it the colour the desktop has for it.
constexpr COLORREF vbWindowText = 0x80000008;  // the text of windows
constexpr bool IsSystemColour(COLORREF c) { return (c & 0x80000000u) != 0; }

// Left and top inside, right and bottom the first column and row outside.
struct RECT {
  std::int32_t left, top, right, bottom;
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  std::int32_t x, y;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};

// The header of a region data block; the rectangles follow it directly.
struct RGNDATAHEADER {
  std::uint32_t dwSize;
  std::uint32_t iType;
  std::uint32_t nCount;
  std::uint32_t nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);
constexpr std::uint32_t RDH_RECTANGLES = 1;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Region kinds returned by CombineRgn and GetWindowRgn.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Mouse buttons as the forms toolkit reports them.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

}  // namespace plat
