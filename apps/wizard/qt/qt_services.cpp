// Alerts, timers, the event queue and work on the thread pool.
#include "apps/wizard/qt/qt_services.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QMetaObject>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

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

namespace {

// One work and its watcher, which lives on the main thread.
class WatchedWork final : public RunningWork {
 public:
  WatchedWork(BackgroundWork::Work work, std::function<void(int)> progress, std::function<void(int)> ended)
      : watcher_(new QFutureWatcher<int>) {
    // Connected before the future is set, so that no signal is missed.
    if (progress) QObject::connect(watcher_, &QFutureWatcherBase::progressValueChanged, watcher_, std::move(progress));
    if (ended) {
      QObject::connect(watcher_, &QFutureWatcherBase::finished, watcher_,
                       [watcher = watcher_, ended = std::move(ended)] { ended(watcher->result()); });
    }
    watcher_->setFuture(QtConcurrent::run([work = std::move(work)](QPromise<int>& promise) {
      int result = -1;
      try {
        result = work([&promise](int count) { promise.setProgressValue(count); });
      } catch (...) {
        // Reported as any unexpected failure is: the end still comes.
      }
      promise.addResult(result);
    }));
  }
  ~WatchedWork() override {
    watcher_->disconnect();
    watcher_->waitForFinished();
    // Possibly inside the watcher's own finished signal: deleted once it has returned.
    watcher_->deleteLater();
  }

 private:
  QFutureWatcher<int>* watcher_;
};

}  // namespace

std::unique_ptr<RunningWork> ConcurrentWork::start(Work work, std::function<void(int)> progress,
                                                   std::function<void(int)> ended) {
  return std::make_unique<WatchedWork>(std::move(work), std::move(progress), std::move(ended));
}

}  // namespace vemra::wizard::qt
