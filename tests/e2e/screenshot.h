// The screen as the user sees it. Where the X root holds no pixels (XWayland
// under a Wayland compositor) with_desktop.sh names a command that saves the
// compositor's output as a PPM file (DOSUKOI_SCREENSHOT); elsewhere the
// root's pixels are the screen, a compositing manager's included.
#pragma once

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop.h"

namespace e2e {

// A binary PPM (P6, 8 bits a channel) read into a capture at the origin.
inline Capture ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  if (!in || magic != "P6" || width <= 0 || height <= 0 || max != 255)
    throw std::runtime_error("not a P6 PPM: " + path);
  in.get();  // the one white-space byte before the pixels
  std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
    throw std::runtime_error("truncated PPM: " + path);
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint32_t(bytes[3 * i]) << 16 | std::uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return {{0, 0, width, height}, std::move(pixels)};
}

inline bool WritePpm(const Capture& shot, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const Rect& a = shot.area();
  out << "P6\n" << a.width << ' ' << a.height << "\n255\n";
  for (int y = a.y; y < a.bottom(); ++y) {
    for (int x = a.x; x < a.right(); ++x) {
      const std::uint32_t c = shot.At(x, y);
      const char rgb[3] = {char(c >> 16 & 0xff), char(c >> 8 & 0xff), char(c & 0xff)};
      out.write(rgb, 3);
    }
  }
  return bool(out);
}

inline Capture ScreenShot(const Desktop& desk) {
  const char* command = std::getenv("DOSUKOI_SCREENSHOT");
  if (command == nullptr || *command == '\0') {
    desk.Sync();
    return desk.GrabScreen();
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("dosukoi-shot-" + std::to_string(::getpid()) + ".ppm")).string();
  const ShellResult result = RunShellForErrors(std::string(command) + " '" + path + "'");
  if (result.status != 0) throw std::runtime_error("the screenshot failed: " + result.errors);
  Capture shot = ReadPpm(path);
  std::filesystem::remove(path);
  return shot;
}

}  // namespace e2e
