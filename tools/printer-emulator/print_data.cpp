// Print-data envelope checks of the raw print port.
#include "print_data.h"

#include <algorithm>

#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

// Splits a captured stream into print jobs and records for each how it fares against named
// envelope rules. checkPrintData passes the whole stream and a position to checkOneJob, which
// reads leading zeros, start block, records, end block and fill in that order and returns where
// the next job may begin. A missing start block, broken record framing or a cut-off end block
// returns the stream's size, which ends the walk; other failed rules are logged and reading goes
// on.
constexpr std::uint8_t kPrintDataKind = 0x50;
constexpr std::uint16_t kGraphicStart = 0x50;
constexpr std::uint16_t kJobName = 0x22;
constexpr std::size_t kPrintFillQuantum = 2048;

bool zeroRange(std::span<const std::uint8_t> s) {
  return std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; });
}

bool isShortHeadRecord(std::uint16_t code) { return code == 0x31 || code == 0x32; }

// One job from `begin`; returns where the next job may start.
std::size_t checkOneJob(std::span<const std::uint8_t> s, std::size_t begin, PrintDataReport& report) {
  RuleLog& rules = report.rules;
  std::size_t pos = begin;
  while (pos < s.size() && s[pos] == 0) ++pos;
  // A wrong count does not stop the job. Zeros beyond the fill expected of the previous job are
  // counted here too, as leading zeros of the next one.
  rules.check("leading_zeros", pos - begin == kLeadingZeros,
              std::to_string(pos - begin) + " zero bytes before the start block");
  // The length test stands first so that short-circuiting skips the byte reads when less than a
  // whole start block is left.
  const bool startOk = pos + kStartBlockSize <= s.size() &&
                       std::equal(kStartMarker.begin(), kStartMarker.end(), s.begin() + pos) &&
                       s[pos + 5] == kControlJobType && s[pos + 6] == kPrintDataKind && s[pos + 7] == 0 &&
                       zeroRange(s.subspan(pos + 16, 16));
  rules.check("start_block", startOk, "no print-data start block at " + std::to_string(pos));
  if (!startOk) return s.size();
  // Ids are little-endian, while record codes and lengths below are big-endian.
  ByteReader head(s.subspan(pos + 8, 8));
  report.job.jobId = head.le32();
  head.skip(1);  // header kind
  report.job.layers = head.u8();
  pos += kStartBlockSize;

  unsigned graphicStarts = 0;
  bool framing = true;
  bool padding = true;
  std::string detail;
  while (true) {
    // Finding the end marker is the only way out of this loop with framing still true.
    if (pos + kEndMarker.size() <= s.size() && std::equal(kEndMarker.begin(), kEndMarker.end(), s.begin() + pos))
      break;
    if (pos + 8 > s.size() || s[pos] != '#' || s[pos + 1] != '#') {
      framing = false;
      detail = "no record or end block at " + std::to_string(pos - begin);
      break;
    }
    ByteReader r(s.subspan(pos + 2, 6));
    const std::uint16_t code = r.be16();
    std::size_t length;
    std::size_t total;
    if (isShortHeadRecord(code)) {
      // These two codes carry a two-byte length and always take 16 bytes: 6 of header, 8 of body,
      // 2 of zeros. The length is only checked, not used to step on.
      length = (std::size_t{s[pos + 4]} << 8) | s[pos + 5];
      total = 16;
      if (pos + total > s.size()) {
        framing = false;
        break;
      }
      padding = padding && length == 8 && zeroRange(s.subspan(pos + 14, 2));
    } else {
      length = r.be32();
      const std::size_t unpadded = 8 + length;
      // Rounds up to a multiple of 4: a body of 5 bytes gives 13 unpadded and 16 in total, so 3
      // padding bytes.
      total = (unpadded + 3) / 4 * 4;
      if (pos + total > s.size()) {
        framing = false;
        detail = "record 0x" + std::to_string(code) + " longer than the stream";
        break;
      }
      padding = padding && zeroRange(s.subspan(pos + unpadded, total - unpadded));
      if (code == kJobName) {
        ByteReader name(s.subspan(pos + 8, length));
        report.job.name = name.text(length);
      }
    }
    if (code == kGraphicStart) ++graphicStarts;
    report.recordList.emplace_back(code, static_cast<std::uint32_t>(length));
    ++report.records;
    pos += total;
  }
  rules.check("record_framing", framing, detail);
  rules.check("record_padding", padding, "records not padded with zero bytes to a multiple of 4");
  // Without a whole end block the id, layer and fill rules are not run, and job.valid keeps its
  // default of false.
  if (!framing || pos + kEndBlockSize > s.size()) {
    rules.check("end_block", false, "no whole end block");
    return s.size();
  }
  ByteReader tail(s.subspan(pos + 8, 4));
  const std::uint32_t endId = tail.le32();
  rules.check("end_block", s[pos + 5] == 0 && s[pos + 6] == 0 && s[pos + 7] == 0 && s[pos + 12] == 0 && s[pos + 13] == 0,
              "unused bytes of the end block not zero");
  rules.check("equal_job_ids", endId == report.job.jobId,
              "start id " + std::to_string(report.job.jobId) + ", end id " + std::to_string(endId));
  rules.check("layer_count", graphicStarts == report.job.layers,
              std::to_string(report.job.layers) + " layers announced, " + std::to_string(graphicStarts) +
                  " graphic starts");

  const std::size_t afterEnd = pos + kEndBlockSize - begin;
  // Fill runs to the next multiple of 2048 and then one quantum more. With afterEnd 5000 that is
  // 6144 + 2048 = 8192, so 3192 zeros; with exactly 4096 it is 6144, so 2048 zeros.
  const std::size_t expected = (afterEnd + kPrintFillQuantum - 1) / kPrintFillQuantum * kPrintFillQuantum + kPrintFillQuantum;
  const std::size_t available = std::min(s.size() - begin, expected);
  const bool fillOk = available == expected && zeroRange(s.subspan(pos + kEndBlockSize, available - afterEnd));
  rules.check("fill", fillOk,
              std::to_string(available - afterEnd) + " fill bytes, " + std::to_string(expected - afterEnd) +
                  " zero bytes expected");
  report.job.size = available;
  // Must follow the last check, since it sums up the whole rule log.
  report.job.valid = !rules.anyViolation();
  return begin + available;
}

}  // namespace

std::vector<PrintDataReport> checkPrintData(std::span<const std::uint8_t> stream) {
  std::vector<PrintDataReport> reports;
  std::size_t pos = 0;
  // A remainder of nothing but zeros is no job and gets no report, so an empty or all-zero stream
  // returns an empty list.
  while (pos < stream.size() && !zeroRange(stream.subspan(pos))) {
    PrintDataReport report;
    pos = checkOneJob(stream, pos, report);
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace vemra::emulator
