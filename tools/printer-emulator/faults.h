// Fault injection: per request code, what the emulated printer does wrong.
// Faults come from command-line switches or a scenario file, one per line:
//   [job:|control:]CODE:NAME[=VALUE]      e.g.  0xA4:truncate=100
//   refuse-maintenance[=RESULT]            (the maintenance-mode request, 0x16)
// Lines starting with '#' and empty lines are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::emulator {

enum class Channel : std::uint8_t { Job, Control };

enum class FaultKind : std::uint8_t {
  Result,             // reply with this printer result
  ResultWord,         // the reply payload's first 32-bit word (big-endian) set to VALUE, status blocks too
  Truncate,           // cut the reply payload to VALUE bytes
  WrongCode,          // reply under another code (VALUE, or a code no client expects)
  ForeignJobId,       // send a reply job with another job id first
  SplitJobs,          // one reply job per reply record
  SplitFrames,        // one job-port frame per reply record (each in a job of its own);
                      // on the control port, the frame in two writes
  Duplicate,          // send the reply record twice
  LogOutOfOrder,      // event-log chunks in reverse order
  LogMissing,         // leave out event-log chunk VALUE (default 1)
  Silence,            // no reply, connection held open
  Close,              // close the connection without a reply
  RefuseMaintenance,  // answer the maintenance-mode request with VALUE (default 4)
  Delay,              // wait VALUE milliseconds before replying
  HalfFrame,          // send the first half of the reply, then close (USB: stop sending)
  Junk,               // VALUE (default 64) junk bytes before the reply's "@@" (USB: before each job's start)
  ZeroFill,           // VALUE (default 4096) zero bytes after each reply job (TCP: after the frame)
  GarbleLength,       // the first reply record's (control: the frame's) length field garbled, then close
  HugeLength,         // the first reply record's (control: the frame's) length field says VALUE (default
                      // about 4 GiB; the job-port frame 0xFFFFFFFF), zero bytes after the reply until
                      // as many as announced went out, made only as the peer takes them
  LogEndless,         // event-log chunks without a last one, more following without end (job port: in
                      // a frame announcing 0xFFFFFFFF), made only as the peer takes them; those of VALUE
                      // data bytes each (0: chunks of nothing), by default the printer's chunk size
  EmptyRecords,       // records of no payload follow the reply's without end, under the code of its last
                      // record or VALUE (a code no client reads), in a job that never ends (job port: in a
                      // frame announcing 0xFFFFFFFF), made only as the peer takes them
};

struct FaultName {
  std::string_view name;
  FaultKind kind;
  bool needsValue;
};

inline constexpr std::array kFaultNames = {
    FaultName{"result", FaultKind::Result, true},
    FaultName{"result-word", FaultKind::ResultWord, true},
    FaultName{"truncate", FaultKind::Truncate, true},
    FaultName{"wrong-code", FaultKind::WrongCode, false},
    FaultName{"foreign-job-id", FaultKind::ForeignJobId, false},
    FaultName{"split-jobs", FaultKind::SplitJobs, false},
    FaultName{"split-frames", FaultKind::SplitFrames, false},
    FaultName{"duplicate", FaultKind::Duplicate, false},
    FaultName{"log-out-of-order", FaultKind::LogOutOfOrder, false},
    FaultName{"log-missing", FaultKind::LogMissing, false},
    FaultName{"silence", FaultKind::Silence, false},
    FaultName{"close", FaultKind::Close, false},
    FaultName{"refuse-maintenance", FaultKind::RefuseMaintenance, false},
    FaultName{"delay", FaultKind::Delay, true},
    FaultName{"half-frame", FaultKind::HalfFrame, false},
    FaultName{"junk", FaultKind::Junk, false},
    FaultName{"zero-fill", FaultKind::ZeroFill, false},
    FaultName{"garble-length", FaultKind::GarbleLength, false},
    FaultName{"huge-length", FaultKind::HugeLength, false},
    FaultName{"log-endless", FaultKind::LogEndless, false},
    FaultName{"empty-records", FaultKind::EmptyRecords, false},
};

struct Fault {
  Channel channel = Channel::Job;
  std::uint16_t code = 0;  // request code it applies to
  FaultKind kind = FaultKind::Result;
  std::optional<std::int64_t> value;

  // The switch form of this fault, as parseFault reads it.
  std::string describe() const;
};

// Reads one fault; throws std::invalid_argument with a readable reason.
Fault parseFault(std::string_view text);

class FaultPlan {
 public:
  void add(const Fault& fault) { faults_.push_back(fault); }
  void clear() { faults_.clear(); }
  // Adds every fault of a scenario file; throws std::invalid_argument naming the line.
  void addScenarioFile(const std::filesystem::path& path);

  // The faults set for a request code on a channel.
  std::vector<Fault> forRequest(Channel channel, std::uint16_t code) const;
  bool has(Channel channel, std::uint16_t code, FaultKind kind) const;
  std::optional<Fault> find(Channel channel, std::uint16_t code, FaultKind kind) const;
  const std::vector<Fault>& all() const { return faults_; }

 private:
  std::vector<Fault> faults_;
};

}  // namespace vemra::emulator
