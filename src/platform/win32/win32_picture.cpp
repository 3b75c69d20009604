/*
 * Keeps a copy of a bitmap's pixels and hands it to GDI in two ways, stretched onto a device
 * context or built into a cached icon, both through the same DIB header.
 */
#include "platform/win32/win32_picture.h"

namespace plat::win32 {

BITMAPINFO TopDownDib32(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// Paint and Icon rely on pixels_ holding width × height entries, rows from the top without
// padding.
Win32Picture::Win32Picture(const Bitmap& bitmap)
    : width_(bitmap.width), height_(bitmap.height), pixels_(bitmap.pixels) {}

Win32Picture::~Win32Picture() {
  if (icon_ != nullptr) DestroyIcon(icon_);
}

void Win32Picture::Paint(HDC dc, int x, int y, int scale) const {
  if (width_ <= 0 || height_ <= 0) return;
  const BITMAPINFO bmi = TopDownDib32(width_, height_);
  // 0x00RRGGBB in memory is the DIB's blue, green, red, unused; whole blocks, no smoothing.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, width_ * scale, height_ * scale, 0, 0, width_, height_, pixels_.data(), &bmi, DIB_RGB_COLORS,
                SRCCOPY);
}

// The picture owns the handle and destroys it with itself; after a failure icon_ stays null, so
// the next call tries again.
HICON Win32Picture::Icon() const {
  if (icon_ != nullptr || width_ <= 0 || height_ <= 0) return icon_;
  HDC screen = GetDC(nullptr);
  const BITMAPINFO bmi = TopDownDib32(width_, height_);
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  // Opaque everywhere: alpha 255 in the colour bitmap, an all-zero mask.
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels_.size(); ++i) out[i] = 0xff000000u | pixels_[i];
  // Rows of a 1-bit bitmap are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4
  // bytes.
  std::vector<std::uint8_t> maskBits(std::size_t((width_ + 15) / 16 * 2) * std::size_t(height_), 0);
  HBITMAP mask = CreateBitmap(width_, height_, 1, 1, maskBits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeds.
  icon_ = CreateIconIndirect(&info);
  ::DeleteObject(color);
  ::DeleteObject(mask);
  return icon_;
}

}  // namespace plat::win32
