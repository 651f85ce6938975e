// Test patterns: a 7 x 8 inch page at 600 dpi drawn with the pattern's
// scales or patches, turned into print data by the library's job functions.
// Transparent pixels are the bare garment, so only the pattern is printed.
#include "patterns.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "drawing.h"
#include "vemra/print_job.h"

namespace vemra::resources {
namespace {

constexpr int kPatternWidth = 4200;  // 7 inches at 600 dpi: the 7x8 platen
constexpr int kPatternHeight = 4800;
constexpr int kPatternBand = 600;
constexpr std::uint8_t kSmallPlaten = 4;

const QColor kCyanInk(0, 255, 255), kMagentaInk(255, 0, 255), kYellowInk(255, 255, 0), kBlackInk(0, 0, 0);
// On a white-only job dark pixels print white.
const QColor kWhiteOnlyInk = kBlackInk;

struct Pattern {
  std::uint8_t ink;
  std::function<void(QPainter&)> draw;
};

void title(QPainter& p, const QString& text) { drawLabel(p, QRectF(300, 250, 3600, 240), text, 120, kBlackInk, true); }

// Rows of nine patches numbered 1 to 9, one row per ink.
void firingRows(QPainter& p, const QString& heading, const std::vector<std::pair<QString, QColor>>& inks) {
  title(p, heading);
  double top = 700;
  for (const auto& [label, colour] : inks) {
    drawLabel(p, QRectF(200, top, 400, 360), label, 110, kBlackInk, true);
    drawNumberedPatches(p, QRectF(600, top, 3400, 520), std::vector<QColor>(9, colour), 1, kBlackInk);
    top += 700;
  }
}

void alignment(QPainter& p, const QString& heading, const QColor& upper, const QColor& lower) {
  title(p, heading);
  drawVernier(p, QRectF(300, 900, 3600, 700), 17, -8, 6, upper, lower, kBlackInk);
  drawVernier(p, QRectF(300, 2000, 3600, 700), 17, -8, 6, upper, lower, kBlackInk);
}

void position(QPainter& p, const QString& heading, bool paper) {
  title(p, heading);
  if (paper) {
    // Paper: marks at the corners of a letter-size sheet's printable area.
    p.setPen(QPen(kBlackInk, 8));
    for (const QPointF corner : {QPointF(300, 600), QPointF(3900, 600), QPointF(300, 4500), QPointF(3900, 4500)}) {
      const double dx = corner.x() < 2100 ? 1 : -1, dy = corner.y() < 2600 ? 1 : -1;
      p.drawLine(corner, corner + QPointF(240 * dx, 0));
      p.drawLine(corner, corner + QPointF(0, 240 * dy));
    }
  }
  // The centre cross and two scales of thirteen marks, 0 in the middle.
  p.fillRect(QRectF(2096, 1400, 8, 2400), kBlackInk);
  p.fillRect(QRectF(900, 2596, 2400, 8), kBlackInk);
  drawVernier(p, QRectF(600, 3900, 3000, 500), 13, -6, 0, kBlackInk, kBlackInk, kBlackInk);
  drawVernier(p, QRectF(3450, 1000, 500, 3000), 13, -6, 0, kBlackInk, kBlackInk, kBlackInk, true);
}

void feeding(QPainter& p, const QString& heading, const std::vector<QString>& scales) {
  title(p, heading);
  double top = 700;
  for (const QString& scale : scales) {
    drawLabel(p, QRectF(150, top, 300, 500), scale, 110, kBlackInk, true);
    drawVernier(p, QRectF(450, top, 3600, 600), 21, -10, 4, kBlackInk, kCyanInk, kBlackInk);
    top += 900;
  }
}

const std::map<std::string, Pattern>& patterns() {
  static const std::map<std::string, Pattern> all = {
      {"ColorAdjust",
       {VEMRA_INK_COLOR_ONLY,
        [](QPainter& p) {
          title(p, "Colour adjustment");
          std::vector<QColor> greys;
          for (int i = -4; i <= 4; ++i) greys.emplace_back(128 + 12 * i, 128, 128 - 12 * i);
          drawNumberedPatches(p, QRectF(300, 900, 3600, 560), greys, -4, kBlackInk);
        }}},
      {"FireColor1",
       {VEMRA_INK_COLOR_ONLY,
        [](QPainter& p) {
          firingRows(p, "Firing: colour head 1", {{"C", kCyanInk}, {"M", kMagentaInk}, {"Y", kYellowInk}, {"K", kBlackInk}});
        }}},
      {"FireColor2",
       {VEMRA_INK_COLOR_ONLY,
        [](QPainter& p) {
          firingRows(p, "Firing: colour head 2", {{"C", kCyanInk}, {"M", kMagentaInk}, {"Y", kYellowInk}, {"K", kBlackInk}});
        }}},
      {"FireWhite1",
       {VEMRA_INK_WHITE_ONLY, [](QPainter& p) { firingRows(p, "Firing: white head 1", {{"W", kWhiteOnlyInk}}); }}},
      {"FireWhite2",
       {VEMRA_INK_WHITE_ONLY, [](QPainter& p) { firingRows(p, "Firing: white head 2", {{"W", kWhiteOnlyInk}}); }}},
      {"FireSpecial1",
       {VEMRA_INK_WHITE_COLOR, [](QPainter& p) { firingRows(p, "Firing: special head 1", {{"SP", kBlackInk}}); }}},
      {"FireSpecial2",
       {VEMRA_INK_WHITE_COLOR, [](QPainter& p) { firingRows(p, "Firing: special head 2", {{"SP", kBlackInk}}); }}},
      {"SameColor", {VEMRA_INK_COLOR_ONLY, [](QPainter& p) { alignment(p, "Heads alignment: colour", kBlackInk, kCyanInk); }}},
      {"SameWhite",
       {VEMRA_INK_WHITE_ONLY, [](QPainter& p) { alignment(p, "Heads alignment: white", kWhiteOnlyInk, kWhiteOnlyInk); }}},
      {"SameSpecial",
       {VEMRA_INK_WHITE_COLOR, [](QPainter& p) { alignment(p, "Heads alignment: special", kBlackInk, kMagentaInk); }}},
      {"SetPos1", {VEMRA_INK_COLOR_ONLY, [](QPainter& p) { position(p, "Print position: T-shirt", false); }}},
      {"SetPos2", {VEMRA_INK_COLOR_ONLY, [](QPainter& p) { position(p, "Print position: paper", true); }}},
      {"PlatenFeeding1",
       {VEMRA_INK_COLOR_ONLY, [](QPainter& p) { feeding(p, "Carriage round trip", {"F", "R"}); }}},
      {"PlatenFeeding2",
       {VEMRA_INK_COLOR_ONLY, [](QPainter& p) { feeding(p, "Belt pitch and head length", {"A", "B", "C", "D"}); }}},
  };
  return all;
}

_VEMRA_OPTION optionFor(const std::string& name, std::uint8_t ink) {
  _VEMRA_OPTION o{};
  o.copies = 1;
  std::snprintf(o.jobName, sizeof o.jobName, "%s", name.c_str());
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = kSmallPlaten;
  o.ink = ink;
  o.resolution = VEMRA_RESOLUTION_1206;
  o.highlight = 1;
  o.mask = 3;
  o.inkVolume = 10;
  o.minimumWhite = 3;
  o.saturation = o.brightness = o.contrast = 20;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

}  // namespace

std::vector<std::string> patternNames() {
  std::vector<std::string> names;
  for (const auto& [name, pattern] : patterns()) names.push_back(name);
  return names;
}

int writePattern(const std::string& name, const std::string& folder) {
  const auto it = patterns().find(name);
  if (it == patterns().end()) return -1;
  QImage image = transparentImage(kPatternWidth, kPatternHeight);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    it->second.draw(p);
  }
  image = image.convertToFormat(QImage::Format_RGBA8888);

  const std::filesystem::path path = std::filesystem::path(folder) / (name + ".qovm");
  const std::filesystem::path partial = path.string() + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return -1;
  QZPrintJob* job = nullptr;
  int code = QZOpenPrinterFile(&job, out, optionFor(name, it->second.ink));
  std::vector<std::uint8_t> band;
  for (int first = 0; code == 0 && first < kPatternHeight; first += kPatternBand) {
    const int lines = std::min(kPatternBand, kPatternHeight - first);
    band.resize(std::size_t(kPatternWidth) * 4 * std::size_t(lines));
    for (int y = 0; y < lines; ++y) {
      const uchar* line = image.constScanLine(first + y);
      std::copy(line, line + kPatternWidth * 4, band.begin() + std::ptrdiff_t(y) * kPatternWidth * 4);
    }
    code = QZProcessImage_RGBA(job, QZ_PACK_SIZE(kPatternWidth, lines), band.data(), first, false);
  }
  if (job) {
    const int closed = QZClosePrinter(job);
    if (code == 0) code = closed;
  }
  if (std::fclose(out) != 0 && code == 0) code = -1;
  if (code == 0) {
    std::filesystem::rename(partial, path);
  } else {
    std::filesystem::remove(partial);
  }
  return code;
}

}  // namespace vemra::resources
