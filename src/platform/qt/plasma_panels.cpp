/*
 * Turns the text of two KConfig files into a list of panels and raises the bottom of a work area
 * above those that matter. Each file becomes a map from group path to entries; a panel's identity,
 * edge and screen come from the applets text, and its look from the group of the same number in
 * the plasmashellrc text. Lines and groups that cannot be used are skipped without an error, and
 * missing settings keep the defaults of PlasmaPanel. No file is read here, so the results depend
 * on the arguments alone.
 */
#include "platform/qt/plasma_panels.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace plat::x11 {
namespace {

// KConfig's groups: "[A][B]" is the path {"A", "B"}; its entries key=value
// (a key's "[$e]"-like flags dropped).
using Group = std::map<std::string, std::string>;
using Config = std::map<std::vector<std::string>, Group>;

// A line of nothing but blanks gives an empty string. Stripping the carriage return lets files
// with CRLF line ends parse alike.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Entries ahead of the first header go under the empty path, a repeated key keeps its last value,
// and a group without entries does not appear in the result.
Config ParseConfig(const std::string& text) {
  Config config;
  std::vector<std::string> path;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      path.clear();
      std::size_t at = 0;
      // Takes one name per bracket pair, so "[Containments][2]" gives {"Containments", "2"}. An
      // unclosed bracket ends the path with the names found so far.
      while (at < line.size() && line[at] == '[') {
        const auto end = line.find(']', at);
        if (end == std::string::npos) break;
        path.push_back(line.substr(at + 1, end - at - 1));
        at = end + 1;
      }
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    if (const auto flags = key.find('['); flags != std::string::npos) key = key.substr(0, flags);
    config[path][key] = Trim(line.substr(eq + 1));
  }
  return config;
}

// The whole string must be a number: "12px" stops after two characters and is refused. On failure
// out is untouched, which is what lets callers pass a field that already holds its default.
bool ToInt(const std::string& s, int& out) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(s, &used);
    if (used != s.size()) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// The pointer leads into the config and is good only as long as the config lives.
const std::string* Entry(const Config& c, const std::vector<std::string>& path, const std::string& key) {
  const auto g = c.find(path);
  if (g == c.end()) return nullptr;
  const auto e = g->second.find(key);
  return e == g->second.end() ? nullptr : &e->second;
}

}  // namespace

std::vector<PlasmaPanel> ParsePlasmaPanels(const std::string& appletsrc, const std::string& plasmashellrc) {
  const Config applets = ParseConfig(appletsrc);
  const Config shell = ParseConfig(plasmashellrc);
  std::vector<PlasmaPanel> panels;
  for (const auto& [path, group] : applets) {
    PlasmaPanel p;
    // Exactly two names are wanted, since deeper groups under a containment describe something
    // other than the containment itself.
    if (path.size() != 2 || path[0] != "Containments" || !ToInt(path[1], p.id)) continue;
    const auto plugin = group.find("plugin");
    if (plugin == group.end() || plugin->second != "org.kde.panel") continue;
    const auto location = group.find("location");
    if (location == group.end() || !ToInt(location->second, p.location)) continue;
    const auto screen = group.find("lastScreen");
    // A missing or unreadable screen leaves -1, and HoldAbovePlasmaPanels then passes the panel
    // over.
    if (screen != group.end()) ToInt(screen->second, p.screen);
    const std::vector<std::string> view = {"PlasmaViews", "Panel " + path[1]};
    if (const std::string* v = Entry(shell, view, "floating")) p.floating = *v == "1" || *v == "true";
    if (const std::string* v = Entry(shell, view, "panelVisibility")) ToInt(*v, p.visibility);
    std::vector<std::string> defaults = view;
    defaults.push_back("Defaults");
    // The panel's own group is asked before its Defaults subgroup, and the first positive number
    // wins. With none in either, kDefaultPanelThickness stays.
    for (const auto& where : {view, defaults}) {
      int thickness = 0;
      if (const std::string* v = Entry(shell, where, "thickness");
          v != nullptr && ToInt(*v, thickness) && thickness > 0) {
        p.thickness = thickness;
        break;
      }
    }
    panels.push_back(p);
  }
  return panels;
}

RECT HoldAbovePlasmaPanels(const RECT& monitor, const RECT& area, const std::vector<PlasmaPanel>& panels) {
  constexpr int kBottomEdge = 4;
  RECT held = area;
  for (const PlasmaPanel& p : panels) {
    if (p.location != kBottomEdge || p.screen != 0 || p.visibility != 0) continue;
    // With the monitor's bottom at 1080 and a thickness of 44, a floating panel's top is 1080 - 44
    // - 8 = 1028, so a work area ending at 1036 is cut to 1028. Without floating the top is 1036
    // and nothing changes.
    const int drawnTop = monitor.bottom - p.thickness - (p.floating ? kFloatingGapPx : 0);
    // A panel whose top would reach the area's own top is ignored, as it would leave no height.
    // Among several panels the highest top decides, and the bottom is never moved down.
    if (drawnTop > held.top) held.bottom = std::min(held.bottom, drawnTop);
  }
  return held;
}

}  // namespace plat::x11
