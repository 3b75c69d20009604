// A picture of the Qt platform, and how every form and image paints one:
// unsmoothed at the corner, each picture pixel a block of scale × scale of
// Qt's pixels.
#pragma once

#include <QPixmap>

#include "platform/platform.h"

class QPainter;

namespace plat::qt {

struct QtPicture final : Picture {
  explicit QtPicture(QPixmap p) : pixmap(std::move(p)) {}
  int WidthPx() const override { return pixmap.width(); }
  int HeightPx() const override { return pixmap.height(); }
  QPixmap pixmap;
};

void DrawPicture(QPainter& p, const PicturePtr& picture, int scale);

}  // namespace plat::qt
