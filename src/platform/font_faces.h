// The faces the game's forms name, and what each platform puts in their
// place where the desktop lacks them: Debian's free faces on Linux; on
// Windows the face under its English name, and for a Mincho the one the
// program carries (win32_fonts.h).
#pragma once

namespace plat {

struct NamedFace {
  const char* name;         // as the forms name it
  const char* englishName;  // Windows matches a localized name only in its own locale
  const char* freeFace;     // the free face of the same kind that Linux shows instead
  bool mincho;              // Windows without it gets the Mincho the program carries
};

inline constexpr NamedFace kNamedFaces[] = {
    {"ＭＳ Ｐ明朝", "MS PMincho", "IPAPMincho", true},
    {"ＭＳ 明朝", "MS Mincho", "IPAMincho", true},
    {"Arial", "Arial", "Liberation Sans", false},
    {"Times New Roman", "Times New Roman", "Liberation Serif", false},
};

}  // namespace plat
