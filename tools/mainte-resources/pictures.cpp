// Pictures of the maintenance pages: the platen with what is printed on it,
// close-ups of the printed scales and patches, good and bad examples, and the
// program's icon. Drawn, not photographed: shapes and the patterns' colours.
#include "pictures.h"

#include <QBuffer>
#include <QPainterPath>
#include <functional>
#include <map>

#include "apps/maintenance/value_scales.h"
#include "drawing.h"
#include "platform/staged_file.h"

namespace vemra::resources {
namespace {

using mainte::kColorScale;
using mainte::kFiringScale;
using mainte::kPositionXScale;
using mainte::kPositionYScale;

// The canvas that the fixed coordinates below are laid out on, except those of the icon, which has
// its own 256 x 256 image.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

const QColor kCyan(0, 174, 239), kMagenta(236, 0, 140), kYellow(255, 221, 0), kBlack(35, 31, 32);
const QColor kPlaten(120, 124, 130), kPlatenEdge(70, 72, 76), kPaper(252, 252, 250), kShirt(40, 55, 95);
const QColor kWhiteInk(245, 245, 245), kSpecial(255, 128, 40), kMark(220, 30, 30), kGood(30, 150, 60);

// Fills the whole canvas and so must come first: anything drawn earlier would be covered.
void background(QPainter& p) { p.fillRect(QRectF(0, 0, kWidth, kHeight), QColor(236, 238, 241)); }

// The platen seen from above, with its front edge at the bottom.
QRectF platen(QPainter& p) {
  const QRectF r(70, 30, 260, 240);
  p.setPen(QPen(kPlatenEdge, 3));
  p.setBrush(kPlaten);
  p.drawRoundedRect(r, 12, 12);
  // The usable area inside the rim, 220 x 200 at (90, 50). Its centre is also the canvas centre,
  // (200, 150).
  return r.adjusted(20, 20, -20, -20);
}

QRectF sheet(QPainter& p, const QRectF& on) {
  // Slightly smaller than the platen area, so a margin shows. The rectangle drawn is also the one
  // returned for the print.
  const QRectF r = on.adjusted(10, 6, -10, -6);
  p.setPen(QPen(QColor(200, 200, 200), 1));
  p.setBrush(kPaper);
  p.drawRect(r);
  return r;
}

QRectF shirt(QPainter& p, const QRectF& on, const QColor& colour) {
  QPainterPath body;
  // Wider than the platen: with the area starting at 90, the left sleeve reaches x = 65 while the
  // platen begins at 70, so the shirt hangs over both sides.
  const double l = on.left() - 25, r = on.right() + 25, t = on.top() - 10, b = on.bottom() + 5;
  const double w = r - l;
  body.moveTo(l + w * 0.3, t);
  // The neckline. Its control points lie 18 below the shoulders, so the curve dips 13.5 at its
  // lowest.
  body.cubicTo(l + w * 0.4, t + 18, l + w * 0.6, t + 18, l + w * 0.7, t);
  body.lineTo(r, t + 28);
  body.lineTo(r - 22, t + 60);
  body.lineTo(r - 32, t + 52);
  body.lineTo(r - 32, b);
  body.lineTo(l + 32, b);
  body.lineTo(l + 32, t + 52);
  body.lineTo(l + 22, t + 60);
  body.lineTo(l, t + 28);
  body.closeSubpath();
  p.setPen(QPen(colour.darker(140), 2));
  p.setBrush(colour);
  p.drawPath(body);
  // The chest area, kept inside the body's side seams, which run 32 in from the sleeve tips, and
  // below the neckline.
  return QRectF(l + 45, t + 45, w - 90, b - t - 60);
}

// The size is half the length of each arm.
void cross(QPainter& p, const QPointF& at, double size, const QColor& colour) {
  p.setPen(QPen(colour, 3));
  p.drawLine(at - QPointF(size, 0), at + QPointF(size, 0));
  p.drawLine(at - QPointF(0, size), at + QPointF(0, size));
}

// A magnifying ring around a spot, with its handle.
void magnifier(QPainter& p, const QPointF& at, double radius) {
  p.setPen(QPen(kBlack, 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(at, radius, radius);
  // The handle starts at 0.7 of the radius in both directions, which is almost on the ring, and
  // runs up to the right since y grows downwards.
  p.drawLine(at + QPointF(radius * 0.7, -radius * 0.7), at + QPointF(radius * 1.5, -radius * 1.5));
}

void tick(QPainter& p, const QPointF& at, const QColor& colour) {
  p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF{at + QPointF(-14, 0), at + QPointF(-4, 12), at + QPointF(16, -14)});
}

// Two diagonals that form an X, the mark of a bad example as tick is of a good one.
void stroke(QPainter& p, const QPointF& at, const QColor& colour) {
  p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at + QPointF(-12, -12), at + QPointF(12, 12));
  p.drawLine(at + QPointF(-12, 12), at + QPointF(12, -12));
}

// The firing pattern printed on the platen: rows of patches of each ink.
void firingPrint(QPainter& p, const std::vector<QColor>& inks, bool garment) {
  background(p);
  const QRectF area = platen(p);
  const QRectF print = garment ? shirt(p, area, kShirt) : sheet(p, area);
  // One row more than there are inks, which leaves room at the bottom. On paper four inks get 188
  // / 5 = 37.6 each, and the last row ends about 28 above the sheet's edge.
  const double rowHeight = print.height() / (inks.size() + 1);
  for (std::size_t r = 0; r < inks.size(); ++r) {
    // Nine colours for the numbers of the firing scale. A longer scale would be cut to nine
    // patches, because the shorter list decides.
    drawNumberedPatches(p, QRectF(print.left() + 8, print.top() + 10 + r * rowHeight, print.width() - 16, rowHeight),
                        std::vector<QColor>(9, inks[r]), kFiringScale.patchNumbers(), garment ? kWhiteInk : kBlack);
  }
}

// A close-up of nine numbered patches, the best one framed.
void firingCloseUp(QPainter& p, const QColor& ink, const QColor& ground) {
  p.fillRect(QRectF(0, 0, kWidth, kHeight), ground);
  std::vector<QColor> patches;
  for (int i = 0; i < 9; ++i) {
    QColor c = ink;
    // Opacity falls off on both sides of the middle: 255 at i = 4, 187 at i = 2 and 120 at i = 0.
    // The division is in whole numbers.
    c.setAlpha(120 + 135 * (4 - std::abs(i - 4)) / 4);  // the middle patch is the even one
    patches.push_back(c);
  }
  // Numbers are light on the dark shirt and black on paper. Index 4 frames the fifth patch, the
  // one with full opacity.
  drawNumberedPatches(p, QRectF(20, 120, 360, 120), patches, kFiringScale.patchNumbers(),
                      ground.lightness() < 128 ? kWhiteInk : kBlack, 4);
  // With nine patches the framed one spans x 184 to 216 and y 120 to 152, so this ring encloses
  // it. It is drawn last to lie on top.
  magnifier(p, QPointF(200, 138), 34);
}

// The position pattern on a T-shirt or paper, its cross off the centre by (dx, dy).
void positionPrint(QPainter& p, bool paper, double dx, double dy) {
  background(p);
  const QRectF area = platen(p);
  const QRectF print = paper ? sheet(p, area) : shirt(p, area, kShirt);
  const QColor ink = paper ? kBlack : kWhiteInk;
  const QPointF centre = area.center();
  // The dashed lines mark the platen's centre and do not move with the offset, so their distance
  // from the cross shows the error.
  p.setPen(QPen(kMark, 1, Qt::DashLine));
  p.drawLine(QPointF(centre.x(), area.top()), QPointF(centre.x(), area.bottom()));
  p.drawLine(QPointF(area.left(), centre.y()), QPointF(area.right(), centre.y()));
  cross(p, centre + QPointF(dx, dy), 40, ink);
  // The scale stays in place whatever dx and dy are: only the cross is shifted.
  drawVernier(p, QRectF(print.left() + 10, print.bottom() - 40, print.width() - 20, 36), kPositionXScale.values(), 0,
              ink, ink, ink);
}

void positionCloseUp(QPainter& p, bool paper) {
  const QColor ground = paper ? kPaper : kShirt, ink = paper ? kBlack : kWhiteInk;
  p.fillRect(QRectF(0, 0, kWidth, kHeight), ground);
  // The horizontal scale above, the vertical one (turned to lie flat) below.
  drawVernier(p, QRectF(20, 40, 360, 110), kPositionXScale.values(), 0, ink, ink, ink);
  // Drawn without the vertical flag, so its first number, at the bottom on the printed page, is on
  // the left here.
  drawVernier(p, QRectF(20, 170, 360, 110), kPositionYScale.values(), 0, ink, ink, ink);
  // The mark that meets the platen's centre line is the one to read.
  p.setPen(QPen(kMark, 3));
  // Mark i sits at 20 + (i + 0.5) * 360 / 13, so i = 9 gives about 283. This holds for scales of
  // 13 numbers: another length would need a new divisor, or the red line would miss the mark.
  const double x = 20 + 9.5 * 360.0 / 13;  // the tenth marks: -3 across, +3 up
  // Starts above the pair and crosses both of its lines, which end at about y = 120. The line for
  // the second scale is the same, 130 lower.
  p.drawLine(QPointF(x, 30), QPointF(x, 128));
  p.drawLine(QPointF(x, 160), QPointF(x, 258));
}

void icon(QPainter& p) {
  // writePictures gives the icon a painter of its own without this hint, so it is set here.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(52, 73, 94));
  p.drawRoundedRect(QRectF(16, 64, 224, 120), 18, 18);  // printer body
  p.setBrush(QColor(236, 240, 241));
  p.drawRect(QRectF(60, 36, 136, 40));   // paper in
  p.drawRect(QRectF(60, 160, 136, 60));  // paper out
  const QColor inks[] = {kCyan, kMagenta, kYellow, kBlack};
  for (int i = 0; i < 4; ++i) {
    p.setBrush(inks[i]);
    p.drawRect(QRectF(76 + 28 * i, 176, 20, 28));
  }
  // A wrench across the front: maintenance.
  p.save();
  // The wrench is drawn around its own origin and then turned, so that its handle, along positive
  // x, points up to the right.
  p.translate(186, 196);
  p.rotate(-45);
  p.setBrush(QColor(241, 196, 15));
  p.drawRoundedRect(QRectF(-10, -8, 70, 16), 6, 6);
  QPainterPath head;
  head.addEllipse(QPointF(-14, 0), 24, 24);
  QPainterPath mouth;
  // Cut out of the round head from beyond its left edge to its centre, which leaves the open jaw.
  mouth.addRect(QRectF(-44, -8, 30, 16));
  p.drawPath(head.subtracted(mouth));
  p.restore();
}

// The keys are the file names that writePictures uses. A picture added here is written and listed
// without further changes.
const std::map<std::string, std::function<void(QPainter&)>>& pictures() {
  static const std::map<std::string, std::function<void(QPainter&)>> all = {
      {"Impact3.png",
       [](QPainter& p) {
         background(p);
         const QRectF print = sheet(p, platen(p));
         std::vector<QColor> greys;
         // The same colour formula as the ColorAdjust test pattern, so the picture shows the
         // patches as they are drawn for printing. A change to one belongs in the other.
         for (int v : kColorScale.values()) greys.emplace_back(128 + 12 * v, 128, 128 - 12 * v);
         drawNumberedPatches(p, print.adjusted(8, 40, -8, -90), greys, kColorScale.values(), kBlack);
       }},
      {"Impact4.png",
       [](QPainter& p) {
         p.fillRect(QRectF(0, 0, kWidth, kHeight), kPaper);
         std::vector<QColor> greys;
         for (int v : kColorScale.values()) greys.emplace_back(128 + 12 * v, 128, 128 - 12 * v);
         drawNumberedPatches(p, QRectF(20, 120, 360, 120), greys, kColorScale.values(), kBlack, 4);
         magnifier(p, QPointF(200, 138), 34);
       }},
      {"FireC1.png", [](QPainter& p) { firingPrint(p, {kCyan, kMagenta, kYellow, kBlack}, false); }},
      {"FireW1.png", [](QPainter& p) { firingPrint(p, {kWhiteInk}, true); }},
      {"FireS1.png", [](QPainter& p) { firingPrint(p, {kSpecial}, false); }},
      {"FireC2.png", [](QPainter& p) { firingCloseUp(p, kMagenta, kPaper); }},
      {"FireW2.png", [](QPainter& p) { firingCloseUp(p, kWhiteInk, kShirt); }},
      {"FireS2.png", [](QPainter& p) { firingCloseUp(p, kSpecial, kPaper); }},
      {"Pos1.png", [](QPainter& p) { positionPrint(p, false, 0, 0); }},
      {"Pos3.png", [](QPainter& p) { positionPrint(p, true, 0, 0); }},
      {"Pos2.png", [](QPainter& p) { positionCloseUp(p, false); }},
      {"Pos4.png", [](QPainter& p) { positionCloseUp(p, true); }},
      {"sample12.png",
       [](QPainter& p) {
         // Off centre by 22 to the right and 14 up, since a negative dy moves towards the top.
         // sample14 is off to the left and down instead.
         positionPrint(p, false, 22, -14);
         stroke(p, QPointF(360, 40), kMark);
       }},
      {"sample13.png",
       [](QPainter& p) {
         positionPrint(p, false, 0, 0);
         tick(p, QPointF(360, 40), kGood);
       }},
      {"sample14.png",
       [](QPainter& p) {
         positionPrint(p, true, -18, 16);
         stroke(p, QPointF(360, 40), kMark);
       }},
      {"sample15.png",
       [](QPainter& p) {
         positionPrint(p, true, 0, 0);
         tick(p, QPointF(360, 40), kGood);
       }},
  };
  return all;
}

}  // namespace

std::vector<std::string> pictureNames() {
  std::vector<std::string> names;
  for (const auto& [name, draw] : pictures()) names.push_back(name);
  // The icon is not in the table because its size and painter set-up differ, so its name is added
  // by hand and must match the one in writePictures.
  names.push_back("VemraMainte.png");
  return names;
}

namespace {

// A picture as a PNG file, put at its name only whole.
bool savePicture(const QImage& image, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The PNG is encoded in memory first, so an encoding failure returns before any file is staged.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  platform::StagedFile file(path.c_str());
  // The commit is reached only if all bytes were written.
  return file.Write({bytes.constData(), static_cast<std::size_t>(bytes.size())}) && file.Commit();
}

}  // namespace

bool writePictures(const std::string& folder) {
  bool ok = true;
  for (const auto& [name, draw] : pictures()) {
    QImage image = transparentImage(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter must be finished before its image is saved.
    p.end();
    // The save stands on the left so that it runs even after an earlier failure. With the operands
    // swapped, one bad file would skip the remaining ones.
    ok = savePicture(image, folder + "/" + name) && ok;
  }
  QImage appIcon = transparentImage(256, 256);
  QPainter p(&appIcon);
  icon(p);
  p.end();
  // The icon, too, is saved whatever happened before, and the result is true only if each file was
  // written.
  return savePicture(appIcon, folder + "/VemraMainte.png") && ok;
}

}  // namespace vemra::resources
