// The game's windows under Wine, found from the X side: Wine sets no
// WM_WINDOW_ROLE, so they are told apart by class and geometry.
#pragma once

#include <optional>

#include "desktop.h"

namespace wine_e2e {

// A window of dosukoi.exe.
inline bool IsGames(const e2e::Desktop& desk, e2e::WindowId w) {
  return desk.StringProperty(w, "WM_CLASS").rfind("dosukoi.exe", 0) == 0;
}

// The one window of the game with exactly this geometry; nothing when there
// is none or more than one.
inline std::optional<e2e::WindowId> FindAt(const e2e::Desktop& desk, const e2e::Rect& r) {
  std::optional<e2e::WindowId> found;
  for (e2e::WindowId w : desk.AllWindows()) {
    if (!IsGames(desk, w) || desk.Geometry(w) != r) continue;
    if (found) return std::nullopt;
    found = w;
  }
  return found;
}

// The window is in front: its frame holds the keyboard focus (neither None
// nor PointerRoot). Wine hands the focus to a new window a moment after it
// maps.
inline bool HasKeyboard(const e2e::Desktop& desk, e2e::WindowId w) {
  const e2e::WindowId focus = desk.KeyboardFocus();
  return focus > 1 && desk.TopLevel(focus) == desk.TopLevel(w);
}

}  // namespace wine_e2e
