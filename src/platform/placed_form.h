// A form's place and size as the game sees them: the twips last set, read
// back as they were set (zero once unloaded, when every change is ignored),
// and put on the screen by the platform's Place() after each change. The
// platforms' forms stand on it.
#pragma once

#include "platform/platform.h"

namespace plat {

class PlacedForm : public Form {
 public:
  void Move(double left, double top) final {
    if (!Loaded()) return;
    left_ = left;
    top_ = top;
    Place();
  }
  void SetWidth(double twips) final {
    if (!Loaded()) return;
    width_ = twips;
    Place();
  }
  void SetHeight(double twips) final {
    if (!Loaded()) return;
    height_ = twips;
    Place();
  }
  double Left() const final { return Loaded() ? left_ : 0; }
  double Top() const final { return Loaded() ? top_ : 0; }
  double Width() const final { return Loaded() ? width_ : 0; }
  double Height() const final { return Loaded() ? height_ : 0; }

 protected:
  // The design size, in twips.
  PlacedForm(double width, double height) : width_(width), height_(height) {}
  // Puts the loaded window where the twips say.
  virtual void Place() = 0;

  double left_ = 0, top_ = 0, width_, height_;
};

}  // namespace plat
