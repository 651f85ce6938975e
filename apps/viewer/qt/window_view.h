// The document window's content view: draws the platen rulers around the
// preview (one tick per inch from the platen centre, long ones at the centre
// and the even platen edges) and takes dropped print files.
#pragma once

#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>

class QDragEnterEvent;
class QDropEvent;

namespace vemra::viewer::qt {

// Dropped print files, for every window that takes them: a drag is taken
// when every file is a print file; a drop opens them all.
void takeDrag(QDragEnterEvent* event);
void takeDrop(QDropEvent* event, const std::function<void(const QStringList&)>& open);

class WindowView : public QWidget {
 public:
  explicit WindowView(QWidget* parent);
  void setPlatenSize(QSize inches) { platen_ = inches; }
  QSize platenSize() const { return platen_; }
  // The preview's frame in this view; redraws.
  void setImageRect(const QRectF& rect);
  QRectF imageRect() const { return rect_; }
  void setImageRate(double rate) { rate_ = rate; }
  double imageRate() const { return rate_; }
  void setImageCenter(QPointF centre) { centre_ = centre; }
  QPointF imageCenter() const { return centre_; }
  // Opens dropped files (the application's open).
  void setOpenFiles(std::function<void(const QStringList&)> open) { open_ = std::move(open); }
  // Whether a drop of these file names is taken: every one a print file.
  static bool acceptsDrop(const QStringList& paths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QSize platen_;
  QRectF rect_;
  double rate_ = 0;
  QPointF centre_;
  std::function<void(const QStringList&)> open_;
};

}  // namespace vemra::viewer::qt
