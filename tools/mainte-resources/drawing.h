// Drawing helpers of the maintenance program's resource generator: numbered
// scales, patch rows and labels, shared by the test patterns (drawn at
// 600 dpi) and the pictures the pages show.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

namespace vemra::resources {

// A transparent image whose transparent pixels are the bare garment.
QImage transparentImage(int width, int height);
// Text centred in a rectangle, in a sans-serif face of the given pixel size.
void drawLabel(QPainter& p, const QRectF& box, const QString& text, double pixelSize, const QColor& colour,
               bool bold = false);
// A row of square patches from left to right inside box, patch i filled with
// colours[i] and numbered numbers[i] below it, with one patch framed.
void drawNumberedPatches(QPainter& p, const QRectF& box, const std::vector<QColor>& colours,
                         const std::vector<int>& numbers, const QColor& text, int framed = -1);
// A vernier scale: one pair of short lines per number, the upper line of pair
// i shifted by (i - centre) * step against the lower one and numbered
// numbers[i]; left to right, or bottom to top when vertical.
void drawVernier(QPainter& p, const QRectF& box, const std::vector<int>& numbers, double step, const QColor& upper,
                 const QColor& lower, const QColor& text, bool vertical = false);

}  // namespace vemra::resources
