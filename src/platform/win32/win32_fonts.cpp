#include "platform/win32/win32_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "platform/embedded_files.h"
#include "platform/font_faces.h"
#include "platform/win32/dpi.h"

namespace plat::win32 {
namespace mincho {
// Made by the build (tools/mincho_subset.py, cmake/EmbedFiles.cmake).
extern const EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
}  // namespace mincho

namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero stops the enumeration; one match is enough.
  return 0;
}

// A face named in Japanese is asked for with the Japanese character set.
BYTE CharsetOf(const std::string& face) {
  const bool ascii = std::all_of(face.begin(), face.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? DEFAULT_CHARSET : SHIFTJIS_CHARSET;
}

}  // namespace

bool HasFace(const std::wstring& face) {
  // lfFaceName needs room for its terminator, and an empty name would match every family.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // copy adds no terminator; the zeroed structure supplies it.
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  EnumFontFamiliesExW(dc, &query, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

bool RegisterEmbeddedMincho() {
  // Kept for the whole run: the fonts go with the process.
  static const bool registered = [] {
    if (mincho::kFileCount == 0) return false;
    DWORD fonts = 0;
    HANDLE handle = AddFontMemResourceEx(const_cast<unsigned char*>(mincho::kFiles[0].data),
                                         DWORD(mincho::kFiles[0].size), nullptr, &fonts);
    return handle != nullptr && fonts > 0;
  }();
  return registered;
}

std::wstring ChooseFace(const std::string& named, const std::function<bool(const std::wstring&)>& hasFace) {
  const std::wstring face = Wide(named);
  // A localized face name is matched only on a system of that locale, so
  // both names are tried.
  for (const NamedFace& m : kNamedFaces) {
    if (!m.mincho || (named != m.name && named != m.englishName)) continue;
    if (hasFace(Wide(m.name))) return Wide(m.name);
    if (hasFace(Wide(m.englishName))) return Wide(m.englishName);
    if (RegisterEmbeddedMincho()) return kEmbeddedMincho;
    // With no Mincho to be had, the name goes back as given.
    break;
  }
  return face;
}

std::wstring FaceFor(const std::string& named) {
  static std::map<std::string, std::wstring> chosen;
  auto it = chosen.find(named);
  // The fallback is cached too, so a font installed later goes unnoticed until the next run.
  if (it == chosen.end()) it = chosen.emplace(named, ChooseFace(named, HasFace)).first;
  return it->second;
}

HFONT CreateFormFont(const Font& font, int scale) {
  // Points at 96 dpi, times the scale: the text grows with the pictures.
  const int height = -int(std::lround(font.points * kBaseDpi * scale / 72.0));
  return CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, CharsetOf(font.name),
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     FaceFor(font.name).c_str());
}

}  // namespace plat::win32
