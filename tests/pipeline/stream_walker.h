// A walker over a whole print-data stream, written from the format's tables
// and independent of the writer: it checks the envelope, record framing,
// padding, record order, the layer layout and the end block, and hands back
// the records for the tests to look into. Any test of a stream can use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vemra::testing {

struct WalkedRecord {
  std::uint16_t code = 0;
  std::size_t offset = 0;  // of the record head
  std::size_t size = 0;    // head, body and padding
  std::vector<std::uint8_t> body;
};

struct WalkedLayer {
  std::vector<std::uint8_t> graphicStart;  // the 0x50 body
  std::uint64_t size = 0;                  // bytes from its 0x50 through its 0x51
  std::uint32_t firstLine = 0;             // of its first 0x56
  std::uint32_t lineRecords = 0;
  std::vector<WalkedRecord> records;       // 0x50 through 0x51
};

struct WalkedStream {
  std::string error;  // empty when the stream is sound
  std::uint32_t jobId = 0;
  std::uint8_t headerKind = 0, layerCount = 0, planes = 0, outputKind = 0;
  std::vector<WalkedRecord> header;   // records between the start block and the first 0x50
  std::vector<WalkedLayer> layers;
  std::vector<WalkedRecord> trailer;  // 0x54, 0x53, 0x65 after the last layer
  std::optional<WalkedRecord> preview;
  std::uint32_t trailerSize = 0;      // as the end block announces it
  std::size_t endBlockOffset = 0;
  std::size_t size = 0;

  const WalkedRecord* find(std::uint16_t code) const {
    for (const auto& r : header) {
      if (r.code == code) return &r;
    }
    for (const auto& r : trailer) {
      if (r.code == code) return &r;
    }
    return nullptr;
  }
};

namespace walker_detail {

inline std::uint32_t be(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace walker_detail

// Everything written to a stream so far (a job's output in a temporary file).
inline std::vector<std::uint8_t> readWholeStream(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
  return out;
}

// The header records in their fixed order; the optional ones may be missing.
inline const std::vector<std::uint16_t>& headerOrder() {
  static const std::vector<std::uint16_t> order = {0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04,
                                                   0x34, 0x2B, 0xB5, 0x05, 0x22, 0x90, 0x08};
  return order;
}

inline bool isRaster(std::uint16_t code) { return code >= 0x57 && code <= 0x64; }

inline std::optional<std::vector<std::uint8_t>> unpackBits(std::span<const std::uint8_t> data, std::size_t start,
                                                           std::size_t lineLength);

// Walks a stream. With lineBytes, every raw or PackBits raster record must fit
// a line of that many bytes as the print-file reader places it: left offset,
// data and right margin (pixels turned back into bytes by the graphic start's
// dot modes) within the line.
inline WalkedStream walkStream(std::span<const std::uint8_t> s, std::optional<std::size_t> lineBytes = std::nullopt) {
  using walker_detail::be;
  WalkedStream out;
  out.size = s.size();
  auto fail = [&out](const std::string& why) {
    if (out.error.empty()) out.error = why;
    return out;
  };
  // Exactly 2432 leading zero bytes.
  if (s.size() < 2432 + 32 + 16) return fail("stream too short");
  for (std::size_t i = 0; i < 2432; ++i) {
    if (s[i] != 0) return fail("non-zero byte in the leading zeros at " + std::to_string(i));
  }
  std::size_t p = 2432;
  const std::uint8_t startMark[] = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x50, 0x00};
  for (std::size_t i = 0; i < 8; ++i) {
    if (s[p + i] != startMark[i]) return fail("start block byte " + std::to_string(i));
  }
  out.jobId = walker_detail::le32(s, p + 8);
  out.headerKind = s[p + 12];
  out.layerCount = s[p + 13];
  out.planes = s[p + 14];
  out.outputKind = s[p + 15];
  for (std::size_t i = 16; i < 32; ++i) {
    if (s[p + i] != 0) return fail("start block tail not zero");
  }
  if (out.headerKind != 4 && out.headerKind != 16 && out.headerKind != 20) return fail("start block kind");
  p += 32;

  // Records up to the end block.
  std::vector<WalkedRecord> records;
  for (;;) {
    if (p + 5 > s.size()) return fail("stream ends before the end block");
    if (s[p] == 0x1B) break;
    if (s[p] != '#' || s[p + 1] != '#') return fail("no record head at " + std::to_string(p));
    if (p % 4 != 0) return fail("record not 4-aligned at " + std::to_string(p));
    WalkedRecord r;
    r.offset = p;
    r.code = static_cast<std::uint16_t>(be(s, p + 2, 2));
    std::size_t headSize = 8, length = 0;
    if (r.code == 0x31 || r.code == 0x32) {
      headSize = 6;
      length = be(s, p + 4, 2);
      if (length != 8) return fail("checksum record length");
    } else {
      if (p + 8 > s.size()) return fail("short record head");
      length = be(s, p + 4, 4);
    }
    if (p + headSize + length > s.size()) return fail("record body runs past the stream");
    r.body.assign(s.begin() + static_cast<std::ptrdiff_t>(p + headSize),
                  s.begin() + static_cast<std::ptrdiff_t>(p + headSize + length));
    std::size_t end = p + headSize + length;
    while (end % 4 != 0) {
      if (end >= s.size() || s[end] != 0) return fail("padding not zero after record at " + std::to_string(p));
      ++end;
    }
    r.size = end - p;
    p = end;
    records.push_back(std::move(r));
  }

  // The end block.
  const std::size_t e = p;
  const std::uint8_t endMark[] = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0};
  if (e + 16 > s.size()) return fail("short end block");
  for (std::size_t i = 0; i < 8; ++i) {
    if (s[e + i] != endMark[i]) return fail("end block byte " + std::to_string(i));
  }
  if (walker_detail::le32(s, e + 8) != out.jobId) return fail("end block job id differs from the start block");
  out.trailerSize = be(s, e + 12, 4);
  out.endBlockOffset = e;
  // Zero fill: up to a multiple of 2048, then one more 2048-byte block.
  const std::size_t afterEnd = e + 16;
  const std::size_t expected = (afterEnd + 2047) / 2048 * 2048 + 2048;
  if (s.size() != expected) {
    return fail("total size " + std::to_string(s.size()) + ", expected " + std::to_string(expected));
  }
  for (std::size_t i = afterEnd; i < s.size(); ++i) {
    if (s[i] != 0) return fail("non-zero byte in the zero fill");
  }

  // Record order: header, (preview for print files), layers, trailer.
  std::size_t i = 0;
  std::size_t lastHeader = 0;
  bool anyHeader = false;
  while (i < records.size() && records[i].code != 0x50 && records[i].code != 0x54 && records[i].code != 0x65) {
    const auto& order = headerOrder();
    std::size_t at = 0;
    while (at < order.size() && order[at] != records[i].code) ++at;
    if (at == order.size()) return fail("unexpected header record " + std::to_string(records[i].code));
    if (anyHeader && at <= lastHeader) return fail("header record out of order: " + std::to_string(records[i].code));
    anyHeader = true;
    lastHeader = at;
    out.header.push_back(records[i++]);
  }
  for (const std::uint16_t required : {0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x05, 0x08}) {
    if (out.find(required) == nullptr) return fail("missing header record " + std::to_string(required));
  }
  if (out.outputKind == 1 && i < records.size() && records[i].code == 0x65) out.preview = records[i++];
  while (i < records.size() && records[i].code == 0x50) {
    WalkedLayer layer;
    layer.graphicStart = records[i].body;
    if (layer.graphicStart.size() != 16) return fail("graphic start length");
    if (i + 1 >= records.size() || records[i + 1].code != 0x0B) return fail("graphic start without compression");
    bool lineSeen = false;
    int coding = 1;  // the reader starts each graphic with PackBits
    const std::uint8_t dotModes = layer.graphicStart[13];
    for (;;) {
      if (i >= records.size()) return fail("layer without graphic end");
      const auto& r = records[i];
      layer.records.push_back(r);
      layer.size += r.size;
      ++i;
      if (r.code == 0x51) break;
      if (r.code == 0x50 && layer.records.size() > 1) return fail("graphic start inside a layer");
      if (r.code == 0x0B) {
        if (r.body.size() != 8 || r.body[0] > 2) return fail("compression record");
        coding = r.body[0];
      } else if (r.code == 0x56) {
        if (r.body.size() != 8) return fail("line-number length");
        if (!lineSeen) layer.firstLine = be(r.body, 0, 2);
        lineSeen = true;
        ++layer.lineRecords;
      } else if (isRaster(r.code)) {
        if (!lineSeen) return fail("raster record before any line number");
        if (r.body.size() < 4) return fail("raster record without sub-head");
        if (lineBytes && coding != 2) {
          const bool white = r.code >= 0x5B;
          const bool twoBit = ((white ? dotModes >> 2 : dotModes) & 3) != 0;
          const std::size_t left = (be(r.body, 0, 2) >> 3) * (twoBit ? 2 : 1);
          const std::size_t right = (be(r.body, 2, 2) >> 3) * (twoBit ? 2 : 1);
          const std::span<const std::uint8_t> data(r.body.data() + 4, r.body.size() - 4);
          std::size_t end = left + data.size();
          if (coding == 1) {
            const auto line = unpackBits(data, left, *lineBytes);
            if (!line) return fail("PackBits raster record runs past the line");
            end = line->size();
          }
          if (end + right > *lineBytes) return fail("raster record does not fit the line at " + std::to_string(r.offset));
        }
      } else if (r.code != 0x50 && r.code != 0x31) {
        return fail("unexpected record in a layer: " + std::to_string(r.code));
      }
    }
    const auto& end = layer.records.back();
    if (end.body.size() != 16 || be(end.body, 0, 4) != layer.firstLine) return fail("graphic end first line");
    out.layers.push_back(std::move(layer));
  }
  for (; i < records.size(); ++i) out.trailer.push_back(records[i]);
  if (out.layers.size() != out.layerCount) return fail("layer count differs from the start block");

  // Trailer: 0x54 with one entry per layer, 0x53, and the preview last for printer jobs.
  if (!out.layers.empty()) {
    std::size_t t = 0;
    if (t >= out.trailer.size() || out.trailer[t].code != 0x54) return fail("no job layout after the layers");
    const auto& layout = out.trailer[t++];
    if (layout.body.size() != 32 * out.layers.size()) return fail("job layout length");
    for (std::size_t l = 0; l < out.layers.size(); ++l) {
      std::span<const std::uint8_t> entry(layout.body.data() + 32 * l, 32);
      const auto& layer = out.layers[l];
      if (!std::equal(entry.begin(), entry.begin() + 16, layer.graphicStart.begin())) {
        return fail("layout entry does not repeat its graphic start");
      }
      if (be(entry, 16, 4) != layer.size) return fail("layout entry size of layer " + std::to_string(l));
      if (be(entry, 20, 4) != layer.firstLine) return fail("layout entry first line");
      if (be(entry, 24, 4) != layer.lineRecords) return fail("layout entry line records");
      if (be(entry, 28, 4) != 0) return fail("layout entry tail");
    }
    if (t >= out.trailer.size() || out.trailer[t].code != 0x53 || out.trailer[t].body.size() != 136) {
      return fail("no 136-byte dot-count record after the layout");
    }
    for (std::uint8_t k = 0; k < 8; ++k) {
      const auto& body = out.trailer[t].body;
      if (body[16 * k] != k || body[16 * k + 1] || body[16 * k + 2] || body[16 * k + 3]) return fail("dot entry head");
    }
    std::uint32_t trailerBytes = static_cast<std::uint32_t>(layout.size + out.trailer[t].size);
    ++t;
    if (out.outputKind == 2 && t < out.trailer.size() && out.trailer[t].code == 0x65) {
      out.preview = out.trailer[t];
      trailerBytes += static_cast<std::uint32_t>(out.trailer[t].size);
      ++t;
    }
    if (t != out.trailer.size()) return fail("unexpected record in the trailer");
    if (trailerBytes != out.trailerSize) return fail("end block trailer size " + std::to_string(out.trailerSize) +
                                                     ", trailer holds " + std::to_string(trailerBytes));
  }
  return out;
}

// PackBits decoding as the print-file reader does it, into a line of lineLength
// bytes from position start; nothing when the data run past the line.
inline std::optional<std::vector<std::uint8_t>> unpackBits(std::span<const std::uint8_t> data, std::size_t start,
                                                           std::size_t lineLength) {
  std::vector<std::uint8_t> line(lineLength, 0);
  std::size_t pos = start, i = 0;
  while (i < data.size()) {
    const std::uint8_t c = data[i++];
    if (c < 128) {
      const std::size_t n = c + 1u;
      if (i + n > data.size() || pos + n > lineLength) return std::nullopt;
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + n),
                line.begin() + static_cast<std::ptrdiff_t>(pos));
      i += n;
      pos += n;
    } else {
      if (i == data.size()) break;
      const std::size_t n = 257u - c;
      if (pos + n > lineLength) return std::nullopt;
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(pos), n, data[i++]);
      pos += n;
    }
  }
  line.resize(pos);
  return line;
}

// The line numbers of the line-number records (0x56) of the stream's layers, in order.
inline std::vector<unsigned> lineNumbers(const WalkedStream& walked) {
  std::vector<unsigned> lines;
  for (const auto& layer : walked.layers) {
    for (const auto& record : layer.records) {
      if (record.code == 0x56 && record.body.size() >= 2) lines.push_back(record.body[0] << 8 | record.body[1]);
    }
  }
  return lines;
}

}  // namespace vemra::testing
