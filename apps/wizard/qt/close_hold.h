// Holds a window's close back while long work runs on the page's behalf (a
// log transfer, a firmware transfer): every window's close asked for while
// busy() answers true is refused and told to the page (held), which says
// what follows; once the work has ended, release() makes the close then or
// lets it go.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vemra::wizard::qt {

class CloseHold final : public QObject {
 public:
  // Watches every window's close for as long as it lives (a child of parent).
  CloseHold(std::function<bool()> busy, std::function<void()> held, QObject* parent);
  ~CloseHold() override;
  // The work has ended: with close, a close asked for meanwhile is made now;
  // without, it is forgotten (the window stays to show what went wrong).
  void release(bool close);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> busy_;
  std::function<void()> held_;
  QPointer<QWidget> asked_;
};

}  // namespace vemra::wizard::qt
