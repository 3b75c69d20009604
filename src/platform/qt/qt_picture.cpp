#include "platform/qt/qt_picture.h"

#include <QPainter>

namespace plat::qt {

void DrawPicture(QPainter& p, const PicturePtr& picture, int scale) {
  if (!picture) return;
  // One picture pixel per game pixel: scale × scale of Qt's pixels, and at
  // a device pixel ratio above 1 more, as blocks, like the window's mask.
  const QPixmap& pixmap = static_cast<const QtPicture&>(*picture).pixmap;
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (scale == 1) {
    p.drawPixmap(0, 0, pixmap);
  } else {
    p.drawPixmap(QRect(0, 0, pixmap.width() * scale, pixmap.height() * scale), pixmap);
  }
}

}  // namespace plat::qt
