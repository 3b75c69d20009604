// What the window system itself holds as a window's region, read past the
// platform's own bookkeeping.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/region.h"
#include "platform/win32/win.h"

namespace win32_test {

// Empty when the window has no region.
inline plat::Region SystemWindowRegion(plat::HWND hwnd) {
  ::HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  std::vector<plat::RECT> rects;
  if (::GetWindowRgn(reinterpret_cast<::HWND>(hwnd), rgn) != 0) {
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<std::uint8_t> data(size);
    GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(data.data()));
    const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
    const auto* first = reinterpret_cast<const plat::RECT*>(data.data() + header->dwSize);
    rects.assign(first, first + header->nCount);
  }
  ::DeleteObject(rgn);
  return plat::Region::FromRects(rects);
}

}  // namespace win32_test
