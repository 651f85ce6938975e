// The transparency side file (see side_file.h). Records follow the print-data
// framing: "##", 16-bit code, 32-bit length, payload, zero padding to 4 bytes;
// numbers big-endian.
#include "pipeline/colour/side_file.h"

#include <algorithm>

#include "platform/bytes.h"

namespace vemra::pipeline {
namespace {

// Bands of RGB become records on the making side, and those records become scale factors for ink
// planes on the applying side. QOMakeTransFile reduces a row to grey, encodeTransLine trims and
// packs it, and the writer callback receives the result. On the way back, QOGetTransFile calls
// Get1LineTransFile until the held line reaches the wanted number. A line with nothing but 255
// leaves no record, so the reader fills such gaps with 255. The reader moves forward through the
// file, so bands must be requested in rising line order.
constexpr std::size_t kDataHead = 12;
// Both limits keep the block's first byte readable as a signed count: 127 repeats give 1 - 127 =
// -126, and 128 literals give 127, the largest value that is still not negative.
constexpr int kMaxRepeat = 127;
constexpr int kMaxLiteral = 128;

// The length counts the payload without its padding, so a reader has to work out the padding again
// from the length.
void appendRecordHead(ByteWriter& w, std::uint16_t code, std::uint32_t length) {
  w.u8('#');
  w.u8('#');
  w.be16(code);
  w.be32(length);
}

// The outer remainder turns 4 into 0 for lengths that are already aligned: length 7 gets one zero,
// length 8 gets none.
void pad(ByteWriter& w, std::uint32_t length) { w.zeros((4 - length % 4) % 4); }

// The weights add up to 10, so white stays exactly 255 (2550 / 10) and counts as "leave alone";
// pure red gives 765 / 10 = 76.
std::uint8_t greyOf(const std::uint8_t* p) { return static_cast<std::uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10); }

// Needs at least 4 bytes in head; the length field is left for the caller to check.
bool isRecord(std::span<const std::uint8_t> head, std::uint16_t code) {
  return head[0] == '#' && head[1] == '#' && ((head[2] << 8) | head[3]) == code;
}

// Reads exactly n bytes; false on a short read.
bool readExactly(std::ifstream& in, std::uint8_t* out, std::size_t n, std::size_t& got) {
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  got = static_cast<std::size_t>(in.gcount());
  return got == n;
}

// Decodes runs from data into span; false when they do not fill it exactly.
bool decodeRuns(std::span<const std::uint8_t> data, std::span<std::uint8_t> span) {
  // out never exceeds span.size(), so the subtraction in the bounds checks below cannot wrap
  // around.
  std::size_t in = 0, out = 0;
  while (in < data.size()) {
    const auto c = static_cast<std::int8_t>(data[in++]);
    if (c < 0) {
      // A negative count byte c stands for 1 - c copies of the next byte: -2 gives 3 copies.
      const std::size_t n = static_cast<std::size_t>(1 - c);
      if (in >= data.size() || n > span.size() - out) return false;
      std::fill_n(span.begin() + static_cast<std::ptrdiff_t>(out), n, data[in++]);
      out += n;
    } else {
      const std::size_t n = static_cast<std::size_t>(c) + 1;
      if (n > data.size() - in || n > span.size() - out) return false;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(in), n, span.begin() + static_cast<std::ptrdiff_t>(out));
      in += n;
      out += n;
    }
  }
  // Runs that end early are an error too, not just runs that would overflow the span.
  return out == span.size();
}

}  // namespace

// Literals are collected lazily: literalStart marks the first byte not yet written, and bytes stay
// pending until a run of 3 or more, or the end of the span, flushes them.
std::vector<std::uint8_t> compressTransSpan(std::span<const std::uint8_t> span) {
  std::vector<std::uint8_t> out;
  std::size_t literalStart = 0, i = 0;
  auto flushLiterals = [&](std::size_t end) {
    while (literalStart < end) {
      const std::size_t n = std::min<std::size_t>(end - literalStart, kMaxLiteral);
      out.push_back(static_cast<std::uint8_t>(n - 1));
      out.insert(out.end(), span.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 span.begin() + static_cast<std::ptrdiff_t>(literalStart + n));
      literalStart += n;
    }
  };
  while (i < span.size()) {
    std::size_t run = 1;
    while (i + run < span.size() && span[i + run] == span[i]) ++run;
    // A run of 1 or 2 would take as much room or more as a repeat block, so it stays among the
    // pending literals.
    if (run < 3) {
      i += run;
      continue;
    }
    // Pending literals have to go out before the repeat block, or the decoder would place the
    // bytes in the wrong order.
    flushLiterals(i);
    // Repeat blocks of at most 127; a tail shorter than 3 joins the literals.
    while (run >= 3) {
      // A run of 130 becomes blocks of 127 and 3; a run of 128 becomes one block of 127 and a
      // single byte left for the literals.
      const std::size_t n = std::min<std::size_t>(run, kMaxRepeat);
      out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - static_cast<int>(n))));
      out.push_back(span[i]);
      i += n;
      run -= n;
    }
    literalStart = i;
    i += run;
  }
  flushLiterals(span.size());
  return out;
}

std::vector<std::uint8_t> encodeTransLine(std::span<const std::uint8_t> line, std::uint16_t lineNumber) {
  std::vector<std::uint8_t> out;
  // Margins of 255 are cut from both ends and stored as two counts, so just the span between them
  // needs data.
  const auto first = std::find_if(line.begin(), line.end(), [](std::uint8_t v) { return v != 255; });
  if (first == line.end()) return out;
  const auto last = std::find_if(line.rbegin(), line.rend(), [](std::uint8_t v) { return v != 255; });
  const auto left = static_cast<std::size_t>(first - line.begin());
  const auto right = static_cast<std::size_t>(last - line.rbegin());
  const auto span = line.subspan(left, line.size() - left - right);

  const std::vector<std::uint8_t> packed = compressTransSpan(span);
  // The record has no compression flag: the reader takes data shorter than the span as runs and
  // data of equal length as raw bytes. Packed data must therefore be strictly shorter than the
  // span. For a span of 100 it is used at 98 bytes or fewer; a span of 1 is stored raw.
  const bool compressed = packed.size() < span.size() * 99 / 100;
  const std::span<const std::uint8_t> data = compressed ? std::span<const std::uint8_t>(packed) : span;

  ByteWriter w(out);
  appendRecordHead(w, kSideFileLineCode, 8);
  w.be16(lineNumber);
  w.zeros(6);
  // The 4 extra bytes are the two margin counts, which belong to the payload.
  const auto length = static_cast<std::uint32_t>(data.size() + 4);
  appendRecordHead(w, kSideFileDataCode, length);
  w.be16(static_cast<std::uint16_t>(left));
  w.be16(static_cast<std::uint16_t>(right));
  w.bytes(data);
  pad(w, length);
  return out;
}

MakeTransFileHandle OpenQOMakeTransFileParam(SideFileWriter writer, std::int32_t width, std::uint8_t resolution,
                                             std::uint8_t pageSize, int* error) {
  auto maker = std::make_unique<MakeTransFileParam>();
  maker->writer = std::move(writer);
  maker->width = std::max(0, width);
  maker->line.resize(static_cast<std::size_t>(maker->width));
  if (maker->writer) {
    std::vector<std::uint8_t> header;
    ByteWriter w(header);
    appendRecordHead(w, kSideFileHeaderCode, 8);
    w.be16(static_cast<std::uint16_t>(maker->width));
    w.u8(resolution);
    w.u8(pageSize);
    w.zeros(4);
    // A failed header write drops the maker and passes the writer's code on, so the caller gets an
    // empty handle.
    if (const int rc = maker->writer(header); rc < 0) {
      if (error) *error = rc;
      return nullptr;
    }
  }
  if (error) *error = 0;
  return maker;
}

int QOMakeTransFile(MakeTransFileParam* maker, const std::uint8_t* rgb, std::int32_t width, std::int32_t lines,
                    std::int32_t firstLine) {
  if (!maker) return kSideFileNoMaker;
  // The width is checked before the null tests, so a mismatch is reported even for a band without
  // data.
  if (width != maker->width) return kSideFileBandWidth;
  if (!rgb || !maker->writer) return 0;
  for (std::int32_t i = 0; i < lines; ++i) {
    const std::uint8_t* row = rgb + static_cast<std::size_t>(i) * static_cast<std::size_t>(width) * 3;
    // The maker's line buffer is reused for each row; encodeTransLine copies what it needs into
    // its own result.
    for (std::int32_t j = 0; j < width; ++j) maker->line[static_cast<std::size_t>(j)] = greyOf(row + 3 * j);
    const auto records = encodeTransLine(maker->line, static_cast<std::uint16_t>(firstLine + i));
    if (records.empty()) continue;
    // A writer failure ends the band at once; records of earlier rows have already been handed
    // over.
    if (const int rc = maker->writer(records); rc < 0) return rc;
  }
  return 0;
}

int CloseQOMakeTransFileParam(MakeTransFileHandle& maker) {
  if (!maker) return kSideFileCloseNull;
  maker.reset();
  return 0;
}

ApplyTransFileHandle OpenQOApplyTransFileParam(const std::string& path, bool white, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return ApplyTransFileHandle();
  };
  auto reader = std::make_unique<_APPLY_TRANS_FILE_PARAM>();
  reader->file.open(path, std::ios::binary);
  if (!reader->file) return fail(kSideFileOpenFailed);
  // 16 bytes cover the 8-byte record head and the 8-byte payload, whose first two bytes are the
  // width.
  std::uint8_t head[16];
  std::size_t got = 0;
  if (!readExactly(reader->file, head, sizeof head, got) || !isRecord(head, kSideFileHeaderCode))
    return fail(kSideFileBadHeader);
  reader->white = white;
  reader->width = (head[8] << 8) | head[9];
  reader->line.assign(static_cast<std::size_t>(reader->width), 255);
  if (error) *error = 0;
  return reader;
}

// Unlike the maker's close, an empty handle is accepted here and gives 0.
int CloseQOApplyTransFileParam(ApplyTransFileHandle& reader) {
  reader.reset();
  return 0;
}

int Get1LineTransFile(_APPLY_TRANS_FILE_PARAM* r) {
  std::uint8_t head[16];
  std::size_t got = 0;
  if (!readExactly(r->file, head, sizeof head, got)) {
    // Running out exactly between records is the normal end: INT_MAX lies beyond any wanted line,
    // which stops further reads. A partial record is an error instead.
    if (got == 0) {
      r->heldLine = INT_MAX;
      return 0;
    }
    return kSideFileBadLineRecord;
  }
  if (!isRecord(head, kSideFileLineCode)) return kSideFileBadLineRecord;
  r->heldLine = (head[8] << 8) | head[9];

  std::uint8_t dataHead[kDataHead];
  if (!readExactly(r->file, dataHead, sizeof dataHead, got) || !isRecord(dataHead, kSideFileDataCode))
    return kSideFileBadDataRecord;
  ByteReader hr(dataHead);
  hr.skip(4);
  const std::uint32_t length = hr.be32();
  const std::uint32_t left = hr.be16(), right = hr.be16();
  if (length < 4) return kSideFileBadDataRecord;
  const std::size_t n = length - 4;
  const std::size_t width = static_cast<std::size_t>(r->width);
  // The margins are tested first so that width - (left + right) cannot wrap; after that, n is at
  // most the span.
  if (left + right > width || n > width - (left + right)) return kSideFileSpanTooLong;
  const std::size_t span = width - left - right;

  // The margins are not in the data, so the whole line is reset to 255 before the span is written.
  std::fill(r->line.begin(), r->line.end(), 255);
  r->data.resize(n);
  if (!readExactly(r->file, r->data.data(), n, got)) return kSideFileShortData;
  if (n < span) {
    // A length of 4 means no data bytes at all; the span then keeps its 255.
    if (length >= 5 && !decodeRuns(r->data, std::span(r->line).subspan(left, span))) return kSideFileBadRuns;
  } else {
    std::copy(r->data.begin(), r->data.end(), r->line.begin() + static_cast<std::ptrdiff_t>(left));
  }
  // Skipping the padding puts the stream at the next record head.
  r->file.ignore((4 - length % 4) % 4);
  return 0;
}

int QOGetTransFile(_APPLY_TRANS_FILE_PARAM* r, std::int32_t width, std::int32_t first, std::int32_t lines,
                   std::uint8_t* out) {
  if (!r) return kSideFileBadRuns;
  if (width != r->width) return kSideFileWidthDiffers;
  for (std::int32_t i = 0; i < lines; ++i) {
    const std::int32_t wanted = first + i;
    while (r->heldLine < wanted)
      if (const int rc = Get1LineTransFile(r); rc < 0) return rc;
    std::uint8_t* row = out + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    if (r->heldLine == wanted)
      std::copy(r->line.begin(), r->line.end(), row);
    else
      std::fill_n(row, width, 255);
  }
  return 0;
}

// Does not touch the file. The returned pointer refers to the reader's own buffer, so its contents
// change with the next Get1LineTransFile and it is invalid once the reader is closed.
int QOGetTransFile(_APPLY_TRANS_FILE_PARAM* r, std::int32_t line, std::int32_t* width, std::uint8_t** data) {
  if (r && r->heldLine == line) {
    *width = r->width;
    *data = r->line.data();
  } else {
    *width = 0;
    *data = nullptr;
  }
  return 0;
}

namespace {

// The template flags pick the planes at compile time. Colour scales linearly and white goes
// through wConvTable, so value 128 turns 4080 into 2048 in a colour plane but 681 in the white
// plane.
template <bool kColour, bool kWhite>
void applyTrans(std::uint16_t* const* planes, const std::uint8_t* t, int count, int start) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t v = t[i];
    // Both scales leave a sample unchanged at 255, so skipping saves work without changing the
    // result.
    if (v == 255 && kColour) continue;
    const int s = start + i;
    if constexpr (kColour)
      for (int c = 0; c < 4; ++c) planes[c][s] = static_cast<std::uint16_t>(v * planes[c][s] / 255);
    if constexpr (kWhite)
      planes[4][s] = static_cast<std::uint16_t>(std::uint64_t{wConvTable[v]} * planes[4][s] / 65535);
  }
}

}  // namespace

void QOApplyTransFileCMYKW(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start) {
  applyTrans<true, true>(planes, transparency, count, start);
}
void QOApplyTransFileCMYK(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start) {
  applyTrans<true, false>(planes, transparency, count, start);
}
void QOApplyTransFileW(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start) {
  applyTrans<false, true>(planes, transparency, count, start);
}

}  // namespace vemra::pipeline
