/*
 * Decodes embedded pose bitmaps on demand and caches the pictures by pose number.
 */
#include "sprites/poses.h"

#include "assets/assets.h"
#include "platform/bmp.h"

namespace sprites {

plat::PicturePtr frm_RGN_Picture::pPicture(plat::Platform& p, int pose) {
  if (pose < 0 || pose >= kPoseCount) return nullptr;
  plat::PicturePtr& slot = pictures_[std::size_t(pose)];
  if (!slot) {
    const auto bytes = assets::PoseBmp(pose);
    // If decoding fails, the slot stays null and the next call tries again.
    if (auto bitmap = plat::DecodeBmp(bytes.data(), bytes.size())) slot = p.LoadPicture(*bitmap);
  }
  return slot;
}

}  // namespace sprites
