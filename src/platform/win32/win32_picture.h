// A picture of the Win32 platform: its pixels as a top-down 32-bit DIB,
// painted with StretchDIBits in whole blocks, never smoothed; and the same
// pixels as an icon for a window's title bar and taskbar entry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win.h"

namespace plat::win32 {

// The header of a top-down 32-bit DIB of width × height, the layout the
// pictures keep their pixels in (0x00RRGGBB).
BITMAPINFO TopDownDib32(int width, int height);

class Win32Picture final : public Picture {
 public:
  explicit Win32Picture(const Bitmap& bitmap);
  ~Win32Picture() override;
  Win32Picture(const Win32Picture&) = delete;
  Win32Picture& operator=(const Win32Picture&) = delete;
  int WidthPx() const override { return width_; }
  int HeightPx() const override { return height_; }
  // Paints it with its top-left pixel at (x, y), each pixel a scale × scale block.
  void Paint(HDC dc, int x, int y, int scale) const;
  // The picture as an icon, made on first use.
  HICON Icon() const;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
  mutable HICON icon_ = nullptr;
};

}  // namespace plat::win32
