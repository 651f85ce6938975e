// Alerts, timers and the event queue.
#include "apps/wizard/qt/qt_services.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

namespace vemra::wizard::qt {

void AlertSheet::showCritical(const std::string& message, const std::string& detail) {
  auto* box = new QMessageBox(QMessageBox::Critical, window_ ? window_->windowTitle() : QString(),
                              QString::fromStdString(message), QMessageBox::Ok, window_);
  box->setObjectName("alert");
  box->setInformativeText(QString::fromStdString(detail));
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

namespace {

class QtRepeatingTimer final : public RepeatingTimer {
 public:
  QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start();
  }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<RepeatingTimer> QtTimers::repeat(std::chrono::milliseconds interval, std::function<void()> tick) {
  return std::make_unique<QtRepeatingTimer>(interval, std::move(tick));
}

void EventQueue::post(std::function<void()> work) {
  if (!context_) return;
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

void EventQueue::processPending() { QCoreApplication::processEvents(); }

}  // namespace vemra::wizard::qt
