// Calibration tables and colour balance (see calibration.h).
#include "pipeline/colour/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vemra::pipeline {
namespace {

// Builds 4081-entry lookup tables from the 256-point curves of a calibration file and applies them
// to pixel planes. OpenQOCalibration12Param reads the curves, bends the colour ones by the balance
// file, widens them with Make4081Data_W_WCMY and, for white jobs, blends and scales two white
// tables. The QOCalibration12_16 functions then map planes in place through the finished tables.
constexpr std::string_view kCalibrationMagic{"Quolte Calibration File\0", 24};
constexpr std::int32_t kKindColour = 6;
constexpr std::int32_t kKindColourWhite = 10;
constexpr double kBalanceMin = 0.1, kBalanceMax = 10;

// Parses "label,x?y" (one separator character between the numbers).
bool parseBalanceLine(const std::string& line, std::array<double, 2>& out) {
  const auto comma = line.find(',');
  if (comma == std::string::npos) return false;
  const char* p = line.c_str() + comma + 1;
  char* end = nullptr;
  out[0] = std::strtod(p, &end);
  // The character at end is skipped as the separator, so the text must not stop there.
  if (end == p || *end == 0) return false;
  p = end + 1;
  out[1] = std::strtod(p, &end);
  if (end == p) return false;
  // The negated test also turns away NaN, which strtod can return. Only the size is checked, so
  // negative values pass.
  for (double v : out)
    if (!(std::fabs(v) >= kBalanceMin && std::fabs(v) <= kBalanceMax)) return false;
  return true;
}

void scaleWhite(CalibrationTable& t) {
  const std::uint32_t at4064 = t[4064];
  // Stretches the table so that entry 4064 lands on full scale: an entry half as large becomes
  // half of full scale. A zero there would divide by zero, so such a table is left as it is.
  if (at4064 != 0) {
    for (int i = 0; i < 4064; ++i)
      t[i] = static_cast<std::uint16_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(t[i]) * kOutputFullScale / at4064, kOutputFullScale));
    // The top entries are held at full scale, so the table keeps rising.
    for (int i = 4064; i < kCalibrationEntries; ++i) t[i] = kOutputFullScale;
  }
}

}  // namespace

void Make4081Data_W_WCMY(const Curve256& curve, CalibrationTable& out) {
  for (int j = 0; j < 255; ++j)
    for (int k = 0; k < 16; ++k) {
      // Linear steps between neighbouring points: from 100 to 132, k = 4 gives (12 * 100 + 4 *
      // 132) / 16 = 108. The 255 intervals make 4080 entries, and the last point is added after
      // the loop.
      const std::uint32_t v = ((16u - k) * curve[j] + static_cast<std::uint32_t>(k) * curve[j + 1]) / 16;
      out[16 * j + k] = static_cast<std::uint16_t>(std::min<std::uint32_t>(v, kOutputFullScale));
    }
  out[4080] = std::min(curve[255], kOutputFullScale);
}

int OpenBalanceFile(const std::string& path, BalanceLines& out) {
  std::ifstream in(path);
  if (!in) return kCalibrationOpenFailed;
  for (auto& pair : out) {
    std::string line;
    if (!std::getline(in, line)) return kCalibrationShort;
    if (line.size() > 31) line.resize(31);  // a line is read as at most 31 characters
    if (!parseBalanceLine(line, pair)) return kCalibrationShort;
  }
  return 0;
}

void applyBalance(Curve256& curve, double e) {
  // An exponent of 1 skips the smoothing below as well, so the curve stays exactly as read.
  if (e == 1) return;
  Curve256 bent;
  bent[0] = curve[0];
  bent[255] = curve[255];
  for (int k = 1; k <= 254; ++k) {
    // Clamped before the conversion: a negative exponent passes the file's
    // check (its size is in range) and sends the power far past any int.
    const int index = static_cast<int>(std::clamp(std::pow(k / 255.0, 1 / e) * 255, 0.0, 255.0));
    // With e = 2, point 64 takes curve[127], since the square root of 64/255 times 255 is about
    // 127.7. An exponent between 0 and 1 reads lower points instead.
    bent[k] = curve[index];
  }
  // Each inner point becomes the mean of its two bent neighbours; the end points stay. Reading
  // from bent keeps points already smoothed out of the next ones.
  for (int k = 0; k <= 253; ++k) curve[k + 1] = static_cast<std::uint16_t>((bent[k] + bent[k + 2]) / 2);
}

CalibrationHandle OpenQOCalibration12Param(const CalibrationSettings& s, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return CalibrationHandle();
  };
  const auto bytes = readTableFile(s.path, kTableHeaderSize + 9 * 512);
  if (!bytes) return fail(kCalibrationOpenFailed);
  const auto header = readTableHeader(*bytes, kCalibrationMagic);
  if (!header || (header->kind != kKindColour && header->kind != kKindColourWhite) || header->second != 16)
    return fail(kCalibrationBadHeader);

  // File order K, Y, C, M.
  std::array<Curve256, 4> colour;
  // The tables keep this order, so the planes given to QOCalibration12_16_CMYK must follow it too.
  for (std::size_t n = 0; n < 4; ++n) {
    const auto c = readCurve(*bytes, n);
    if (!c) return fail(kCalibrationShort);
    colour[n] = *c;
  }
  std::array<Curve256, 5> white{};
  if (s.white) {
    // A colour-only file has no white curves: reading them would run past it.
    if (header->kind != kKindColourWhite) return fail(kCalibrationShort);
    for (std::size_t n = 0; n < 5; ++n) {
      const auto c = readCurve(*bytes, 4 + n);
      if (!c) return fail(kCalibrationShort);
      white[n] = *c;
    }
  }

  const std::int32_t balances[4] = {s.cyanBalance, s.magentaBalance, s.yellowBalance, s.blackBalance};
  for (std::int32_t b : balances)
    if (b < -5 || b > 5) return fail(kCalibrationShort);
  BalanceLines lines;
  if (const int rc = OpenBalanceFile(s.balancePath.empty() ? driverFile("Vemra.ab") : s.balancePath, lines); rc < 0)
    return fail(rc);
  auto line = [&lines](std::int32_t balance) { return lines[static_cast<std::size_t>(balance + 5)]; };
  applyBalance(colour[kCalC], line(s.cyanBalance)[0]);
  applyBalance(colour[kCalM], line(s.magentaBalance)[0]);
  applyBalance(colour[kCalY], line(s.yellowBalance)[0]);
  // Black uses the second number of its line, the three colours the first.
  applyBalance(colour[kCalK], line(s.blackBalance)[1]);

  auto cal = std::make_unique<CalibrationTables>();
  for (std::size_t n = 0; n < 4; ++n) Make4081Data_W_WCMY(colour[n], cal->tables[n]);
  if (s.white) {
    Curve256 blended{};
    const int m = std::max(0, s.maskPercent);
    if (m <= 40) {
      // The white curves stand for 0, 10, 20, 30 and 40 percent. At 23 the blend is 7 parts
      // white[2] and 3 parts white[3]; exact tens take one curve, so 40 does not reach for a
      // sixth.
      const int lower = m / 10;
      if (m % 10 == 0) {
        blended = white[lower];
      } else {
        for (int i = 0; i < 256; ++i)
          blended[i] = static_cast<std::uint16_t>(
              (white[lower][i] * (lower * 10 + 10 - m) + (m - lower * 10) * white[lower + 1][i]) / 10);
      }
    }
    CalibrationTable& trans = cal->tables[kCalWhiteTrans];
    CalibrationTable& rest = cal->tables[kCalWhiteRest];
    Make4081Data_W_WCMY(blended, trans);
    Make4081Data_W_WCMY(blended, rest);
    if (s.whiteType != 1) {
      // The minimum goes in before scaleWhite and is stretched with the table: 3000 against 30000
      // at entry 4064 ends at a tenth of full scale.
      const auto floor = static_cast<std::uint16_t>(std::clamp<std::int32_t>(s.whiteMinimum, 0, kOutputFullScale));
      for (auto& v : trans) v = std::max(v, floor);
    }
    scaleWhite(trans);
    scaleWhite(rest);
    cal->hasWhite = true;
  }
  if (error) *error = 0;
  return cal;
}

int QOCalibration12_16_CMYK(const CalibrationTables* cal, std::uint16_t* const* planes, int count, int start) {
  if (!cal) return kCalibrationOpenFailed;
  for (int p = 0; p < 4; ++p) {
    const CalibrationTable& t = cal->tables[p];
    std::uint16_t* plane = planes[p] + start;
    // Values above 4080 take the last entry, so the lookup stays inside the table.
    for (int i = 0; i < count; ++i) plane[i] = t[std::min<std::uint16_t>(plane[i], 4080)];
  }
  return 0;
}

int QOCalibration12_16_W(const CalibrationTables* cal, std::uint16_t* const* planes, int count, int start) {
  if (const int rc = QOCalibration12_16_CMYK(cal, planes, count, start); rc < 0) return rc;
  const CalibrationTable& t = cal->tables[kCalWhiteTrans];
  std::uint16_t* plane = planes[4] + start;
  // No white stays no white: the table's floor is for pixels that print white.
  for (int i = 0; i < count; ++i)
    if (plane[i] != 0) plane[i] = t[std::min<std::uint16_t>(plane[i], 4080)];
  return 0;
}

// The pointer leads into cal and is valid only as long as cal is; without white tables the result
// is null.
const CalibrationTable* GetForTransTable(const CalibrationTables* cal) {
  return cal && cal->hasWhite ? &cal->tables[kCalWhiteTrans] : nullptr;
}
const CalibrationTable* GetForNoTransTable(const CalibrationTables* cal) {
  return cal && cal->hasWhite ? &cal->tables[kCalWhiteRest] : nullptr;
}

}  // namespace vemra::pipeline
