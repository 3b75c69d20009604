// A form's place and size as the game sees them: the twips last set, read
// back as they were set (zero once unloaded, when every change is ignored),
// and put on the screen by the platform's Place() after each change, told
// whether the form moved or changed its size. Every platform's forms stand
// on it.
#pragma once

#include <algorithm>

#include "platform/numbers.h"
#include "platform/platform.h"

namespace plat {

class PlacedForm : public Form {
 public:
  enum class Change { Moved, Sized };

  void Move(double left, double top) final {
    if (!Loaded()) return;
    left_ = left;
    top_ = top;
    Place(Change::Moved);
  }
  void SetWidth(double twips) final {
    if (!Loaded()) return;
    width_ = twips;
    Place(Change::Sized);
  }
  void SetHeight(double twips) final {
    if (!Loaded()) return;
    height_ = twips;
    Place(Change::Sized);
  }
  double Left() const final { return Loaded() ? left_ : 0; }
  double Top() const final { return Loaded() ? top_ : 0; }
  double Width() const final { return Loaded() ? width_ : 0; }
  double Height() const final { return Loaded() ? height_ : 0; }

 protected:
  // The design size, in twips.
  PlacedForm(double width, double height) : width_(width), height_(height) {}
  // Puts the loaded window where the twips say.
  virtual void Place(Change what) = 0;
  // The client area in game pixels: each edge the nearest pixel, and at
  // least a pixel each way, as no window system makes a window smaller.
  RECT ClientPx() const {
    const int left = TwipsToPixels(left_, kTwipsPerLogicalPixel), top = TwipsToPixels(top_, kTwipsPerLogicalPixel);
    return {left, top, left + std::max(TwipsToPixels(width_, kTwipsPerLogicalPixel), 1),
            top + std::max(TwipsToPixels(height_, kTwipsPerLogicalPixel), 1)};
  }

  double left_ = 0, top_ = 0, width_, height_;
};

}  // namespace plat
