// The zoomable preview and its scroll view.
#include "apps/viewer/qt/image_view.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace vemra::viewer::qt {

// Draws a picture stretched to the widget's own size, inside a scroll area that reports movement
// through one callback. Both setters end in setMagnification, which works out the new size,
// resizes the widget and moves the bars. The smoothly scaled copy is costly, so it is dropped when
// stale and made again only by the next paint.
ImageView::ImageView(ScrollView* scroll) : QWidget(nullptr), scroll_(scroll) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageView::setImage(const QImage& image) {
  image_ = image;
  // Needed even when the size stays the same: paintEvent compares sizes only and would go on
  // drawing the old picture.
  scaled_ = QPixmap();
  setMagnification(magnification_);
}

void ImageView::setImageSize(const QSizeF& size) {
  imageSize_ = size;
  setMagnification(magnification_);
}

QRectF ImageView::visibleArea() const {
  const QWidget* viewport = scroll_->viewport();
  return QRectF(scroll_->horizontalScrollBar()->value(), scroll_->verticalScrollBar()->value(),
                std::min(viewport->width(), width()), std::min(viewport->height(), height()));
}

void ImageView::setMagnification(double m) {
  // Zero and negative zooms count as 1. The value is kept even without an image, for setImage to
  // apply later.
  magnification_ = m > 0 ? m : 1.0;
  if (image_.isNull()) return;
  // Measured before the resize, which changes both the widget's size and the range of the bars.
  const QRectF visible = visibleArea();
  const QPointF centre = visible.center();
  const double w = std::max(1.0, imageSize_.width() * magnification_);
  const double h = std::max(1.0, imageSize_.height() * magnification_);
  const double oldW = std::max(1, width()), oldH = std::max(1, height());
  // A view 400 wide showing 100 from 150 has its centre at 200; at 800 wide the centre goes to 400
  // and the bar to 350.
  const QPointF newCentre(w / oldW * centre.x(), h / oldH * centre.y());
  const QSize size(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
  if (size != this->size()) scaled_ = QPixmap();
  resize(size);
  scroll_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(newCentre.x() - visible.width() / 2)));
  scroll_->verticalScrollBar()->setValue(static_cast<int>(std::lround(newCentre.y() - visible.height() / 2)));
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  // A dropped pixmap is 0 by 0, so it differs here too.
  if (scaled_.size() != size())
    scaled_ = QPixmap::fromImage(image_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  painter.drawPixmap(0, 0, scaled_);
  painter.setPen(QColor(211, 211, 211));
  painter.drawRect(QRect(0, height() / 2, width(), 0));
  painter.drawRect(QRect(width() / 2, 0, 0, height()));
}

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  const auto told = [this] {
    if (didScroll_) didScroll_();
  };
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, told);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, told);
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (didScroll_) didScroll_();
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  if (didScroll_) didScroll_();
  QScrollArea::wheelEvent(event);
}

}  // namespace vemra::viewer::qt
