// A checker of whole stored print files, written from the print-data stream's
// layout and independent of the editors: leading zeros, the job start block,
// the header records in their order, the preview where the start block says,
// each layer from its graphic start to its graphic end, the footer (layout,
// dot counts, at most one special-ink record), the end block's footer length
// and the zero fill. It hands back what it found for the tests to compare.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemra::testing {

// The head is 8 bytes: two '#', a 2-byte code and a 4-byte body length, both big-endian. `size`
// therefore covers more than `body` holds, and the sizes of a layer's records add up to its length
// in the file.
struct FileRecord {
  int code = 0;
  std::size_t offset = 0;  // of its head
  std::size_t size = 0;    // head, body and fill
  std::vector<std::uint8_t> body;  // the length's bytes, without the fill
};

// The ink flags in `before` are kept apart because `size` leaves them out: it sums `records`, and
// that sum must equal the length in the layer's layout entry. Flags met after the graphic start do
// count.
struct FileLayer {
  std::vector<FileRecord> before;   // ink flags ahead of the graphic start
  std::vector<std::uint8_t> start;  // the graphic-start body
  std::vector<FileRecord> records;  // graphic start through graphic end
  std::uint64_t size = 0;
  // The line number in force at the first raster record. A layer without raster records gives its
  // first line number instead, or 0 if it has none.
  std::uint32_t firstLine = 0;
  std::uint32_t lineRecords = 0;
};

// A failed check hands back what was gathered up to that point, so a test must look at `error`
// before it relies on the other members.
struct CheckedFile {
  std::string error;  // empty when the file is sound
  std::vector<std::uint8_t> start;  // the start block's 27-byte body
  std::vector<FileRecord> header;
  // Filled from right after the header when start byte 10 is 1, or from the footer when it is 2. A
  // footer preview also stays in `footer`; one after the header is not in `header`.
  std::optional<FileRecord> preview;
  std::vector<FileLayer> layers;
  std::vector<FileRecord> footer;

  // The header is searched before the footer and the first match wins; layers are not searched.
  // The pointer refers into this object's vectors, so it must not outlive the object, and calling
  // this on a temporary leaves it dangling.
  const FileRecord* find(int code) const {
    for (const auto* list : {&header, &footer}) {
      for (const auto& r : *list) {
        if (r.code == code) return &r;
      }
    }
    return nullptr;
  }
  // The raster records of every layer, in file order.
  std::vector<FileRecord> rasters() const;
};

namespace checker_detail {

// Reads `n` bytes as a big-endian number, so 02 58 with n = 2 gives 600. There is no bounds check:
// callers establish the length first. `n` may be at most 4, since further bytes would push the top
// ones out of the 32-bit result.
inline std::uint32_t be(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Raster codes come in three separate runs, ends included. Inside a layer a record with such a
// code needs a line number before it and a body of at least 4 bytes.
inline bool isRaster(int code) {
  return (code >= 0x57 && code <= 0x64) || (code >= 0x93 && code <= 0x96) || (code >= 0xAB && code <= 0xAE);
}

// Header records in the order the stream gives them, with their fixed lengths
// (0 where the length varies).
struct HeaderRecord {
  int code;
  std::uint32_t length;
  bool required;
};
// The position in this table is the rule: the search moves forward from the entry after the last
// match, so a repeated record fails as out of order just as a misplaced one does. A new record has
// to be inserted at its place in the stream, ahead of 0x08, which ends the header.
inline constexpr HeaderRecord kHeaderOrder[] = {
    {0x6F, 4, false},  {0x70, 16, false}, {0x71, 64, false}, {0x33, 32, false}, {0x2D, 32, true},
    {0x2C, 32, true},  {0x04, 32, true},  {0x34, 0, false},  {0x2B, 8, false},  {0xB5, 8, false},
    {0x05, 8, false},  {0x22, 0, false},  {0x90, 8, false},  {0x08, 8, true},
};

}  // namespace checker_detail

// Returns copies, bodies included, so the result may outlive the checked file. It is defined down
// here because `isRaster` is declared after the struct.
inline std::vector<FileRecord> CheckedFile::rasters() const {
  std::vector<FileRecord> out;
  for (const auto& layer : layers) {
    for (const auto& r : layer.records) {
      if (checker_detail::isRaster(r.code)) out.push_back(r);
    }
  }
  return out;
}

// A file that cannot be opened gives the same empty result as an empty file; a test that must tell
// them apart has to check that the file exists.
inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // Opening at the end makes `tellg` report the size. It reports -1 on failure, which is raised to
  // 0 here because the cast would otherwise turn it into a huge allocation.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Drops the tail that was not filled if the read delivered fewer bytes than the size promised.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// Works in passes: the framing of the records first, then the end block and fill, and then the
// meaning of the records in file order. The later passes can index `records` without looking at
// raw bounds again. The result owns copies of the bytes, so the span need not outlive the call.
inline CheckedFile checkPrintFile(std::span<const std::uint8_t> s) {
  using checker_detail::be;
  CheckedFile out;
  // Keeps the first reason and returns a copy of the result so far, which lets each check end the
  // function in one statement.
  auto fail = [&out](const std::string& why) {
    if (out.error.empty()) out.error = why;
    return out;
  };
  constexpr std::size_t kZeros = 2432;
  // The smallest size is 2432 + 32 + 16 + 2048 = 4528 bytes. Passing this is what allows the zero
  // loop and the start block below to be read without further bounds checks.
  if (s.size() < kZeros + 32 + 16 + 2048) return fail("file too short");
  for (std::size_t i = 0; i < kZeros; ++i) {
    if (s[i] != 0) return fail("leading zeros end at " + std::to_string(i));
  }
  std::size_t p = kZeros;
  const std::uint8_t startMark[] = {0x1B, '|', '1', '0', '@'};
  if (!std::equal(startMark, startMark + 5, s.begin() + static_cast<std::ptrdiff_t>(p))) return fail("no start block");
  // The mark takes 5 of the block's 32 bytes and the body the other 27. Indexes into `st` count
  // from the body, so `st[1]` is byte 6 of the block.
  out.start.assign(s.begin() + static_cast<std::ptrdiff_t>(p + 5), s.begin() + static_cast<std::ptrdiff_t>(p + 32));
  const auto& st = out.start;
  if (st[0] != 12 || st[1] != 'P' || st[2] != 0) return fail("start block type, kind or byte 2");
  for (std::size_t i = 11; i < 27; ++i) {
    if (st[i] != 0) return fail("start block byte " + std::to_string(i) + " not zero");
  }
  if (st[10] > 2) return fail("preview placement " + std::to_string(st[10]));
  p += 32;

  // Records (and zero runs between them) up to the end block.
  std::vector<FileRecord> records;
  for (;;) {
    if (p >= s.size()) return fail("file ends before its end block");
    // A record begins with '#' and the end block with 0x1B, so a zero here can be neither and is
    // stepped over.
    if (s[p] == 0) {
      ++p;
      continue;
    }
    // Tested at record boundaries alone: bodies are jumped over by their length, so a 0x1B inside
    // one does not end the loop.
    if (s[p] == 0x1B) break;
    if (p + 8 > s.size() || s[p] != '#' || s[p + 1] != '#') return fail("no record at " + std::to_string(p));
    FileRecord r;
    r.offset = p;
    r.code = static_cast<int>(be(s, p + 2, 2));
    const std::size_t length = be(s, p + 4, 4);
    // This must come before the body is copied, as the length is taken from the file and may be
    // anything up to 32 bits.
    if (p + 8 + length > s.size()) return fail("record body runs past the file at " + std::to_string(p));
    r.body.assign(s.begin() + static_cast<std::ptrdiff_t>(p + 8), s.begin() + static_cast<std::ptrdiff_t>(p + 8 + length));
    std::size_t end = p + 8 + length;
    // The fill runs to a multiple of four of the file offset, not of the body length. A 5-byte
    // body at offset 2464 ends at 2477, takes three zeros to 2480, and the record's size is 16.
    for (; end % 4 != 0; ++end) {
      if (end >= s.size() || s[end] != 0) return fail("record fill not zero at " + std::to_string(p));
    }
    r.size = end - p;
    p = end;
    records.push_back(std::move(r));
  }

  // End block and zero fill.
  const std::size_t e = p;
  const std::uint8_t endMark[] = {0x1B, '|', '1', '0', '$', 0, 0, 0};
  if (e + 16 > s.size() || !std::equal(endMark, endMark + 8, s.begin() + static_cast<std::ptrdiff_t>(e))) {
    return fail("no end block at " + std::to_string(e));
  }
  // The end block is 16 bytes: the 8-byte mark, four bytes equal to bytes 3 to 6 of the start
  // body, and the footer length.
  if (!std::equal(st.begin() + 3, st.begin() + 7, s.begin() + static_cast<std::ptrdiff_t>(e + 8))) {
    return fail("end block job time differs from the start block's");
  }
  const std::uint32_t footerLength = be(s, e + 12, 4);
  // Rounds the end of the end block up to 2048 and adds another 2048. With e = 10000 the block
  // ends at 10016, which rounds to 10240, so the file must be 12288 bytes long. A block that ends
  // on a boundary gets exactly 2048 zeros.
  const std::size_t filled = (e + 16 + 2047) / 2048 * 2048 + 2048;
  if (s.size() != filled) return fail("size " + std::to_string(s.size()) + ", zero fill wants " + std::to_string(filled));
  for (std::size_t i = e + 16; i < s.size(); ++i) {
    if (s[i] != 0) return fail("zero fill holds a non-zero byte");
  }

  // Header, in order, through the head-move record.
  std::size_t i = 0, order = 0;
  for (; i < records.size(); ++i) {
    const auto& r = records[i];
    std::size_t at = order;
    while (at < std::size(checker_detail::kHeaderOrder) && checker_detail::kHeaderOrder[at].code != r.code) ++at;
    if (at == std::size(checker_detail::kHeaderOrder)) return fail("header record out of order: " + std::to_string(r.code));
    // Entries jumped over must be optional. After 0x2D `order` is 5; if 0x04 comes next it is
    // found at 6, and the skipped entry 5, the required 0x2C, gives "header lacks record 44".
    for (std::size_t skipped = order; skipped < at; ++skipped) {
      if (checker_detail::kHeaderOrder[skipped].required) {
        return fail("header lacks record " + std::to_string(checker_detail::kHeaderOrder[skipped].code));
      }
    }
    const auto length = checker_detail::kHeaderOrder[at].length;
    if (length != 0 && r.body.size() != length) return fail("header record length of " + std::to_string(r.code));
    out.header.push_back(r);
    order = at + 1;
    // Leaves `i` on the head-move record, so reaching the end of `records` below means that none
    // was found.
    if (r.code == 0x08) break;
  }
  if (i == records.size()) return fail("no head-move record");
  ++i;
  if (st[10] == 1) {
    if (i >= records.size() || records[i].code != 0x65) return fail("no preview after the header");
    out.preview = records[i++];
  }

  // Layers, each with the ink-flag records (0x73) that stand ahead of it.
  for (;;) {
    // Looks ahead without moving `i`. Ink flags with no graphic start behind them are thus left
    // for the footer, where they fail as a missing job layout.
    std::size_t at = i;
    while (at < records.size() && records[at].code == 0x73) ++at;
    if (at >= records.size() || records[at].code != 0x50) break;
    FileLayer layer;
    layer.before.assign(records.begin() + static_cast<std::ptrdiff_t>(i), records.begin() + static_cast<std::ptrdiff_t>(at));
    i = at;
    // `i` stays on the graphic start, so the loop below takes it as the layer's first record and
    // counts its size.
    layer.start = records[i].body;
    if (layer.start.size() != 16) return fail("graphic start length");
    const auto& gs = layer.start;
    if (gs[0] > 1 || gs[1] > 3 || gs[5] > 1) return fail("graphic start flags");
    for (const std::size_t at : {std::size_t{6}, std::size_t{8}}) {
      const auto dpi = be(gs, at, 2);
      if (dpi != 600 && dpi != 900 && dpi != 1200) return fail("graphic start resolution " + std::to_string(dpi));
    }
    // The compression record follows the graphic start, behind any ink flags.
    std::size_t coding = i + 1;
    while (coding < records.size() && records[coding].code == 0x73) ++coding;
    // This is a look-ahead too: the flags and the compression record are collected and checked in
    // the loop that follows.
    if (coding >= records.size() || records[coding].code != 0x0B) return fail("graphic start without compression after it");
    // `line` is the latest number, `firstLine` the one in force at the first raster record,
    // `anyLine` the first number seen. Numbers 100 and 101 followed by a raster record give a
    // first line of 101, not 100.
    std::optional<std::uint32_t> line, firstLine, anyLine;
    for (;;) {
      if (i >= records.size()) return fail("layer without graphic end");
      const auto& r = records[i++];
      layer.records.push_back(r);
      layer.size += r.size;
      if (r.code == 0x51) break;
      if (r.code == 0x50) {
        // The layer's own graphic start arrives here as its first record and passes; a second one
        // means the graphic end is missing.
        if (layer.records.size() > 1) return fail("graphic start inside a layer");
      } else if (r.code == 0x0B) {
        // 255 stands in for the type of an empty body so that byte 0 is not read; the length test
        // then refuses the record.
        const auto type = r.body.empty() ? 255 : r.body[0];
        if (r.body.size() != 8 || (type > 2 && type != 16 && type != 17)) return fail("compression record");
      } else if (r.code == 0x56) {
        if (r.body.size() != 8) return fail("line-number length");
        line = be(r.body, 0, 2);
        if (!anyLine) anyLine = line;
        ++layer.lineRecords;
      } else if (checker_detail::isRaster(r.code)) {
        if (!line) return fail("raster record before any line number");
        if (r.body.size() < 4) return fail("raster record without its sub-head");
        if (!firstLine) firstLine = line;
      } else if (r.code != 0x73) {
        return fail("unexpected record in a layer: " + std::to_string(r.code));
      }
    }
    layer.firstLine = firstLine.value_or(anyLine.value_or(0));
    // The loop above can leave without failing just at 0x51, so the last record is the graphic
    // end.
    const auto& end = layer.records.back();
    if (end.body.size() != 16 || be(end.body, 0, 4) != layer.firstLine) {
      return fail("graphic end of layer " + std::to_string(out.layers.size()) + " gives another first line");
    }
    out.layers.push_back(std::move(layer));
  }
  if (out.layers.size() != st[8]) {
    return fail("start block gives " + std::to_string(st[8]) + " layers, the file holds " +
                std::to_string(out.layers.size()));
  }

  // Footer: layout, dot counts, at most one special-ink record, the preview
  // where the start block puts it; its length is what the end block gives.
  const std::size_t footerFrom = i;
  for (; i < records.size(); ++i) out.footer.push_back(records[i]);
  std::size_t f = 0;
  const auto& fo = out.footer;
  if (f >= fo.size() || fo[f].code != 0x54) return fail("no job layout after the layers");
  const auto& layout = fo[f++].body;
  // A file without layers still needs the layout record, with an empty body.
  if (layout.size() != 32 * out.layers.size()) return fail("job layout length");
  for (std::size_t l = 0; l < out.layers.size(); ++l) {
    // An entry is the 16-byte graphic-start body followed by four 4-byte numbers: layer length,
    // first line, count of line-number records, and zero.
    const std::span<const std::uint8_t> entry(layout.data() + 32 * l, 32);
    const auto& layer = out.layers[l];
    const std::string which = " of layout entry " + std::to_string(l);
    if (!std::equal(entry.begin(), entry.begin() + 16, layer.start.begin())) return fail("graphic start" + which);
    if (be(entry, 16, 4) != layer.size) return fail("layer length" + which);
    if (be(entry, 20, 4) != layer.firstLine) return fail("first line" + which);
    if (be(entry, 24, 4) != layer.lineRecords) return fail("line-number records" + which);
    if (be(entry, 28, 4) != 0) return fail("tail" + which);
  }
  if (f >= fo.size() || fo[f].code != 0x53) return fail("no dot-count record after the layout");
  const auto& dots = fo[f++].body;
  // 64 bytes hold eight entries of 8 bytes; the two longer forms hold eight entries of 16, and 136
  // has 8 bytes more behind them.
  if (dots.size() != 64 && dots.size() != 128 && dots.size() != 136) return fail("dot-count record length");
  const std::size_t entrySize = dots.size() == 64 ? 8 : 16;
  for (std::size_t k = 0; k < 8; ++k) {
    if (dots[entrySize * k] != k || dots[entrySize * k + 1] || dots[entrySize * k + 2] || dots[entrySize * k + 3]) {
      return fail("dot-count entry " + std::to_string(k));
    }
  }
  if (f < fo.size() && fo[f].code == 0xA6) {
    if (fo[f].body.size() != 40) return fail("special-ink record length");
    ++f;
  }
  if (st[10] == 2) {
    if (f >= fo.size() || fo[f].code != 0x65) return fail("no preview in the footer");
    out.preview = fo[f++];
  }
  // Each footer record taken so far moved `f` on, so anything left over is refused: a second
  // special-ink record, or a preview that the start block did not place in the footer.
  if (f != fo.size()) return fail("unexpected footer record " + std::to_string(fo[f].code));
  const std::size_t footerStart = footerFrom < records.size() ? records[footerFrom].offset : e;
  std::size_t lastLayerEnd = out.layers.empty() ? footerStart : out.layers.back().records.back().offset +
                                                                     out.layers.back().records.back().size;
  // The footer is measured from the end of the last layer to the end block, so zero runs on either
  // side of its records count towards it. Without layers it starts at its first record.
  if (footerLength != e - lastLayerEnd) {
    return fail("end block gives a footer of " + std::to_string(footerLength) + " bytes, the file " +
                std::to_string(e - lastLayerEnd));
  }
  return out;
}

// A missing file shows up as "file too short", because `readFile` gives no bytes for it.
inline CheckedFile checkPrintFile(const std::string& path) {
  const auto bytes = readFile(path);
  return checkPrintFile(bytes);
}

}  // namespace vemra::testing
