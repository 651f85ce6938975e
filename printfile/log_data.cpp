// Reading and filing the event log's records. Offsets in the job records are
// payload bytes; the older layout's job record is code 0x1190, the newer's
// 0x1690 (its settings lie 24 bytes further on).
#include "printfile/log_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/bytes.h"

namespace vemra::printfile {

namespace {

// Decodes a binary event log held in memory into lists of jobs, prints and events. The bytes come
// from a file or a span; the scan then loads one record at a time into a fixed buffer, and the
// four filers read it there through shared field helpers. A job or print builds up over several
// records in a pending slot and is filed when a later record completes it, so record order
// matters; events are filed at once. The next record overwrites the buffer, so a filer copies out
// what it keeps. Reports are asked for after the scan, once the lists are filled.
constexpr std::uint8_t kMagic[4] = {'E', 'd', 'G', 'e'};

enum Code : std::uint32_t {
  kPrintStart = 0x0091,
  kCounting = 0x0092,
  kPrintEnd8 = 0x0191,
  kPrintCancel = 0x0291,
  kPrintEnd10 = 0x0391,
  kPrintStop = 0x0491,
  kPowerOn = 0x0100,
  kPowerOff = 0x0200,
  kIdleInit = 0x1400,
  kJobOlder = 0x1190,
  kJobNewer = 0x1690,
  kJobNameEvent = 0x0890,
  kJobLayer = 0x1290,
  kJobMethod = 0x1490,
  kVRating = 0x6630,
  kFirmwareUsb = 0x6212,
};

constexpr std::uint32_t kOperationCodes[] = {kPrintStart, kPowerOn,   kPowerOff,  kIdleInit,
                                             kPrintEnd8,  kPrintCancel, kPrintEnd10, kPrintStop};

// The codes the maintenance report has a line for.
constexpr std::uint32_t kMaintenanceCodes[] = {
    0x0013, 0x0113, 0x0030, 0x0112, 0x0412, 0x1112, 0x1412, 0x0192, 0x1030, 0x6212, 0x2013, 0x2113,
    0x3013, 0x3030, 0x3313, 0x3413, 0x3513, 0x3613, 0x3713, 0x4013, 0x4113, 0x4213, 0x4312, 0x4412,
    0x4413, 0x4513, 0x5412, 0x5513, 0x5613, 0x5713, 0x6013, 0x6113, 0x6014, 0x6530, 0x6030, 0x6130,
    0x6330, 0x6630, 0x7013, 0x7113, 0x7114, 0x8014, 0x9012, 0x9112, 0x9212, 0x9312, 0x9013, 0x9113,
    0x9213, 0x9313, 0x9413, 0x9513, 0x9613, 0x9713, 0x9030,
};

// Where the job record's settings lie, by layout.
struct JobLayout {
  // The two rows below fill these members by position, so a member added or moved here needs the
  // same change in both. transColour is the first of three successive bytes.
  std::size_t createTime, machine, highlight, mask, blackInk, minWhite, transFlag, transColour, choke,
      saturation, brightness, contrast, volume, uniDirection, ecoMode, colourInk, whiteInk;
};
constexpr JobLayout kOlder{158, 178, 171, 169, 167, 185, 172, 173, 177, 162, 184, 163, 164, 166, 186, 192, 188};
constexpr JobLayout kNewer{182, 202, 195, 193, 191, 209, 196, 197, 201, 186, 208, 187, 188, 190, 210, 216, 212};

template <std::size_t N>
bool Listed(const std::uint32_t (&codes)[N], std::uint32_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

}  // namespace

bool CLogData::openFile(const char* path) {
  closeFile();
  if (path == nullptr || path[0] == '\0') return false;
  // Opened without waiting (a FIFO would wait for a writer), then taken only
  // when it is a regular file of a log's size.
  struct stat info {};
  // The size and identity used below come from info, filled as the file is opened, not from a
  // second look at the path.
  const int fd = OpenRegularFile(path, info);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Checked before the buffer is sized, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(info.st_size) > kLargestLog) return false;
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The size it has now; a file that grows meanwhile is read as far as that.
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The file ended sooner than its size said; the buffer is then cut to the bytes really read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  // Members change only here, after the whole read succeeded. A failed open therefore leaves the
  // closed, empty state set at the top.
  log_ = std::move(bytes);
  file_ = IdOf(info);
  open_ = true;
  return true;
}

bool CLogData::closeFile() {
  file_ = {};
  log_.clear();
  log_.shrink_to_fit();
  open_ = false;
  position_ = 0;
  return true;
}

void CLogData::setLog(std::span<const std::uint8_t> log) {
  log_.assign(log.begin(), log.end());
  open_ = true;
  position_ = 0;
}

// Only offsets 0, 4, 8 and so on are compared, so a magic at byte 6 is passed over. position_
// stays at or below the log's size, which the unsigned subtraction relies on.
bool CLogData::findEdge() {
  while (log_.size() - position_ >= 4) {
    const bool magic = std::memcmp(log_.data() + position_, kMagic, 4) == 0;
    position_ += 4;
    if (magic) return true;
  }
  position_ = log_.size();
  return false;
}

// The result points into record_, so its contents last only until the next call. Both truncation
// exits move position_ to the end, so later calls find nothing more.
const std::uint8_t* CLogData::readEdge() {
  if (!findEdge()) return nullptr;
  // Clearing first makes fields past a short payload read as 0 rather than as the previous
  // record's bytes.
  record_.fill(0);
  if (log_.size() - position_ < kHeaderSize) {
    position_ = log_.size();
    return nullptr;
  }
  std::memcpy(record_.data(), log_.data() + position_, kHeaderSize);
  position_ += kHeaderSize;
  // Payloads are padded to whole words: length 5 takes 8 bytes, and a last record without its
  // padding counts as truncated. This keeps the scan on its 4-byte grid. The one-byte length gives
  // at most 256, so header and payload need 268 of the buffer's 508 bytes.
  const std::size_t payload = (static_cast<std::size_t>(length()) + 3) / 4 * 4;
  if (log_.size() - position_ < payload) {
    position_ = log_.size();
    return nullptr;
  }
  std::memcpy(record_.data() + kHeaderSize, log_.data() + position_, payload);
  position_ += payload;
  return record_.data();
}

bool CLogData::countEdge() {
  position_ = 0;
  bool any = false;
  while (open_ && readEdge() != nullptr) {
    any = true;
    // The filers share only the record buffer, not each other's pending slots or lists, so their
    // order among themselves is free.
    caseEdgeJob();
    caseEdgePrint();
    caseEdgeOper();
    caseEdgeMaint();
  }
  return any;
}

std::uint32_t CLogData::field(std::size_t offset, Endian order) const {
  if (offset + 4 > kRecordSize) return 0;
  return ByteReader(std::span(record_).subspan(offset, 4)).read<std::uint32_t>(order);
}

std::uint32_t CLogData::time() const { return field(0, Endian::Big); }

// Unlike the time and the payload words, the code is little-endian: bytes 90 16 00 00 give 0x1690.
std::uint32_t CLogData::code() const { return field(8, Endian::Little); }

std::uint32_t CLogData::wordAt(std::size_t offset) const { return field(kHeaderSize + offset, Endian::Big); }

std::uint32_t CLogData::word(std::size_t index) const { return wordAt(index * 4); }

void CLogData::startJob(bool newer) {
  const JobLayout& at = newer ? kNewer : kOlder;
  TJOB job;
  job.id[0] = word(0);
  job.id[1] = word(1);
  job.createTime = field(kHeaderSize + at.createTime, Endian::Little);
  job.machine = byte(at.machine);
  const auto* platen = record_.data() + kHeaderSize + 52;
  // The field fills its 8 bytes without a terminator when the text is that long, hence the bounded
  // length.
  job.platen.assign(reinterpret_cast<const char*>(platen), strnlen(reinterpret_cast<const char*>(platen), 8));
  job.selectInk = byte(11) == 0 ? 0 : byte(10) == 0 ? 1 : 2;
  job.highlight = byte(at.highlight);
  job.mask = byte(at.mask);
  job.blackInk = byte(at.blackInk);
  job.minWhite = byte(at.minWhite);
  job.transColourFlag = byte(at.transFlag);
  for (std::size_t i = 0; i < 3; ++i) job.transColour[i] = byte(at.transColour + i);
  job.choke = byte(at.choke);
  job.saturation = byte(at.saturation);
  job.brightness = byte(at.brightness);
  job.contrast = byte(at.contrast);
  job.volume = byte(at.volume);
  job.uniDirection = byte(at.uniDirection);
  job.ecoMode = byte(at.ecoMode);
  for (std::size_t i = 0; i < 4; ++i) {
    job.colourDots[i] = wordAt(60 + 4 * i);
    job.whiteDots[i] = wordAt(108 + 4 * i);
  }
  job.colourInk100 = wordAt(at.colourInk);
  job.whiteInk100 = wordAt(at.whiteInk);
  if (newer) {
    job.further[0] = wordAt(156);
    job.further[1] = wordAt(160);
    job.further[2] = wordAt(220);
  }
  // Replaces a pending job that saw no print start; such a job is not filed.
  job_ = std::move(job);
}

bool CLogData::caseEdgeJob() {
  switch (code()) {
    case kPrintStart:
      // A job is filed when printing starts, so the name, layer and method records count only
      // between the job record and this one.
      if (job_) jobs_.push_back(std::move(*job_));
      job_.reset();
      break;
    case kJobOlder:
    case kJobNewer: startJob(code() == kJobNewer); break;
    case kJobNameEvent:
      if (job_) {
        const auto* name = reinterpret_cast<const char*>(record_.data() + kHeaderSize + 4);
        job_->name.assign(name, strnlen(name, 32));
      }
      break;
    case kJobLayer: {
      const std::uint32_t layer = word(1);
      // Layers count from 1, with 16-byte entries after 16 bytes: layer 2 starts at 32 and needs a
      // length of at least 48. The 64-bit sum keeps a huge layer number from wrapping past the
      // check. Each accepted layer record overwrites the last one's values.
      const std::uint64_t entry = 16 + 16 * (static_cast<std::uint64_t>(layer) - 1);
      if (!job_ || layer == 0 || entry + 16 > length()) break;
      const auto at = static_cast<std::size_t>(entry);
      job_->resolution = static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
      job_->multipass = byte(at + 4);
      job_->pause = byte(at + 5);
      const std::uint8_t strength = byte(at + 6);
      // With a nonzero pause, a strength of 30 gives 2 and one of 71 gives 4; a zero pause gives 0
      // whatever the strength.
      job_->doublePrint = byte(at + 5) == 0 ? 0 : strength <= 25 ? 1 : strength <= 45 ? 2 : strength <= 70 ? 3 : 4;
      break;
    }
    case kJobMethod:
      if (job_) job_->printMethod = byte(18);
      break;
    default: break;
  }
  return true;
}

bool CLogData::caseEdgePrint() {
  switch (code()) {
    case kPrintStart:
      // A print still open here got no end record and is dropped, even when the new start has a
      // zero id and opens none.
      print_.reset();
      if (word(0) != 0 && word(1) != 0) {
        print_.emplace();
        print_->id[0] = word(0);
        print_->id[1] = word(1);
        print_->start = time();
      }
      break;
    case kCounting:
      if (print_ && word(0) == 4) {
        switch (word(1)) {
          case 1:
            ++print_->purgeColour;
            ++print_->purgeWhite;
            ++print_->purgeCount;
            break;
          case 2: ++print_->purgeColour; break;
          case 3: ++print_->purgeWhite; break;
          case 0x14: ++print_->purgeCount; break;
          default: break;
        }
      }
      break;
    case kPrintEnd8:
    case kPrintEnd10:
      if (print_) {
        const bool ten = code() == kPrintEnd10;
        print_->end = time();
        // Every third word is taken: 12, 15 up to 33 for eight values, 14, 17 up to 41 for ten.
        // Word 42, right after the tenth, is the extra value.
        for (std::size_t i = 0; i < (ten ? 10u : 8u); ++i) print_->channels[i] = word((ten ? 14 : 12) + 3 * i);
        print_->temperature = static_cast<std::int32_t>(word(2));
        print_->humidity = static_cast<std::int32_t>(word(3));
        print_->extra = ten ? word(42) : 0;
        prints_.push_back(*print_);
        print_.reset();
      }
      break;
    case kPrintCancel:
    case kPrintStop: print_.reset(); break;
    default: break;
  }
  return true;
}

bool CLogData::caseEdgeOper() {
  TEVENT event;
  event.time = time();
  // A listed code is filed as an operation whatever its flags; the fault test applies only to the
  // others.
  if (Listed(kOperationCodes, code())) {
    event.code = code();
    if (code() == kPrintStart) {
      event.value1 = word(0);
      event.value2 = word(1);
    }
  } else if ((flags() & 0x04) == 0) {
    event.fault = true;
    // Bit 2 is clear here, so the mask leaves 0 to 3.
    event.code = flags() & 7u;
    event.value1 = field(8, Endian::Big);  // the code's bytes, read the other way round
  } else {
    return true;
  }
  operations_.push_back(std::move(event));
  return true;
}

bool CLogData::caseEdgeMaint() {
  if (!Listed(kMaintenanceCodes, code())) return true;
  TEVENT event;
  event.time = time();
  event.code = code();
  // This record's two values lie one word further on than the others'.
  const bool shifted = code() == kVRating;
  event.value1 = word(shifted ? 1 : 0);
  event.value2 = word(shifted ? 2 : 1);
  if (code() == kFirmwareUsb) {
    const auto* text = reinterpret_cast<const char*>(record_.data() + kHeaderSize);
    // Bounded by the record's own length, as the text may fill the payload without a terminator.
    event.text.assign(text, strnlen(text, length()));
  }
  maintenance_.push_back(std::move(event));
  return true;
}

const TJOB* CLogData::findJob(std::uint32_t id1, std::uint32_t id2) const {
  // A job may be filed with a zero id word, but prints are not opened with one, so it is not
  // matched.
  if (id1 == 0 || id2 == 0) return nullptr;
  const auto found =
      std::find_if(jobs_.begin(), jobs_.end(), [&](const TJOB& job) { return job.id[0] == id1 && job.id[1] == id2; });
  return found == jobs_.end() ? nullptr : &*found;
}

EventLogReports DecodeEventLog(std::span<const std::uint8_t> log, std::int64_t from, std::int64_t to) {
  CLogData data;
  data.setLog(log);
  EventLogReports reports;
  // The whole log is decoded whatever the window, so a job recorded before it is still filed;
  // anyRecord can be true when no event falls inside.
  reports.anyRecord = data.countEdge();
  reports.print = data.printReport(from, to);
  reports.operation = data.operationReport(from, to);
  reports.maintenance = data.maintenanceReport(from, to);
  return reports;
}

}  // namespace vemra::printfile
