// Drawing helpers of the resource generator.
#include "drawing.h"

#include <QFont>
#include <algorithm>

namespace vemra::resources {

QImage transparentImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so they must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  return image;
}

void drawLabel(QPainter& p, const QRectF& box, const QString& text, double pixelSize, const QColor& colour,
               bool bold) {
  QFont font("DejaVu Sans");
  // A size in pixels, cut to a whole number, keeps text in proportion to the drawing whatever
  // resolution the image claims.
  font.setPixelSize(static_cast<int>(pixelSize));
  font.setBold(bold);
  // Font and pen are put back afterwards, so callers can place labels in the middle of their own
  // drawing.
  p.save();
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
  p.restore();
}

namespace {

// A number of a scale as the pages' pop-ups title it: on a scale that has
// negative numbers the positive ones show their sign ("+3"), patch numbers
// (1 to 9) stand as they are.
QString scaleText(const std::vector<int>& numbers, std::size_t i) {
  const bool signedScale = std::any_of(numbers.begin(), numbers.end(), [](int n) { return n < 0; });
  return (signedScale && numbers[i] > 0 ? "+" : "") + QString::number(numbers[i]);
}

}  // namespace

void drawNumberedPatches(QPainter& p, const QRectF& box, const std::vector<QColor>& colours,
                         const std::vector<int>& numbers, const QColor& text, int framed) {
  // The shorter list decides, and surplus colours or numbers are ignored. If either is empty the
  // loop below does not run.
  const int count = static_cast<int>(std::min(colours.size(), numbers.size()));
  const double pitch = box.width() / count;
  // Squares limited by width or height, whichever is tighter. Nine patches in a 360 x 120 box have
  // a pitch of 40 and a side of min(32, 84) = 32, which leaves 4 on either side.
  const double side = std::min(pitch * 0.8, box.height() * 0.7);
  for (int i = 0; i < count; ++i) {
    const QRectF patch(box.left() + i * pitch + (pitch - side) / 2, box.top(), side, side);
    p.fillRect(patch, colours[static_cast<std::size_t>(i)]);
    // The default of -1 matches no patch. The frame lies 8 % of the side outside the patch, so it
    // does not cover the colour.
    if (i == framed) {
      p.save();
      p.setPen(QPen(text, side * 0.06));
      p.setBrush(Qt::NoBrush);
      p.drawRect(patch.adjusted(-side * 0.08, -side * 0.08, side * 0.08, side * 0.08));
      p.restore();
    }
    const QRectF number(patch.left() - pitch * 0.1, patch.bottom() + side * 0.1, side + pitch * 0.2,
                        box.bottom() - patch.bottom() - side * 0.1);
    drawLabel(p, number, scaleText(numbers, static_cast<std::size_t>(i)), std::min(side * 0.45, number.height() * 0.8),
              text);
  }
}

void drawVernier(QPainter& p, const QRectF& box, const std::vector<int>& numbers, double step, const QColor& upper,
                 const QColor& lower, const QColor& text, bool vertical) {
  const int count = static_cast<int>(numbers.size());
  // Leaves before the division by count and before the save that needs a matching restore.
  if (count == 0) return;
  p.save();
  if (vertical) {
    // Draw the same scale turned a quarter: its length runs down the box.
    p.translate(box.left(), box.bottom());
    // A quarter turn anticlockwise about the lower left corner: x now runs up the box and y to the
    // right, so the first number is at the bottom.
    p.rotate(-90);
  } else {
    p.translate(box.left(), box.top());
  }
  const double length = vertical ? box.height() : box.width();
  const double depth = vertical ? box.width() : box.height();
  const double pitch = length / count;
  const double lineWidth = std::max(2.0, pitch * 0.08);
  // With 13 numbers this is pair 6, the middle one, whose two lines meet exactly.
  const int centre = count / 2;
  for (int i = 0; i < count; ++i) {
    const double x = (i + 0.5) * pitch;
    // With 13 pairs and a step of 6, the upper lines move from -36 at the first pair to +36 at the
    // last. A step of 0 leaves each pair in line.
    p.fillRect(QRectF(x - lineWidth / 2 + (i - centre) * step, 0, lineWidth, depth * 0.35), upper);
    p.fillRect(QRectF(x - lineWidth / 2, depth * 0.38, lineWidth, depth * 0.35), lower);
    drawLabel(p, QRectF(x - pitch / 2, depth * 0.75, pitch, depth * 0.25), scaleText(numbers, static_cast<std::size_t>(i)),
              std::min(pitch * 0.45, depth * 0.2), text);
  }
  p.restore();
}

}  // namespace vemra::resources
