// The reader's decoding half: buffers made at a graphic start, raster records
// decoded (raw or PackBits) and drawn into 16-bit ink planes, each graphic
// finished at its end (expansion of the lower resolutions, white treatment),
// the ink estimates of the dot-count record, and the preview of a plane set.
#include "printfile/raster_decoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/bytes.h"
#include "printfile/print_file_input.h"

namespace vemra::printfile {
namespace {

// Turns a graphic's records into planes of 16-bit ink amounts and later into a preview bitmap.
// MakeRasterBuffer comes first: it fixes the line size and makes the planes at index mPlaneCount.
// MakeRaster then decodes a record into LineRuns, and drawRuns adds their dot values to one row,
// so amounts build up over several records. SetEndGraphic spreads the drawn rows over the plane,
// treats the white and, if nothing failed, advances mPlaneCount. SetDotCount works apart from the
// planes, while MakeRGBBmp reads a chosen set. Row flags for ink let bare rows be passed over on
// the way.
constexpr std::array<std::uint16_t, 256> makeDot2() {
  std::array<std::uint16_t, 256> t{};
  // Each set bit is worth 256, so 0x81 gives 2 x 256 = 512 and 0xFF gives 2048, the same full
  // value that makeDot4 reaches.
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(std::popcount(static_cast<unsigned>(b)) * 256);
  return t;
}

constexpr std::array<std::uint16_t, 256> makeDot4() {
  std::array<std::uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const int s = (b & 3) + ((b >> 2) & 3) + ((b >> 4) & 3) + ((b >> 6) & 3);
    // Multiplying before dividing keeps the thirds until the end: a sum of 1 gives 512 / 3 = 170,
    // and 0x1B, with the fields 3, 2, 1 and 0, gives 6 x 512 / 3 = 1024.
    t[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(s * 512 / 3);
  }
  return t;
}

// The raster records: colour channels 0 cyan, 1 magenta, 2 yellow, 3 black;
// white slots 0..3 (drawn only for the load's white slot) and two planes
// drawn whatever the slot.
constexpr std::array<RasterPlane, 14> kRasterPlanes = {{
    {0x57, false, 3, -1300, "K"},
    {0x58, false, 2, -1200, "Y"},
    {0x59, false, 0, -1000, "C"},
    {0x5A, false, 1, -1100, "M"},
    {0x5B, true, 3, -1400, "W1"},
    {0x5C, true, 2, -1700, "W4"},
    {0x5D, true, 0, -1600, "W3"},
    {0x5E, true, 1, -1500, "W2"},
    {0x5F, true, 3, -1800, "W5"},
    {0x60, true, 2, -2100, "W8"},
    {0x61, true, 0, -2000, "W7"},
    {0x62, true, 1, -1900, "W6"},
    {0x63, true, -1, -2200, "W4ch Normal"},
    {0x64, true, -1, -2300, "W4ch Reverse"},
}};

// Colour density by highlight. The highlights 11, 12 and 13 repeat the
// steps of 8, 9 and 10 (the job options allow 13).
constexpr std::array<double, 14> kColourDensity = {1.0, 1.0, 1.0,  1.0,  1.0,  1.0,  1.0,
                                                   1.0, 1.25, 1.5, 1.75, 1.25, 1.5, 1.75};
// White density by the graphic's density value 1..13.
constexpr std::array<double, 13> kWhiteDensity = {1.0, 1.25, 1.375, 1.5, 1.125, 1.0, 1.5,
                                                  2.0, 0.25, 0.75,  0.5, 1.25,  1.75};

// 16384, which is what eight full bytes of 2048 add up to. scaleWhite has the same ceiling written
// as 16384.0, so the two must change together.
constexpr int kWhiteCap = 0x4000;

// Copies one row together with its ink flag. The expansions work in place, so a row can be its own
// target. A target outside the plane is ignored, but from is not checked and must be a valid row.
void copyRow(InkPlane& plane, int from, int to) {
  if (from == to || to < 0 || to >= plane.height) return;
  if (plane.inked(from)) {
    std::memmove(plane.row(to), plane.row(from), plane.rowValues() * 2);
  } else if (plane.inked(to)) {
    // A bare source is never read; the target is zeroed only if it had ink, since rows without the
    // flag count as empty.
    std::fill_n(plane.row(to), plane.rowValues(), std::uint16_t{0});
  }
  // The flag follows in both cases. A stale one would make later passes skip real ink.
  plane.inkedRows[static_cast<std::size_t>(to)] = plane.inkedRows[static_cast<std::size_t>(from)];
}

// The 8-bit preview input of a 16-bit amount: (v + 128) >> 8, low byte.
inline std::uint8_t previewAmount(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128) >> 8); }

}  // namespace

const std::array<std::uint16_t, 256> DOT2_TABLE = makeDot2();
const std::array<std::uint16_t, 256> DOT4_TABLE = makeDot4();

const RasterPlane& rasterPlane(int opcode) {
  // The table is in opcode order without gaps, so the opcode less 0x57 is the index: 0x5C gives
  // entry 5, W4. Opcodes outside the range take the first or last entry instead of reading past
  // the table.
  const int i = std::clamp(opcode - 0x57, 0, static_cast<int>(kRasterPlanes.size()) - 1);
  return kRasterPlanes[static_cast<std::size_t>(i)];
}

// Joins the fault's text and the plane's name before writing. The offset gives one fault a
// different code for each plane: -79 becomes -1379 for K and -1079 for C.
int ErrMsg_MakeRaster(char* message, const ReaderFault& f, int opcode) {
  const RasterPlane& plane = rasterPlane(opcode);
  char text[kLongestReaderMessage + 1];
  std::size_t n = 0;
  for (const std::string_view part : {f.text, plane.suffix}) {
    // Each part is cut to the room left, so n never passes the longest message and text keeps a
    // spare byte.
    const std::size_t take = std::min(part.size(), kLongestReaderMessage - n);
    std::memcpy(text + n, part.data(), take);
    n += take;
  }
  writeMessage(message, std::string_view(text, n));
  return f.code + plane.codeOffset;
}

// Describes the record as a single run pointing into available, so that buffer must outlive the
// runs. The overflow test has to come before the length test: MakeRaster leaves the buffer empty
// when declared is longer than the line, and that must be told as an overflow.
LineDecode ExtractNotCompression(std::span<const std::uint8_t> available, std::size_t declared, int leftOffset,
                                 int rightMargin, int lineSize, std::vector<LineRun>& runs) {
  LineDecode out;
  // Summed in 64 bits so that a large declared length cannot wrap to a small one. With a line of
  // 4200, an offset of 100 and a margin of 50, up to 4050 data bytes fit.
  if (static_cast<std::uint64_t>(leftOffset) + declared + static_cast<std::uint64_t>(rightMargin) >
      static_cast<std::uint64_t>(lineSize)) {
    out.fault = &fault::kOverflowRaw;
    return out;
  }
  if (available.size() < declared) {
    out.fault = &fault::kIncompleteRaw;
    return out;
  }
  // An empty record adds no run, so the caller does not mark the row as inked.
  if (declared > 0) runs.push_back({leftOffset, static_cast<int>(declared), available.data(), 0});
  out.end = leftOffset + static_cast<int>(declared);
  return out;
}

// Turns each control byte into one run, testing the line's room before the data's length, so an
// overflow wins where both apply. From offset 10, the bytes 02 41 42 43 FE 55 give a literal of 3
// bytes at 10 and 257 - 254 = 3 copies of 0x55 at 13, ending at 16. Literal runs point into
// available, which must stay unchanged until they are drawn.
LineDecode ExtractTiffCompression(std::span<const std::uint8_t> available, std::size_t declared, int leftOffset,
                                  int lineSize, std::vector<LineRun>& runs) {
  LineDecode out;
  std::size_t i = 0;
  std::int64_t position = leftOffset;
  auto fail = [&](const ReaderFault& f) {
    out.fault = &f;
    return out;
  };
  while (i < declared) {
    // available can be shorter than declared, so reads are tested against it as well as against
    // the record's length.
    if (i >= available.size()) return fail(fault::kIncompleteCompressRaster);
    const int c = available[i++];
    if (c < 128) {
      // Controls 0..127 announce 1..128 literal bytes.
      const std::size_t n = static_cast<std::size_t>(c) + 1;
      if (position + static_cast<std::int64_t>(n) > lineSize) return fail(fault::kOverflowLiteral);
      // A literal running past the record's data is cut short like one
      // running past the file.
      if (i + n > declared || i + n > available.size()) return fail(fault::kIncompleteLiteral);
      runs.push_back({static_cast<int>(position), static_cast<int>(n), available.data() + i, 0});
      i += n;
      position += static_cast<std::int64_t>(n);
    } else {
      if (i == declared) break;  // a repeat control as the last data byte ends the line
      // Controls 128..255 give 129 down to 2 copies of the byte that follows.
      const int n = 257 - c;
      if (position + n > lineSize) return fail(fault::kOverflowRepeat);
      if (i >= available.size()) return fail(fault::kIncompleteRepeat);
      runs.push_back({static_cast<int>(position), n, nullptr, available[i++]});
      position += n;
    }
  }
  out.end = static_cast<int>(position);
  return out;
}

// Adds rather than stores, because several lines fall on the same row. A position in the line is
// also the plane's column, and row must hold width x channels values.
void drawRuns(std::span<const LineRun> runs, const std::array<std::uint16_t, 256>& dots, std::uint16_t* row,
              int width, int channels, int channel) {
  for (const LineRun& run : runs) {
    // The decoders check runs against the line size, which in one-bit mode is about twice the
    // plane's width, so the end is cut here. A run starting past the width draws nothing.
    const int end = std::min(run.position + run.length, width);
    if (run.bytes == nullptr) {
      const unsigned add = dots[run.value];
      if (add == 0) continue;
      for (int x = run.position; x < end; ++x) {
        std::uint16_t& v = row[static_cast<std::size_t>(x) * channels + channel];
        // The sum is taken in a wider type so that the limit shows before the cut to 16 bits:
        // 65000 + 2048 stores 65535, not 1512.
        const unsigned s = v + add;
        v = static_cast<std::uint16_t>(s > 0xFFFF ? 0xFFFF : s);
      }
    } else {
      const std::uint8_t* b = run.bytes;
      for (int x = run.position; x < end; ++x, ++b) {
        std::uint16_t& v = row[static_cast<std::size_t>(x) * channels + channel];
        const unsigned s = v + dots[*b];
        v = static_cast<std::uint16_t>(s > 0xFFFF ? 0xFFFF : s);
      }
    }
  }
}

// Doubles the last h / 2 rows over the whole plane, in place. With h = 8, rows 4, 5, 6 and 7 go to
// 0-1, 2-3, 4-5 and 6-7. k must rise: each write then lands at or before the row being read, so no
// unread source is lost. With an odd height row 0 stays as it is.
void expandRows1200x600(InkPlane& plane) {
  const int h = plane.height;
  for (int k = 0; k < h / 2; ++k) {
    const int from = h - h / 2 + k;
    const int to = h - 2 * (h / 2) + 2 * k;
    copyRow(plane, from, to);
    copyRow(plane, from, to + 1);
  }
}

// Spreads the last three quarters of the rows over the plane by doubling one row in three. With h
// = 8, n is 6 and rows 2 to 7 are copied to 0, 1, 2, 4, 5 and 6; the plane ends up holding the old
// rows 2, 3, 4, 4, 5, 6, 7, 7.
void expandRows1200x900(InkPlane& plane) {
  const int h = plane.height;
  const int n = 3 * h / 4;
  for (int k = 0; k < n; ++k) {
    const int from = h - n + k;
    const int to = h - 2 - (4 * (n - 1 - k)) / 3;
    copyRow(plane, from, to);
    // This second copy is provisional: it is overwritten if the next k starts on the same row, and
    // stays where the start moves on by two. That works only with k rising.
    copyRow(plane, from, to + 1);
  }
}

// Doubles the last h / 2 rows and the first w / 2 columns both ways, in place. Rows go in rising
// order for the same reason as in expandRows1200x600.
void expand600x600(InkPlane& plane) {
  const int h = plane.height, w = plane.width, ch = plane.channels;
  for (int k = 0; k < h / 2; ++k) {
    const int source = h - h / 2 + k, first = (h & 1) + 2 * k;
    const bool inked = plane.inked(source);
    if (!inked) {
      // A bare source clears the rows it is copied over; with an odd width
      // their first column keeps its value (and the row its ink).
      for (const int row : {first, first + 1}) {
        if (!plane.inked(row)) continue;
        std::fill_n(plane.row(row) + (w & 1) * ch, static_cast<std::size_t>(w - (w & 1)) * ch, std::uint16_t{0});
        if (!(w & 1)) plane.inkedRows[static_cast<std::size_t>(row)] = 0;
      }
      continue;
    }
    // Marked here because the rows are written directly, without copyRow to carry the flag.
    plane.markInked(first);
    plane.markInked(first + 1);
    const std::uint16_t* from = plane.row(source);
    std::uint16_t* to0 = plane.row(first);
    std::uint16_t* to1 = plane.row(first + 1);
    // Columns go from right to left because the last source row is also a target. Column c lands
    // on (w & 1) + 2c and the next one, never left of c, so unread columns stay whole. With w = 8,
    // column 3 goes to 6 and 7, and column 0 to 0 and 1.
    for (int c = w / 2 - 1; c >= 0; --c) {
      const int x = w - 2 * (w / 2 - c);
      for (int i = 0; i < ch; ++i) {
        const std::uint16_t v = from[static_cast<std::size_t>(c) * ch + i];
        to0[static_cast<std::size_t>(x) * ch + i] = v;
        to0[static_cast<std::size_t>(x + 1) * ch + i] = v;
        to1[static_cast<std::size_t>(x) * ch + i] = v;
        to1[static_cast<std::size_t>(x + 1) * ch + i] = v;
      }
    }
  }
}

// Any other pair, such as 1200 x 1200, leaves the plane as drawn. The expansion overwrites its own
// source, so it must run once for a graphic.
void expandPlane(InkPlane& plane, int dpiX, int dpiY) {
  if (!plane.present() || plane.height < 2) return;
  if (dpiX == 1200 && dpiY == 600) expandRows1200x600(plane);
  else if (dpiX == 1200 && dpiY == 900) expandRows1200x900(plane);
  else if (dpiX == 600 && dpiY == 600) expand600x600(plane);
}

void treatWhitePass(InkPlane& white, int whitePass, int colourDotMode, int whiteDotMode) {
  if (!white.present() || whitePass == 0) return;
  // One-bit white under two-bit colour covers half the columns: stretch it.
  const bool stretch = colourDotMode != 0 && whiteDotMode == 0;
  for (int r = 0; r < white.height; ++r) {
    if (!white.inked(r)) continue;
    std::uint16_t* v = white.row(r);
    const std::size_t n = white.rowValues();
    if (whitePass == 3) {
      for (std::size_t i = 0; i < n; ++i) v[i] = std::min<std::uint16_t>(v[i], kWhiteCap);
    } else if (whitePass == 2) {
      // The doubling is done as int and cannot wrap: 0x3000 becomes 0x6000 and is stored as
      // 0x4000.
      for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(std::min(2 * v[i], kWhiteCap));
    }
    if (stretch) {
      // Runs from the right so that v[x / 2] is read before it is overwritten: with a width of 8,
      // columns 7 and 6 take column 3, and 1 and 0 take column 0.
      for (int x = white.width - 1; x >= 0; --x) v[x] = v[x / 2];
    }
  }
}

// The limit is applied to the double, before the cut to 16 bits, so a large factor cannot wrap:
// 14000 x 1.25 = 17500 becomes 16384, while 1001 x 1.25 = 1251.25 becomes 1251.
void scaleWhite(InkPlane& white, double factor) {
  if (!white.present()) return;
  for (int r = 0; r < white.height; ++r) {
    if (!white.inked(r)) continue;
    std::uint16_t* v = white.row(r);
    for (std::size_t i = 0; i < white.rowValues(); ++i) {
      if (v[i] != 0) v[i] = static_cast<std::uint16_t>(std::min(16384.0, v[i] * factor));
    }
  }
}

std::optional<double> colourDensity(int highlight) {
  if (highlight < 0 || highlight >= static_cast<int>(kColourDensity.size())) return std::nullopt;
  return kColourDensity[static_cast<std::size_t>(highlight)];
}

// Densities start at 1, hence the index one lower: 8 gives 2.0 and 9 gives 0.25. Zero gives
// nothing; SetEndGraphic asks only for values above zero.
std::optional<double> whiteDensity(int density) {
  if (density < 1 || density > static_cast<int>(kWhiteDensity.size())) return std::nullopt;
  return kWhiteDensity[static_cast<std::size_t>(density - 1)];
}

// Asked for both the ink estimate and the drawn white, so the two agree on when the highlight
// counts.
bool highlightScalesWhite(int whiteKind) {
  return whiteKind > 0 && whiteKind != '#' && whiteKind != ';' && whiteKind != '<';
}

namespace {

// An estimate in hundredths, held in an int: a record's counts can ask for
// more, which is given as the largest an int holds.
int estimateOf(std::int64_t hundredths) {
  return static_cast<int>(std::clamp<std::int64_t>(hundredths, 0, std::numeric_limits<int>::max()));
}
// Takes tenths of a hundredth, drops the fraction and rounds: 234.7 becomes 234, then 239 / 10 =
// 23. The limit of 1e15 keeps the cast to 64 bits in range.
int estimateOf(double tenths) {
  return estimateOf((static_cast<std::int64_t>(std::min(tenths, 1e15)) + 5) / 10);
}

}  // namespace

// The body's size picks the layout, and a size other than 136 or 64 is read as 128 bytes, so it
// must be checked beforehand. On a fault both estimates stay 0.
InkEstimate estimateInk(std::span<const std::uint8_t> body, const InkSettings& s) {
  InkEstimate out;
  ByteReader r(body);
  // Sums go to single precision before they meet the double factors.
  auto f = [](std::int64_t v) { return static_cast<double>(static_cast<float>(v)); };
  const bool fine = s.dpiY == 1200;
  if (body.size() == 136) {
    r.seek(128);
    // These values are already hundredths. The 64-bit type picks the integer overload, which
    // limits them without dividing by ten.
    out.white = estimateOf(std::int64_t{r.be32()});
    out.colour = estimateOf(std::int64_t{r.be32()});
    return out;
  }
  if (body.size() == 64) {
    std::int64_t w1 = 0, c1 = 0, w2 = 0, c2 = 0;
    for (int e = 0; e < 8; ++e) {
      const int kind = r.le16();
      r.skip(2);
      const std::int64_t count = r.be32();
      // Kinds 0..7 are counts still to be weighted; 256..263 are tenths of a hundredth, added as
      // they stand. An unknown kind lets the loop run on, but its fault discards the sums.
      if (kind <= 3) w1 += count;
      else if (kind <= 7) c1 += count;
      else if (kind >= 256 && kind <= 259) w2 += count;
      else if (kind >= 260 && kind <= 263) c2 += count;
      else out.fault = &fault::kUndefineDotCountMode;
    }
    if (out.fault) return out;
    const double wf = fine ? 2e-5 : 3.8e-5, cf = fine ? 1.6e-5 : 3.8e-5;
    // The fixed 200 is added only if something was counted. A count of 10,000,000 at 1200 gives
    // about 200 + 200 = 400 tenths, so 40 hundredths.
    const std::int64_t white = w2 + (w1 != 0 ? static_cast<std::int64_t>(f(w1) * wf + 200) : 0);
    const std::int64_t colour = c1 != 0 ? c2 + static_cast<std::int64_t>(f(c1) * cf + 60) : c2;
    out.white = estimateOf((white + 5) / 10);
    out.colour = estimateOf((colour + 5) / 10);
    return out;
  }
  // 128 bytes: three counts per entry, one per drop size.
  std::array<std::int64_t, 3> white{}, colour{};
  for (int e = 0; e < 8; ++e) {
    const int kind = r.u8();
    r.skip(3);
    std::array<std::int64_t, 3> counts{};
    for (auto& c : counts) c = r.be32();
    if (kind <= 3) {
      for (int i = 0; i < 3; ++i) white[static_cast<std::size_t>(i)] += counts[static_cast<std::size_t>(i)];
    } else if (kind <= 7) {
      for (int i = 0; i < 3; ++i) colour[static_cast<std::size_t>(i)] += counts[static_cast<std::size_t>(i)];
    } else {
      out.fault = &fault::kUndefineDotCountMode;
    }
  }
  if (out.fault) return out;
  if (highlightScalesWhite(s.whiteKind)) {
    const auto density = colourDensity(s.highlight);
    if (!density) {
      out.fault = &fault::kIllegalHighlight;
      return out;
    }
    // The highlight and whiteMax act on this layout alone; the other two have returned by now.
    for (auto& w : white) w = static_cast<std::int64_t>(static_cast<double>(w) * *density);
  }
  if (s.whiteDensity > 0) {
    // Scales in 400ths: a whiteMax of 400 changes nothing and 300 leaves three quarters. The drawn
    // white takes its factor from whiteDensity() instead.
    for (auto& w : white) w = w * s.whiteMax / 400;
  }
  const auto [a1, b1, c1] = white;
  const auto [a2, b2, c2] = colour;
  double u, t;
  if (fine) {
    // One-bit white uses the first count alone. With counts of 1,000,000, 2,000,000 and 0, two-bit
    // white gives 20 + 20 + 200 = 240 tenths, or 24 hundredths; one-bit white gives 220, or 22.
    u = s.whiteDotMode != 0 ? (a1 + b1 + c1 != 0 ? f(a1) * 2e-5 + f(b1) * 1e-5 + f(c1) * 4e-6 + 200 : 0)
                            : (a1 != 0 ? f(a1) * 2e-5 + 200 : 0);
    t = s.colourDotMode != 0 ? (a2 + b2 + c2 != 0 ? f(a2) * 1.6e-5 + f(b2) * 8e-6 + f(c2) * 3.2e-6 + 60 : 0)
                             : (a2 != 0 ? f(a2) * 1.6e-5 + 60 : 0);
  } else {
    u = s.whiteDotMode != 0 ? (a1 + b1 + c1 != 0 ? f(a1) * 3.8e-5 + f(b1) * 2e-5 + f(c1) * 9.92e-6 + 200 : 0)
                            : (a1 != 0 ? f(a1) * 3.8e-5 + 200 : 0);
    t = s.colourDotMode != 0 ? (a2 + b2 + c2 != 0 ? f(a2) * 3.8e-5 + f(b2) * 2e-5 + f(c2) * 9.92e-6 + 60 : 0)
                             : (a2 != 0 ? f(a2) * 3.8e-5 + 60 : 0);
  }
  out.white = estimateOf(u);
  out.colour = estimateOf(t);
  return out;
}

// ---- CQopFile's decoding operations -------------------------------------------

void CQopFile::SetPlaneWidth() {
  const int line = load_.lineBufferSize;
  const bool twoBit = mColorDotMode != 0 || mWhiteDotMode != 0;
  // The line size is that of two-bit data, with one column for each byte; one-bit data need half
  // as many. A line of 4200 gives 4203 / 4 x 4 = 4200 columns, or 4207 / 8 x 4 = 2100 in one-bit
  // mode. Two-bit data in either plane widen both.
  mWidth = ((line + (twoBit ? 0 : 4) + 3) / (twoBit ? 4 : 8)) * 4;
}

// The first graphic of a load fixes the line size, height and bitmap from the platen. Later ones
// reuse them, but the width is worked out again because the dot modes may differ.
int CQopFile::MakeRasterBuffer(std::span<const std::uint8_t, 16> body, char* message) {
  if (!load_.lineBufferMade) {
    // Four two-bit dots fill a byte, so a platen width of 14 gives 16800 / 4 = 4200 bytes. Below,
    // eight lines share a plane row, so a height of 16 gives 2400 rows.
    const int line = static_cast<int>(mPlatenWidth * 1200) / 4;
    const int width = (line + 3) / 4 * 4;
    const int height = static_cast<int>(mPlatenHeight * 1200) / 8;
    if (!mBitmap.allocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4))
      return report(message, fault::kAllocColour);
    load_.lineBufferSize = line;
    // Set only after the allocation succeeded, so a call after a failure measures and allocates
    // again.
    load_.lineBufferMade = true;
    mWidth = width;
    mHeight = height;
  }
  SetPlaneWidth();
  const auto set = static_cast<std::size_t>(mPlaneCount);
  // Both lists grow together so that one index serves both. A white entry may stay without a
  // plane, which present() tells.
  if (mColorPlanes.size() <= set) {
    mColorPlanes.resize(set + 1);
    mWhitePlanes.resize(set + 1);
  }
  if (!mColorPlanes[set].present() && !mColorPlanes[set].make(mWidth, mHeight, 4))
    return report(message, fault::kAllocColour);
  if (body[1] != 0 && !mWhitePlanes[set].present() && !mWhitePlanes[set].make(mWidth, mHeight, 1))
    return report(message, fault::kAllocWhite);
  return 0;
}

int CQopFile::OtherCmd(Input& in, std::uint64_t length, char* message) {
  // Skipping the whole length leaves the input at the next record.
  if (!in.skip(length)) return report(message, fault::kIncompleteUndefine);
  return 0;
}

// Checks and decodes one record completely before touching the plane, so a faulty record draws
// nothing.
int CQopFile::MakeRaster(Input& in, int opcode, std::uint32_t length, char* message) {
  const RasterPlane& plane = rasterPlane(opcode);
  if (!load_.graphicOpen) return ErrMsg_MakeRaster(message, fault::kRasterOutsideGraphics, opcode);
  const auto set = static_cast<std::size_t>(mPlaneCount);
  InkPlane* target = nullptr;
  // Records of a skipped graphic are still read and checked, which keeps the input in step; only
  // the drawing is left out.
  if (!mSkipRaster) {
    target = plane.white ? &mWhitePlanes[set] : &mColorPlanes[set];
    if (!target->present()) return ErrMsg_MakeRaster(message, fault::kWhiteRasterWithoutPlane, opcode);
  }
  if (length < 4) return ErrMsg_MakeRaster(message, fault::kShortRaster, opcode);
  std::array<std::uint8_t, 4> head{};
  if (!in.readAll(head.data(), head.size())) return ErrMsg_MakeRaster(message, fault::kIncompleteRasterHead, opcode);
  const int dotMode = plane.white ? mWhiteDotMode : mColorDotMode;
  ByteReader h(head);
  // The offsets count dots, eight to a byte in one-bit data: 84 gives 10. Two-bit dots take twice
  // the bytes, so 20.
  int left = h.be16() >> 3, right = h.be16() >> 3;
  if (dotMode == 1) {
    left *= 2;
    right *= 2;
  }
  const std::size_t declared = length - 4u;
  const int lineSize = load_.lineBufferSize;

  std::vector<LineRun> runs;
  LineDecode decoded;
  // The runs will point into scratch_, so it must not change until drawRuns has returned.
  scratch_.clear();
  if (load_.compression == 0) {
    // Data longer than the line overflows whatever the file holds.
    if (declared <= static_cast<std::size_t>(lineSize)) in.append(scratch_, declared);
    decoded = ExtractNotCompression(scratch_, declared, left, right, lineSize, runs);
  } else if (load_.compression == 1) {
    // Each input byte past the first two per line byte would overflow the
    // line, so more than this is never decoded.
    const std::uint64_t most = 2 * static_cast<std::uint64_t>(lineSize) + 2;
    in.append(scratch_, std::min<std::uint64_t>(declared, most));
    decoded = ExtractTiffCompression(scratch_, declared, left, lineSize, runs);
  } else {
    // Other codings are passed over undrawn.
    if (!in.skip(declared)) return ErrMsg_MakeRaster(message, fault::kIncompleteUndefine, opcode);
    return 0;
  }
  if (decoded.fault != nullptr) return ErrMsg_MakeRaster(message, *decoded.fault, opcode);
  load_.leftOffset = left;
  load_.rightMargin = right;

  if (mSkipRaster || target == nullptr) return 0;
  // Tested after decoding, so a bad record of an unselected slot still gives its fault.
  if (plane.white && plane.channel >= 0 && plane.channel != mWhiteSelect) return 0;
  int row = load_.line / 8;
  if (load_.rasterDirection == 0) row = mHeight - 1 - row;
  if (row < 0 || row >= target->height) return 0;
  const auto& dots = dotMode == 0 ? DOT2_TABLE : DOT4_TABLE;
  if (!runs.empty()) target->markInked(row);
  drawRuns(runs, dots, target->row(row), target->width, target->channels, plane.white ? 0 : plane.channel);
  return 0;
}

// The record is read before the state is tested, and the graphic is closed before its planes are
// treated, so a bad setting leaves it closed but not counted.
int CQopFile::SetEndGraphic(Input& in, std::uint32_t length, char* message) {
  std::array<std::uint8_t, 16> body{};
  if (length != body.size()) return report(message, fault::kIllegalGraphicsEnd);
  if (!in.readAll(body.data(), body.size())) return report(message, fault::kIncompleteGraphicsEnd);
  if (!load_.graphicOpen) return report(message, fault::kGraphicsEndWithoutStart);
  load_.graphicOpen = false;
  if (mSkipRaster) {
    // The skip lasts for one graphic, and mPlaneCount stays put, so the next graphic takes the
    // same index.
    mSkipRaster = 0;
    return 0;
  }
  const auto set = static_cast<std::size_t>(mPlaneCount);
  InkPlane& colour = mColorPlanes[set];
  InkPlane& white = mWhitePlanes[set];
  expandPlane(white, mDpiX, mDpiY);
  expandPlane(colour, mDpiX, mDpiY);
  if (white.present()) {
    treatWhitePass(white, mWhitePass, mColorDotMode, mWhiteDotMode);
    // The factors are multiplied first so that each value is cut and limited once. The pass has to
    // come before: 12288 in pass 2 is capped at 16384 and a factor of 0.5 leaves 8192, whereas the
    // other order would give 12288.
    double factor = mWhiteFactorSel != 0 ? kWhiteFactor : 1.0;
    if (highlightScalesWhite(mWhiteKind)) {
      const auto density = colourDensity(mHighlight);
      if (!density) return report(message, fault::kIllegalHighlight);
      factor *= *density;
    }
    if (mWhiteDensity > 0) {
      const auto density = whiteDensity(mWhiteDensity);
      if (!density) return report(message, fault::kIllegalWhiteDensity);
      factor *= *density;
    }
    scaleWhite(white, factor);
  }
  ++mPlaneCount;
  return 0;
}

int CQopFile::SetDotCount(std::span<const std::uint8_t> body, char* message) {
  InkSettings settings;
  settings.dpiY = mDpiY;
  settings.colourDotMode = mColorDotMode;
  settings.whiteDotMode = mWhiteDotMode;
  settings.highlight = mHighlight;
  settings.whiteKind = mWhiteKind;
  settings.whiteDensity = mWhiteDensity;
  settings.whiteMax = mWhiteMax;
  const InkEstimate estimate = estimateInk(body, settings);
  // Returning here keeps the previous estimates when a record is bad.
  if (estimate.fault != nullptr) return report(message, *estimate.fault);
  mWhiteInk = estimate.white;
  mColorInk = estimate.colour;
  return 0;
}

// planeSet must name an existing set. Jobs of kind 2 or 3 use the set's own white, else that of
// totalPlane_; without either, the routines for no white are taken.
void CQopFile::MakeRGBBmp(int planeSet, bool showWhite, unsigned background, bool composite) {
  const InkPlane& colour = mColorPlanes[static_cast<std::size_t>(planeSet)];
  const bool withWhite = mJobKind == 2 || mJobKind == 3;
  const InkPlane* white = nullptr;
  if (!withWhite) {
    showWhite = false;
    background = 0xFFFFFF;
  } else if (mWhitePlanes[static_cast<std::size_t>(planeSet)].present()) {
    white = &mWhitePlanes[static_cast<std::size_t>(planeSet)];
  } else if (totalPlane_ >= 0 && mWhitePlanes[static_cast<std::size_t>(totalPlane_)].present()) {
    white = &mWhitePlanes[static_cast<std::size_t>(totalPlane_)];
  }

  const bool high = mResolution != 0;
  const bool bit0 = mDrv12Bit0 != 0;
  PreviewColour::Routine routine;
  if (white == nullptr) routine = high ? colour_.noWhiteHr : colour_.noWhite;
  else if (composite && high) routine = bit0 ? colour_.compositeBit0Hr : colour_.compositeHr;
  else if (composite) routine = bit0 ? colour_.compositeBit0 : colour_.composite;
  else routine = high ? colour_.plainHr : colour_.plain;
  const std::size_t pixelBytes = static_cast<std::size_t>(colour_.bytesPerPixel(white == nullptr, showWhite));

  const int width = mWidth;
  // Rows that fit the bitmap (it keeps the size of the load's first graphic).
  const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
  const int height = rowBytes == 0 ? 0 : static_cast<int>(std::min<std::size_t>(mHeight, mBitmap.size() / rowBytes));

  // A band of rows at a time keeps the 8-bit inputs small; the rows are
  // shared out between the caller and a worker, each with bands of its own,
  // made here so that the worker needs no memory of its own.
  constexpr int kBandRows = 64;
  struct Band {
    std::vector<std::uint8_t> ink, white;
  };
  Band bands[2];
  for (Band& band : bands) {
    band.ink.resize(static_cast<std::size_t>(width) * kBandRows * 4);
    band.white.resize(white ? static_cast<std::size_t>(width) * kBandRows : 0);
  }
  // Reads shared planes and writes only its own rows of the bitmap, so two calls on separate
  // ranges need no lock.
  const auto renderRows = [&](int from, int to, Band& band) {
    for (int first = from; first < to; first += kBandRows) {
      const int rows = std::min(kBandRows, to - first);
      // Each row of the inputs is written whole: its amounts, zeros past them, or zeros when bare.
      for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        std::uint8_t* inkRow = band.ink.data() + static_cast<std::size_t>(r) * width * 4;
        int n = 0;
        if (row < colour.height && colour.inked(row)) {
          const std::uint16_t* src = colour.row(row);
          n = std::min(width, colour.width) * 4;
          for (int i = 0; i < n; ++i) inkRow[i] = previewAmount(src[i]);
        }
        // The band is reused, so amounts of an earlier row would show through without these zeros.
        std::fill(inkRow + n, inkRow + static_cast<std::size_t>(width) * 4, 0);
        if (white == nullptr) continue;
        std::uint8_t* whiteRow = band.white.data() + static_cast<std::size_t>(r) * width;
        n = 0;
        if (row < white->height && white->inked(row)) {
          const std::uint16_t* src = white->row(row);
          n = std::min(width, white->width);
          for (int i = 0; i < n; ++i) whiteRow[i] = previewAmount(src[i]);
        }
        std::fill(whiteRow + n, whiteRow + width, 0);
      }
      routine(mBitmap.get() + static_cast<std::size_t>(first) * rowBytes, band.ink.data(),
              white ? band.white.data() : nullptr, rows * width, showWhite, background);
    }
  };
  // Half the bands each, split on a band boundary; small pictures stay on
  // the caller, and so does everything when no thread can be started.
  int split = height >= 4 * kBandRows ? (height / 2 / kBandRows) * kBandRows : height;
  {
    // Joined at the end of this block, even if the caller's half throws. The bands and renderRows
    // are declared outside it and so outlive the thread. A height of 2400 splits at 18 x 64 =
    // 1152.
    std::jthread worker;
    if (split < height) {
      try {
        // The bounds are copied into the thread, but the band must go by std::ref, since a copy
        // would not bind to Band&.
        worker = std::jthread(renderRows, split, height, std::ref(bands[1]));
      } catch (const std::system_error&) {
        split = height;
      }
    }
    renderRows(0, split, bands[0]);
  }
}

}  // namespace vemra::printfile
