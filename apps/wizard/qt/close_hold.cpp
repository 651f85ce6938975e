// A window close held back while work runs.
#include "apps/wizard/qt/close_hold.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace vemra::wizard::qt {

// Filters the events of the whole application, so that a top-level window's close is refused while
// busy_ answers true. The last window refused stays in asked_ until release() closes or forgets
// it.
CloseHold::CloseHold(std::function<bool()> busy, std::function<void()> held, QObject* parent)
    : QObject(parent), busy_(std::move(busy)), held_(std::move(held)) {
  QCoreApplication::instance()->installEventFilter(this);
}

CloseHold::~CloseHold() { QCoreApplication::instance()->removeEventFilter(this); }

bool CloseHold::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !busy_()) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  if (!window || !window->isWindow()) return false;
  event->ignore();
  asked_ = window;
  if (held_) held_();
  return true;
}

void CloseHold::release(bool close) {
  if (QWidget* window = asked_) {
    // Cleared before close(), which sends a new event through eventFilter; that sets asked_ again
    // if busy_ still answers true.
    asked_ = nullptr;
    if (close) window->close();
  }
}

}  // namespace vemra::wizard::qt
