// Text as GDI draws it, read back for the font tests: the family of the
// font file a DC's font resolved to, and the pixels of one character.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gdi_text {

// A top-down 32-bit DIB of width × height.
inline BITMAPINFO Dib32(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// The family name of the font file GDI picked for the DC's font; empty
// without outline metrics.
inline std::wstring Family(HDC dc) {
  const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  if (size == 0) return {};
  std::vector<std::uint8_t> buffer(size);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  if (GetOutlineTextMetricsW(dc, size, otm) == 0) return {};
  return reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<std::uintptr_t>(otm->otmpFamilyName));
}

// The pixels of c drawn black on white at (2, 2) with the DC's font, in a
// size × size bitmap; empty when no bitmap could be made.
inline std::vector<std::uint32_t> Render(HDC dc, wchar_t c, int size) {
  BITMAPINFO bmi = Dib32(size, size);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return {};
  HGDIOBJ old = SelectObject(dc, bitmap);
  ::RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  TextOutW(dc, 2, 2, &c, 1);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(p, p + std::size_t(size) * std::size_t(size));
  SelectObject(dc, old);
  ::DeleteObject(bitmap);
  return pixels;
}

// How many pixels are not white.
inline int Ink(const std::vector<std::uint32_t>& pixels) {
  int n = 0;
  for (std::uint32_t px : pixels) n += (px & 0xffffff) != 0xffffff ? 1 : 0;
  return n;
}

}  // namespace gdi_text
