// The faces the forms name, as this Windows has them. The Mincho faces ship
// only with a Japanese Windows (elsewhere they are an optional feature), so
// where Windows has neither the Japanese nor the English name of one, the
// Mincho the program carries stands in for it: a subset of a free
// proportional Mincho holding the characters of the game's texts, registered
// privately for this process on first use.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win.h"

namespace plat::win32 {

// The family name of the Mincho the program carries; the build gives the
// font this name (tools/mincho_subset.py reads it here).
inline constexpr wchar_t kEmbeddedMincho[] = L"Dosukoi P Mincho";

// The face to ask CreateFont for when a form names this one: for a Mincho,
// its Japanese name, else its English name, whichever Windows has, else the
// carried Mincho (registered on the way); any other face as it is named.
// The answer for a name is kept for the run.
std::wstring FaceFor(const std::string& named);

// The same choice with the question "does Windows have this face" given.
std::wstring ChooseFace(const std::string& named, const std::function<bool(const std::wstring&)>& hasFace);

// Whether Windows has a face of this name, as EnumFontFamiliesExW sees it.
bool HasFace(const std::wstring& face);

// Registers the carried Mincho (once); false when Windows refused it.
bool RegisterEmbeddedMincho();

// The font a label of the forms asks for, at a scale of screen pixels per
// game pixel; the caller deletes it.
HFONT CreateFormFont(const Font& font, int scale);

}  // namespace plat::win32
