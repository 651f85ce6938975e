// Test patterns: a 7 x 8 inch page at 600 dpi drawn with the pattern's
// scales or patches, turned into print data by the library's job functions.
// Transparent pixels are the bare garment, so only the pattern is printed.
#include "patterns.h"

#include <filesystem>
#include <functional>
#include <map>

#include "apps/maintenance/value_scales.h"
#include "drawing.h"
#include "platform/staged_file.h"
#include "vemra/print_job.h"

namespace vemra::resources {
namespace {

using mainte::kAlignmentScale;
using mainte::kColorScale;
using mainte::kFeedingScale;
using mainte::kFiringScale;
using mainte::kPositionXScale;
using mainte::kPositionYScale;

constexpr int kPatternWidth = 4200;  // 7 inches at 600 dpi: the 7x8 platen
constexpr int kPatternHeight = 4800;
// The page goes to the print job in 4800 / 600 = 8 bands, so the packed buffer holds about 10 MB
// instead of the whole page's 80 MB.
constexpr int kPatternBand = 600;
constexpr std::uint8_t kSmallPlaten = 4;

const QColor kCyanInk(0, 255, 255), kMagentaInk(255, 0, 255), kYellowInk(255, 255, 0), kBlackInk(0, 0, 0);
// On a white-only job dark pixels print white.
const QColor kWhiteOnlyInk = kBlackInk;

using Scales = std::vector<std::vector<int>>;

// A test pattern: its inks, the numbers of its scales (or patch rows) as
// the pattern prints them, and its drawing of them.
struct Pattern {
  // Selects the job's ink mode in optionFor. The colours a pattern draws with have to suit it.
  std::uint8_t ink;
  Scales scales;
  // Receives the scales as an argument, so the numbers drawn are the very ones that patternScales
  // reports.
  std::function<void(QPainter&, const Scales&)> draw;
};

// The box is centred on the page's middle, x = 2100, and ends at y = 490, above the first row or
// scale of each pattern.
void title(QPainter& p, const QString& text) { drawLabel(p, QRectF(300, 250, 3600, 240), text, 120, kBlackInk, true); }

// Rows of patches, one row per ink, numbered as the firing pop-up's items.
Pattern firing(std::uint8_t ink, const QString& heading, const std::vector<std::pair<QString, QColor>>& inks) {
  // Each ink gets its own copy of the patch numbers. The lambda captures the heading and inks by
  // value because it outlives the arguments: it is stored in the static table and called later.
  return {ink, Scales(inks.size(), kFiringScale.patchNumbers()), [heading, inks](QPainter& p, const Scales& scales) {
            title(p, heading);
            // Rows start 700 apart and are 520 high. Four inks give tops of 700, 1400, 2100 and
            // 2800, so the last row ends at 3320 of 4800.
            double top = 700;
            for (std::size_t row = 0; row < inks.size(); ++row) {
              const auto& [label, colour] = inks[row];
              drawLabel(p, QRectF(200, top, 400, 360), label, 110, kBlackInk, true);
              // One colour per number, since drawNumberedPatches stops at the shorter list.
              drawNumberedPatches(p, QRectF(600, top, 3400, 520), std::vector<QColor>(scales[row].size(), colour),
                                  scales[row], kBlackInk);
              top += 700;
            }
          }};
}

// Two vernier scales numbered as the alignment pop-up's items.
Pattern alignment(std::uint8_t ink, const QString& heading, const QColor& upper, const QColor& lower) {
  return {ink, Scales(2, kAlignmentScale.values()), [heading, upper, lower](QPainter& p, const Scales& scales) {
            title(p, heading);
            // A step of 6 pixels is 0.01 inch at 600 dpi, so each pair away from the centre is
            // offset by a further 0.01 inch.
            drawVernier(p, QRectF(300, 900, 3600, 700), scales[0], 6, upper, lower, kBlackInk);
            drawVernier(p, QRectF(300, 2000, 3600, 700), scales[1], 6, upper, lower, kBlackInk);
          }};
}

// The centre cross with a horizontal and a vertical scale, numbered as the
// position pop-ups' items (X, then Y from the bottom up).
Pattern position(const QString& heading, bool paper) {
  return {VEMRA_INK_COLOR_ONLY,
          {kPositionXScale.values(), kPositionYScale.values()},
          [heading, paper](QPainter& p, const Scales& scales) {
            title(p, heading);
            if (paper) {
              // Paper: marks at the corners of a letter-size sheet's printable area.
              p.setPen(QPen(kBlackInk, 8));
              for (const QPointF corner :
                   {QPointF(300, 600), QPointF(3900, 600), QPointF(300, 4500), QPointF(3900, 4500)}) {
                // Directions pointing from the corner towards the page's middle: for the upper
                // right corner (3900, 600) dx is -1 and dy is 1, so both 240-pixel arms run
                // inwards.
                const double dx = corner.x() < 2100 ? 1 : -1, dy = corner.y() < 2600 ? 1 : -1;
                p.drawLine(corner, corner + QPointF(240 * dx, 0));
                p.drawLine(corner, corner + QPointF(0, 240 * dy));
              }
            }
            // Both bars are 8 pixels thick and 2400 long and cross at (2100, 2600).
            p.fillRect(QRectF(2096, 1400, 8, 2400), kBlackInk);
            p.fillRect(QRectF(900, 2596, 2400, 8), kBlackInk);
            // The step is 0 because these scales are read by position, not by which pair lines up.
            // The box is centred on x = 2100, so the middle mark of an odd-sized scale lies on the
            // vertical bar.
            drawVernier(p, QRectF(600, 3900, 3000, 500), scales[0], 0, kBlackInk, kBlackInk, kBlackInk);
            drawVernier(p, QRectF(3450, 1000, 500, 3000), scales[1], 0, kBlackInk, kBlackInk, kBlackInk, true);
          }};
}

// One vernier scale per named value, numbered as the feeding pop-ups' items.
Pattern feeding(const QString& heading, const std::vector<QString>& names) {
  // One copy of the feeding values per name, so the number of names sets the number of scales.
  return {VEMRA_INK_COLOR_ONLY, Scales(names.size(), kFeedingScale.values()),
          [heading, names](QPainter& p, const Scales& scales) {
            title(p, heading);
            double top = 700;
            for (std::size_t i = 0; i < names.size(); ++i) {
              drawLabel(p, QRectF(150, top, 300, 500), names[i], 110, kBlackInk, true);
              drawVernier(p, QRectF(450, top, 3600, 600), scales[i], 4, kBlackInk, kCyanInk, kBlackInk);
              // Four names give tops of 700, 1600, 2500 and 3400. The last scale ends at 4000, so
              // a fifth, from 4300 to 4900, would run off the page.
              top += 900;
            }
          }};
}

// Built on the first call and kept until the program ends, so iterators into it stay valid. The
// map sorts by name, which makes patternNames start with ColorAdjust and end with SetPos2.
const std::map<std::string, Pattern>& patterns() {
  static const std::map<std::string, Pattern> all = {
      {"ColorAdjust",
       {VEMRA_INK_COLOR_ONLY,
        {kColorScale.values()},
        [](QPainter& p, const Scales& scales) {
          title(p, "Colour adjustment");
          std::vector<QColor> greys;
          // Grey at 0, warmer above and cooler below: +3 gives (164, 128, 92). The components stay
          // within 0 to 255 for values from -10 to 10.
          for (int v : scales[0]) greys.emplace_back(128 + 12 * v, 128, 128 - 12 * v);
          drawNumberedPatches(p, QRectF(300, 900, 3600, 560), greys, scales[0], kBlackInk);
        }}},
      {"FireColor1", firing(VEMRA_INK_COLOR_ONLY, "Firing: colour head 1",
                            {{"C", kCyanInk}, {"M", kMagentaInk}, {"Y", kYellowInk}, {"K", kBlackInk}})},
      {"FireColor2", firing(VEMRA_INK_COLOR_ONLY, "Firing: colour head 2",
                            {{"C", kCyanInk}, {"M", kMagentaInk}, {"Y", kYellowInk}, {"K", kBlackInk}})},
      {"FireWhite1", firing(VEMRA_INK_WHITE_ONLY, "Firing: white head 1", {{"W", kWhiteOnlyInk}})},
      {"FireWhite2", firing(VEMRA_INK_WHITE_ONLY, "Firing: white head 2", {{"W", kWhiteOnlyInk}})},
      {"FireSpecial1", firing(VEMRA_INK_WHITE_COLOR, "Firing: special head 1", {{"SP", kBlackInk}})},
      {"FireSpecial2", firing(VEMRA_INK_WHITE_COLOR, "Firing: special head 2", {{"SP", kBlackInk}})},
      {"SameColor", alignment(VEMRA_INK_COLOR_ONLY, "Heads alignment: colour", kBlackInk, kCyanInk)},
      {"SameWhite", alignment(VEMRA_INK_WHITE_ONLY, "Heads alignment: white", kWhiteOnlyInk, kWhiteOnlyInk)},
      {"SameSpecial", alignment(VEMRA_INK_WHITE_COLOR, "Heads alignment: special", kBlackInk, kMagentaInk)},
      {"SetPos1", position("Print position: T-shirt", false)},
      {"SetPos2", position("Print position: paper", true)},
      {"PlatenFeeding1", feeding("Carriage round trip", {"F", "R"})},
      {"PlatenFeeding2", feeding("Belt pitch and head length", {"A", "B", "C", "D"})},
  };
  return all;
}

_VEMRA_OPTION optionFor(const std::string& name, std::uint8_t ink) {
  // Starts from zero, so options not named below are 0 in each pattern's job.
  _VEMRA_OPTION o{};
  o.copies = 1;
  // A name too long for the field is cut short and still ends with a terminator.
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

std::vector<std::vector<int>> patternScales(const std::string& name) {
  const auto it = patterns().find(name);
  // An unknown name gives an empty list instead of an error.
  return it == patterns().end() ? std::vector<std::vector<int>>() : it->second.scales;
}

std::vector<std::string> patternNames() {
  std::vector<std::string> names;
  for (const auto& [name, pattern] : patterns()) names.push_back(name);
  return names;
}

bool drawPattern(const std::string& name, QPainter& p) {
  const auto it = patterns().find(name);
  if (it == patterns().end()) return false;
  // Keeps edges hard. Smoothing would leave half-transparent pixels along the thin lines, and
  // these would print as fringes of lighter ink.
  p.setRenderHint(QPainter::Antialiasing, false);
  it->second.draw(p, it->second.scales);
  return true;
}

QImage patternImage(const std::string& name) {
  // Checked before the image is allocated, since a page takes about 80 MB.
  if (patterns().find(name) == patterns().end()) return {};
  QImage image = transparentImage(kPatternWidth, kPatternHeight);
  QPainter p(&image);
  drawPattern(name, p);
  return image;
}

int writePattern(const std::string& name, const std::string& folder) {
  const auto it = patterns().find(name);
  if (it == patterns().end()) return -1;
  // Puts the bytes in memory as R, G, B, A on any machine. The drawing format stores whole 32-bit
  // words, whose byte order depends on the processor.
  const QImage image = patternImage(name).convertToFormat(QImage::Format_RGBA8888);

  // The print file takes its name only whole.
  const std::filesystem::path path = std::filesystem::path(folder) / (name + ".qovm");
  platform::StagedFile staged(path.c_str());
  platform::StdioFile out = staged.Stream();
  if (!out) return -1;
  QZPrintJob* job = nullptr;
  // The code from opening decides whether the loop runs at all. From here on the first failure is
  // kept and returned, after the clean-up below.
  int code = QZOpenPrinterFile(&job, out.get(), optionFor(name, it->second.ink));
  std::vector<std::uint8_t> band;
  for (int first = 0; code == 0 && first < kPatternHeight; first += kPatternBand) {
    const int lines = std::min(kPatternBand, kPatternHeight - first);
    band.resize(std::size_t(kPatternWidth) * 4 * std::size_t(lines));
    for (int y = 0; y < lines; ++y) {
      // Copied line by line into a packed buffer, because a QImage scan line is reached by its own
      // pointer and may be padded.
      const uchar* line = image.constScanLine(first + y);
      std::copy(line, line + kPatternWidth * 4, band.begin() + std::ptrdiff_t(y) * kPatternWidth * 4);
    }
    // The band is sent with its first line's number on the page. A non-zero code ends the loop at
    // the next check.
    code = QZProcessImage_RGBA(job, QZ_PACK_SIZE(kPatternWidth, lines), band.data(), first, false);
  }
  // The job is closed even after a failed band. An error from closing counts only if nothing
  // failed earlier.
  if (job) {
    const int closed = QZClosePrinter(job);
    if (code == 0) code = closed;
  }
  // The stream is closed before the commit, so buffered data reaches the file and a late write
  // error, such as a full disk, is still noticed. Releasing it first keeps the wrapper from
  // closing it twice.
  if (std::fclose(out.release()) != 0 && code == 0) code = -1;
  if (code == 0 && !staged.Commit()) code = -1;
  return code;
}

}  // namespace vemra::resources
