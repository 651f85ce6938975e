// White tables (see white_table.h).
#include "pipeline/colour/white_table.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/table_file.h"

namespace vemra::pipeline {
namespace {

// Scales per-pixel white amounts by a percentage derived from each pixel's source colour. Opening
// a handle parses a text table into rows, then either marks it neutral or allocates a cache that
// scaling fills on demand. On a cache miss the factor is blended between two rows by lightness,
// inside each row by hue, and between grey and hue values by chroma. Scaling only reads the rows,
// so threads sharing a handle write nothing in it but cache entries; closing must wait until they
// are done. The QOW800 functions use the same code with other table files.
constexpr std::uint16_t kComputed = 0x8000;
constexpr std::int32_t kMaxFactor = 0x7FFF;
constexpr std::int32_t kMaxTableValue = 1000;  // percent; keeps the arithmetic in range

// Needs 14 comma-separated integers: lightness, grey, then twelve hues. Anything after the 14th is
// ignored, while a missing number or a fraction before it rejects the row.
bool parseRow(std::string_view line, WhiteTableRow& row) {
  std::array<std::int32_t, 14> v{};
  std::size_t n = 0;
  const char* p = line.data();
  const char* end = line.data() + line.size();
  while (n < v.size()) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const auto [next, ec] = std::from_chars(p, end, v[n]);
    if (ec != std::errc()) return false;
    ++n;
    p = next;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (n < v.size()) {
      if (p == end || *p != ',') return false;
      ++p;
    }
  }
  row.lightness = std::clamp(v[0], 0, 255);
  row.grey = std::clamp(v[1], 0, kMaxTableValue);
  for (std::size_t i = 0; i < 12; ++i) row.hue[i] = std::clamp(v[2 + i], 0, kMaxTableValue);
  // Lets hueValue read hue[s + 1] for the last sector, 11, without wrapping the index.
  row.hue[12] = row.hue[0];
  return true;
}

// Value of a row at hue position (sector s, position m of 30).
std::int32_t hueValue(const WhiteTableRow& row, int s, int m) {
  // With hue[s] = 100, hue[s + 1] = 160 and m = 10 this gives (2000 + 1600) / 30 = 120.
  return (row.hue[s] * (30 - m) + row.hue[s + 1] * m) / 30;
}

}  // namespace

bool parseWhiteTable(std::string_view text, std::vector<WhiteTableRow>& rows) {
  rows.clear();
  std::size_t pos = text.find('\n');  // the first line is a header
  while (pos != std::string_view::npos && rows.size() < kWhiteTableMaxRows) {
    const std::size_t next = text.find('\n', pos + 1);
    const std::string_view line = text.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1);
    pos = next;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    WhiteTableRow row;
    // One malformed row fails the whole table, but lines past the row limit are never looked at.
    if (!parseRow(line, row)) return false;
    rows.push_back(row);
  }
  return !rows.empty();
}

W400Handle OpenQOW400ParamAt(const std::string& path, std::int32_t width, std::int32_t start, int* error) {
  auto fail = [error] {
    if (error) *error = kWhiteTableOpenFailed;
    return W400Handle();
  };
  std::ifstream in(path);
  if (!in) return fail();
  std::ostringstream text;
  text << in.rdbuf();
  auto h = std::make_unique<W400Param>();
  if (!parseWhiteTable(text.str(), h->rows)) return fail();
  h->width = width;
  h->start = start;
  // Lightness does not matter here, since blending equal values gives 100 anywhere. A neutral
  // handle keeps a null cache, so QOW400 must test the flag before using it.
  h->neutral = std::ranges::all_of(h->rows, [](const WhiteTableRow& row) {
    return row.grey == 100 && std::ranges::all_of(row.hue, [](std::int32_t v) { return v == 100; });
  });
  if (h->neutral) {
    if (error) *error = 0;
    return h;
  }
  // Zeroed pages come lazily from the system: only colours met cost memory.
  h->cache.reset(static_cast<std::uint16_t*>(std::calloc(std::size_t{1} << 24, sizeof(std::uint16_t))));
  if (!h->cache) return fail();
  if (error) *error = 0;
  return h;
}

W400Handle OpenQOW400Param(std::int32_t width, std::int32_t start, std::int32_t index, std::int32_t horizontal,
                           bool eco, int* error) {
  const std::string name = whiteTableFileName(index, horizontal, eco);
  // An index outside 1 .. 13 has no file name and fails like a file that cannot be opened.
  if (name.empty()) {
    if (error) *error = kWhiteTableOpenFailed;
    return nullptr;
  }
  return OpenQOW400ParamAt(driverFile(name), width, start, error);
}

int CloseQOW400Param(W400Handle& handle) {
  if (!handle) return kWhiteTableCloseNull;
  // The caller's handle becomes null, so a second close returns kWhiteTableCloseNull.
  handle.reset();
  return 0;
}

std::int32_t whiteFactor(const std::vector<WhiteTableRow>& rows, int r, int g, int b) {
  if (rows.empty()) return 100;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int o = mx - mn;
  int l = (mx + mn) / 2;
  // Hue 45 .. 404 as an integer degree; the sector index never passes 11.
  const int hue = std::clamp(static_cast<int>(RGBtoLCH(r, g, b).H), 45, 404);
  // Hue 100 gives sector 1 and position 25, five degrees short of the next sector.
  const int s = (hue - 45) / 30, m = (hue - 45) % 30;

  std::size_t upper = 0;
  int f = 0;
  // With f left at 0, blendRows returns the first row's values unchanged.
  if (rows.size() == 1 || l < rows[0].lightness) {
    l = 0;
  } else {
    upper = rows.size() - 1;
    // The search expects ascending breakpoints. A colour lighter than the last one keeps the last
    // pair, and the clamp below then yields the last row's values.
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (rows[i].lightness >= l) {
        upper = i;
        break;
      }
    f = rows[upper].lightness - rows[upper - 1].lightness;
    // From here l is the distance above the lower row. Breakpoints 100 and 200 with lightness 150
    // give f = 100 and l = 50, halfway. The inner max keeps the clamp bounds valid when
    // breakpoints descend.
    l = std::clamp(l - rows[upper - 1].lightness, 0, std::max(f, 0));
  }
  const WhiteTableRow& hi = rows[upper];
  const WhiteTableRow& lo = upper > 0 ? rows[upper - 1] : rows[0];
  // Equal breakpoints give no interval: take the upper row.
  auto blendRows = [&](std::int32_t low, std::int32_t high) { return f > 0 ? low + (high - low) * l / f : high; };
  const std::int32_t hueV = blendRows(hueValue(lo, s, m), hueValue(hi, s, m));
  const std::int32_t greyV = blendRows(lo.grey, hi.grey);
  // Chroma o weighs hue against grey: o = 51, grey 100 and hue 150 give (204 * 100 + 51 * 150) /
  // 255 = 110. The upper bound keeps the factor clear of the kComputed bit.
  return std::clamp(((255 - o) * greyV + o * hueV) / 255, 0, kMaxFactor);
}

int QOW400(W400Param* h, const std::uint8_t* rgb, std::uint16_t* white, int count) {
  if (!h) return kWhiteTableNull;
  if (h->neutral) {
    // A factor of 100 leaves the white as it is, held to full scale; the
    // pixels the table skips keep theirs unclamped.
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* p = rgb + 3 * i;
      const bool skipped = p[0] == 254 && p[1] == 254 && p[2] == 254;
      if (!skipped) white[i] = std::min(white[i], kOutputFullScale);
    }
    return 0;
  }
  // Keys use 24 bits, so this value matches none and the first colour is always looked up.
  std::uint32_t previous = 0xFFFFFFFF;  // no colour yet
  std::int64_t factor = 100;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    if (r == 254 && g == 254 && b == 254) continue;
    const std::uint32_t key = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    if (key != previous) {
      std::atomic_ref<std::uint16_t> entry(h->cache[key]);
      std::uint16_t cached = entry.load(std::memory_order_relaxed);
      // A separate flag is needed because 0 is a valid factor. Flag and factor share one 16-bit
      // entry, so relaxed order is enough.
      if (!(cached & kComputed)) {
        cached = static_cast<std::uint16_t>(kComputed | whiteFactor(h->rows, r, g, b));
        entry.store(cached, std::memory_order_relaxed);
      }
      factor = cached & kMaxFactor;
      previous = key;
    }
    // A factor of 120 turns 10000 into 12000; larger products stop at full scale, before the cast
    // could wrap.
    white[i] = static_cast<std::uint16_t>(std::min<std::int64_t>(factor * white[i] / 100, kOutputFullScale));
  }
  return 0;
}

W400Handle OpenQOW800Param(std::int32_t width, std::int32_t start, std::int32_t horizontal, int* error) {
  return OpenQOW400ParamAt(driverFile(horizontal == 3 ? kOlderWhiteTableHr : kOlderWhiteTableNormal), width, start,
                           error);
}

// Handles of both kinds are the same type, so null and neutral handles behave as in QOW400.
int QOW800(W400Param* handle, const std::uint8_t* rgb, std::uint16_t* white, int count) {
  return QOW400(handle, rgb, white, count);
}

int CloseQOW800Param(W400Handle& handle) { return CloseQOW400Param(handle); }

}  // namespace vemra::pipeline
