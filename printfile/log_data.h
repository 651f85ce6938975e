// The printer's event log decoded into jobs, prints, operation events and
// maintenance events, and written as three CSV reports. The log is a stream
// of "EdGe" records found by a scan in 4-byte steps from its start; each
// record is filed by all four filers in turn, so one record may change a
// job, a print and add an event.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "printfile/edit_files.h"

namespace vemra::printfile {

// The settings of one job, from its job record (older or newer layout) and
// the name, layer and print-method records that follow it.
struct TJOB {
  std::uint32_t id[2] = {0, 0};  // payload words 0 and 1, the key of its prints
  std::uint32_t createTime = 0;  // POSIX time
  std::string name;              // up to 32 bytes
  std::uint8_t machine = 0;
  std::string platen;  // up to 8 bytes
  std::uint8_t selectInk = 0;
  std::uint16_t resolution = 0;
  std::uint8_t highlight = 0, mask = 0, blackInk = 0, multipass = 0, minWhite = 0;
  std::uint8_t transColourFlag = 0;
  std::uint8_t transColour[3] = {0, 0, 0};
  std::uint8_t choke = 0, pause = 0, saturation = 0, brightness = 0, contrast = 0, volume = 0;
  std::uint8_t doublePrint = 0, uniDirection = 0, printMethod = 0, ecoMode = 0;
  std::uint32_t colourDots[4] = {0, 0, 0, 0};
  std::uint32_t whiteDots[4] = {0, 0, 0, 0};
  std::uint32_t colourInk100 = 0, whiteInk100 = 0;  // hundredths; 0 when not measured
  std::uint32_t further[3] = {0, 0, 0};             // newer layout only; not reported
};

// One print, from its print-start record to its print-end record.
struct TPRINT {
  std::uint32_t id[2] = {0, 0};
  std::int64_t start = 0, end = 0;  // printer clock
  std::int32_t purgeColour = 0, purgeWhite = 0, purgeCount = 0;
  std::array<std::uint32_t, 10> channels{};  // eight or ten values; not reported
  std::int32_t temperature = 0, humidity = 0;
  std::uint32_t extra = 0;
};

// One operation or maintenance event.
struct TEVENT {
  std::int64_t time = 0;  // printer clock
  std::uint32_t code = 0;  // the record code; for errors and warnings the kind 0 to 3
  bool fault = false;      // an error or warning event
  std::uint32_t value1 = 0, value2 = 0;
  std::string text;  // the USB firmware update's text
};

class CLogData {
 public:
  CLogData() = default;
  explicit CLogData(const char* path) { openFile(path); }

  // Reads the whole of a regular file of at most kLargestLog bytes; false
  // when it is no such file or cannot be read (a folder, a FIFO, a device).
  bool openFile(const char* path);
  bool closeFile();
  // The file openFile read (all zero when none was).
  const FileId& identity() const { return file_; }
  // Takes the log from memory instead of a file.
  void setLog(std::span<const std::uint8_t> log);

  // Files every record of the log; true when at least one was read. A
  // truncated last record ends the reading.
  bool countEdge();

  // The next record (header after the magic, then its payload, zero-filled
  // to 508 bytes), or nullptr at the end of the log or a truncated record.
  const std::uint8_t* readEdge();
  // Moves past the next magic word; false at the end of the log.
  bool findEdge();

  bool caseEdgeJob();
  bool caseEdgePrint();
  bool caseEdgeOper();
  bool caseEdgeMaint();

  // The first job with this id; nullptr when either word is 0.
  const TJOB* findJob(std::uint32_t id1, std::uint32_t id2) const;

  // The reports for the window [from, to] of the printer clock.
  std::string printReport(std::int64_t from, std::int64_t to) const;
  std::string operationReport(std::int64_t from, std::int64_t to) const;
  std::string maintenanceReport(std::int64_t from, std::int64_t to) const;

  const std::vector<TJOB>& jobs() const { return jobs_; }
  const std::vector<TPRINT>& prints() const { return prints_; }
  const std::vector<TEVENT>& operations() const { return operations_; }
  const std::vector<TEVENT>& maintenance() const { return maintenance_; }

  static constexpr std::size_t kRecordSize = 508;  // header after the magic and payload
  static constexpr std::size_t kHeaderSize = 12;
  // The largest log file read: far above any log a printer keeps (a working
  // day of events is about 2 KiB, a record at most 272 bytes), and small
  // enough that a log of this size made of the smallest records, each an
  // event, decodes within about 600 MiB (its lists and reports).
  static constexpr std::uint64_t kLargestLog = std::uint64_t{64} << 20;

 private:
  std::uint32_t time() const;
  std::uint8_t length() const { return record_[6]; }
  std::uint8_t flags() const { return record_[7]; }
  std::uint32_t code() const;
  std::uint8_t byte(std::size_t offset) const { return record_[kHeaderSize + offset]; }
  std::uint32_t word(std::size_t index) const;  // big-endian payload word
  std::uint32_t wordAt(std::size_t offset) const;
  // A 32-bit field of the record buffer (0 past its end).
  std::uint32_t field(std::size_t offset, Endian order) const;
  void startJob(bool newer);

  std::vector<std::uint8_t> log_;
  FileId file_;
  bool open_ = false;
  std::size_t position_ = 0;
  std::array<std::uint8_t, kRecordSize> record_{};
  std::vector<TJOB> jobs_;
  std::vector<TPRINT> prints_;
  std::optional<TJOB> job_;
  std::optional<TPRINT> print_;
  std::vector<TEVENT> operations_;
  std::vector<TEVENT> maintenance_;
};

// The three reports of a log held in memory: the plain entry point for a
// client that has the bytes already (and for fuzzing the decoder).
struct EventLogReports {
  bool anyRecord = false;
  std::string print, operation, maintenance;
};
EventLogReports DecodeEventLog(std::span<const std::uint8_t> log, std::int64_t from, std::int64_t to);

// The latest time a report window can end.
inline constexpr std::int64_t kLatestLogTime = 32535244799;

}  // namespace vemra::printfile
