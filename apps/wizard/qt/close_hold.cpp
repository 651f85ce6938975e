// A window close held back while work runs.
#include "apps/wizard/qt/close_hold.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace vemra::wizard::qt {

CloseHold::CloseHold(std::function<bool()> busy, QObject* parent) : QObject(parent), busy_(std::move(busy)) {
  QCoreApplication::instance()->installEventFilter(this);
}

CloseHold::~CloseHold() { QCoreApplication::instance()->removeEventFilter(this); }

bool CloseHold::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !busy_()) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  if (!window || !window->isWindow()) return false;
  event->ignore();
  asked_ = window;
  return true;
}

void CloseHold::release() {
  if (QWidget* window = asked_) {
    asked_ = nullptr;
    window->close();
  }
}

}  // namespace vemra::wizard::qt
