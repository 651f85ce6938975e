// Holds a window's close back while long work runs on the main thread's
// behalf (a log transfer, a firmware transfer): every window's close asked
// for while busy() answers true is refused and made again once release() is
// called after the work.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vemra::wizard::qt {

class CloseHold final : public QObject {
 public:
  // Watches every window's close for as long as it lives (a child of parent).
  CloseHold(std::function<bool()> busy, QObject* parent);
  ~CloseHold() override;
  // The work has ended: a close asked for meanwhile is made now.
  void release();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> busy_;
  QPointer<QWidget> asked_;
};

}  // namespace vemra::wizard::qt
