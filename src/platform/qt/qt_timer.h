// A timer of a Qt form: a QTimer child of the form's window, precise to the
// millisecond, enabled and disabled by the game; it tells its form when it
// starts or stops and stops for good with the form.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

class QTimer;
class QWidget;

namespace plat::qt {

class QtTimer final : public Timer {
 public:
  // A timer on the window (null: the form is gone, and the timer does
  // nothing); changed runs when it starts or stops.
  QtTimer(QWidget* window, const std::string& name, int intervalMs, std::function<void()> changed);
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;
  int Interval() const override;
  // For good: the form is going.
  void Stop();

 private:
  QTimer* t_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace plat::qt
