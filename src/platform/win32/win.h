// windows.h for the Win32 platform, and only for it. It defines macros that
// clash with the game's own names in platform/types.h (ERROR, RGB, the region
// kinds and modes); their values are kept here under other names, the
// macros are removed, and the two sets of values are checked to agree, so
// the game's constants can be handed to GDI unchanged.
// With it, what every file of the platform needs to call the system: a
// function of user32 that older Windows lack, and UTF-16 texts.
#pragma once

#include "platform/types.h"  // first: its names must be read before the macros exist

#include <algorithm>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

namespace plat::win32::sdk {
constexpr int kError = ERROR;
constexpr int kNullRegion = NULLREGION;
constexpr int kSimpleRegion = SIMPLEREGION;
constexpr int kComplexRegion = COMPLEXREGION;
constexpr int kRgnAnd = RGN_AND;
constexpr int kRgnOr = RGN_OR;
constexpr int kRgnXor = RGN_XOR;
constexpr int kRgnDiff = RGN_DIFF;
constexpr int kRgnCopy = RGN_COPY;
constexpr unsigned kRdhRectangles = RDH_RECTANGLES;
constexpr COLORREF Rgb(BYTE r, BYTE g, BYTE b) { return RGB(r, g, b); }
}  // namespace plat::win32::sdk

#undef ERROR
#undef NULLREGION
#undef SIMPLEREGION
#undef COMPLEXREGION
#undef RGN_AND
#undef RGN_OR
#undef RGN_XOR
#undef RGN_DIFF
#undef RGN_COPY
#undef RGN_MIN
#undef RGN_MAX
#undef RDH_RECTANGLES
#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue

namespace plat::win32 {
// A function of user32 that older Windows lack, or null.
template <typename F>
F User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC f = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
  // Through void (*)(), the one function type that converts to any other.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(f));
}

// UTF-8 to UTF-16 for the W functions.
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(std::size_t(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}
}  // namespace plat::win32

namespace plat::win32::sdk {
static_assert(kError == plat::ERROR && kNullRegion == plat::NULLREGION && kSimpleRegion == plat::SIMPLEREGION &&
              kComplexRegion == plat::COMPLEXREGION);
static_assert(kRgnAnd == plat::RGN_AND && kRgnOr == plat::RGN_OR && kRgnXor == plat::RGN_XOR &&
              kRgnDiff == plat::RGN_DIFF && kRgnCopy == plat::RGN_COPY);
static_assert(kRdhRectangles == plat::RDH_RECTANGLES);
static_assert(Rgb(1, 2, 3) == plat::RGB(1, 2, 3));
// The game's structures are the system's, byte for byte.
static_assert(sizeof(::RECT) == sizeof(plat::RECT) && sizeof(::POINT) == sizeof(plat::POINT));
static_assert(sizeof(::XFORM) == sizeof(plat::XFORM) && sizeof(::RGNDATAHEADER) == sizeof(plat::RGNDATAHEADER));
static_assert(sizeof(::HRGN) == sizeof(plat::HRGN) && sizeof(::HWND) == sizeof(plat::HWND));
}  // namespace plat::win32::sdk
