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
// A row of count square patches from left to right inside box, each filled
// with its colour and numbered below from first, with one patch framed.
void drawNumberedPatches(QPainter& p, const QRectF& box, const std::vector<QColor>& colours, int first,
                         const QColor& text, int framed = -1);
// A vernier scale: count pairs of short lines, the upper line of pair i
// shifted by (i - centre) * step against the lower one, numbered from first.
void drawVernier(QPainter& p, const QRectF& box, int count, int first, double step, const QColor& upper,
                 const QColor& lower, const QColor& text, bool vertical = false);

}  // namespace vemra::resources
