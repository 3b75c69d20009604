/*
 * Wraps a QTimer that the window owns; this object only borrows it, and its methods do nothing or
 * report zero when built without a window or after Stop.
 */
#include "platform/qt/qt_timer.h"

#include <QTimer>
#include <QWidget>

namespace plat::qt {

QtTimer::QtTimer(QWidget* window, const std::string& name, int intervalMs, std::function<void()> changed)
    : changed_(std::move(changed)) {
  if (window == nullptr) return;
  t_ = new QTimer(window);
  t_->setObjectName(QString::fromStdString(name));
  t_->setTimerType(Qt::PreciseTimer);
  t_->setInterval(intervalMs);
  QObject::connect(t_, &QTimer::timeout, t_, [this] {
    if (Tick) Tick();
  });
}

void QtTimer::SetEnabled(bool enabled) {
  if (t_ == nullptr) return;
  const bool was = t_->isActive();
  if (!enabled) {
    t_->stop();
  } else if (!was) {  // enabling an enabled timer does not restart it
    t_->start();
  }
  // Only a real change is reported; Stop reports nothing.
  if (was != t_->isActive() && changed_) changed_();
}

bool QtTimer::Enabled() const { return t_ != nullptr && t_->isActive(); }

int QtTimer::Interval() const { return t_ != nullptr ? t_->interval() : 0; }

void QtTimer::Stop() {
  if (t_ == nullptr) return;
  t_->stop();
  // The QTimer lives on until its window goes, and the lambda holds this, so the link is cut here.
  QObject::disconnect(t_, &QTimer::timeout, nullptr, nullptr);
  t_ = nullptr;
}

}  // namespace plat::qt
