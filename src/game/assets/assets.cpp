/*
 * Looks pictures up by position in one table: 0 to 12 are the poses and 13 the icon, so the build
 * must keep that order.
 */
#include "assets/assets.h"

#include <cstddef>

#include "platform/embedded_files.h"

namespace assets::detail {
// Made by the build (cmake/EmbedAssets.cmake).
extern const plat::EmbeddedFile kFiles[];
extern const std::size_t kFileCount;
}  // namespace assets::detail

namespace assets {
namespace {
std::span<const std::uint8_t> FileAt(std::size_t i) {
  // A table that is too short gives an empty span.
  if (i >= detail::kFileCount) return {};
  return {detail::kFiles[i].data, detail::kFiles[i].size};
}
}  // namespace

std::span<const std::uint8_t> PoseBmp(int pose) {
  if (pose < 0 || pose >= kPoseCount) return {};
  return FileAt(std::size_t(pose));
}

std::span<const std::uint8_t> IconBmp() { return FileAt(kPoseCount); }

}  // namespace assets
