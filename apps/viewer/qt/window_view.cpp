// Rulers and drops of the document window.
#include "apps/viewer/qt/window_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/window_geometry.h"

namespace vemra::viewer::qt {
namespace {

// Paints ruler ticks along the preview's top and left edges and filters drags and drops of files.
// Dropped URLs become one list of local paths for both events, and the same name check decides
// each time. The view's drop handler passes an accepted list to the stored open callback, which
// may be empty.
QStringList localPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

WindowView::WindowView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

// The other setters only store their value, so a new platen, rate or centre shows at the next
// repaint, which this one schedules.
void WindowView::setImageRect(const QRectF& rect) {
  rect_ = rect;
  update();
}

bool WindowView::acceptsDrop(const QStringList& paths) {
  for (const QString& p : paths) {
    if (!isPrintFileName(p.toStdString())) return false;
  }
  return true;
}

void WindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without a pen the rectangles keep their width of 1; an outline would thicken them.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(128, 128, 128));
  // Ticks point up from the preview's top edge and left from its left edge.
  for (const RulerTick& t : rulerTicks(platen_.width(), centre_.x(), rate_, rect_.left(), rect_.right())) {
    const double len = t.isLong ? 10 : 5;
    // A long tick over a top edge at 126 fills 116 to 126.
    painter.drawRect(QRectF(t.position, rect_.top() - len, 1, len));
  }
  for (const RulerTick& t : rulerTicks(platen_.height(), centre_.y(), rate_, rect_.top(), rect_.bottom())) {
    const double len = t.isLong ? 10 : 5;
    painter.drawRect(QRectF(rect_.left() - len, t.position, len, 1));
  }
}

void takeDrag(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && WindowView::acceptsDrop(localPaths(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void takeDrop(QDropEvent* event, const std::function<void(const QStringList&)>& open) {
  const QStringList paths = localPaths(event->mimeData());
  // One refused name turns the whole drop away before anything is opened.
  if (!WindowView::acceptsDrop(paths)) return event->ignore();
  event->acceptProposedAction();
  if (open) open(paths);
}

void WindowView::dragEnterEvent(QDragEnterEvent* event) { takeDrag(event); }

void WindowView::dropEvent(QDropEvent* event) { takeDrop(event, open_); }

}  // namespace vemra::viewer::qt
