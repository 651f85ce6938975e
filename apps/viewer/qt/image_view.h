// The zoomable preview: ImageView shows the preview scaled to its size at
// magnification 1 times the zoom, with a light cross through the platen
// centre, inside ScrollView, which tells the window when it scrolls. Zooming
// keeps the point in the middle of the visible area in the middle.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QSizeF>
#include <QWidget>
#include <functional>

namespace vemra::viewer::qt {

class ScrollView;

class ImageView : public QWidget {
 public:
  explicit ImageView(ScrollView* scroll);
  // Keeps the image and re-applies the current magnification.
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  // The size of the preview at magnification 1.
  void setImageSize(const QSizeF& size);
  QSizeF imageSize() const { return imageSize_; }
  void setMagnification(double m);
  double magnification() const { return magnification_; }
  // The part of the view that shows, in the view's coordinates.
  QRectF visibleArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ScrollView* scroll_;
  QImage image_;
  QPixmap scaled_;  // the image at the current size, made when first drawn
  QSizeF imageSize_;
  double magnification_ = 1.0;
};

class ScrollView : public QScrollArea {
 public:
  explicit ScrollView(QWidget* parent);
  // Called when the view scrolls (wheel, bars or zoom).
  void setDidScroll(std::function<void()> didScroll) { didScroll_ = std::move(didScroll); }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> didScroll_;
};

}  // namespace vemra::viewer::qt
