// The desktop services of the wizard logic over Qt: window-modal critical
// alerts, repeating timers, the main thread's event queue and long work on
// Qt's thread pool.
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/wizard/services.h"

namespace vemra::wizard::qt {

// A critical message box as a sheet of the window: the call returns at once.
class AlertSheet final : public AlertPresenter {
 public:
  explicit AlertSheet(QWidget* window) : window_(window) {}
  void showCritical(const std::string& message, const std::string& detail) override;

 private:
  QPointer<QWidget> window_;
};

class QtTimers final : public TimerService {
 public:
  std::unique_ptr<RepeatingTimer> repeat(std::chrono::milliseconds interval, std::function<void()> tick) override;
};

// Work posted runs on the event loop in the order posted, and is dropped when
// the context object is gone by then.
class EventQueue final : public MainQueue {
 public:
  explicit EventQueue(QObject* context) : context_(context) {}
  void post(std::function<void()> work) override;

 private:
  QPointer<QObject> context_;
};

// The work through QtConcurrent::run on the global thread pool, watched by a
// QFutureWatcher whose progress and finished signals reach the main thread
// through its event loop: nothing polls, and the main thread handles nothing
// inside the call that started the work.
class ConcurrentWork final : public BackgroundWork {
 public:
  std::unique_ptr<RunningWork> start(Work work, std::function<void(int)> progress,
                                     std::function<void(int)> ended) override;
};

}  // namespace vemra::wizard::qt
