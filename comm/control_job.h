// Control jobs on the printer's job channel: the job values, their padded byte
// form, parsing of reply jobs from a buffer or a stream (whole, or walked
// command by command or piece by piece), and the job-port frame ("@@").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <utility>
#include <vector>

namespace QzBidi {

// The 32-byte start block: escape "|10@", type, kind, the job id.
struct JobStart {
  std::uint8_t type = 0;
  std::uint8_t kind = 0;
  std::uint32_t id = 0;  // written big-endian in control jobs
  std::vector<std::uint8_t> Serialize() const;
  friend bool operator==(const JobStart&, const JobStart&) = default;
};

// The 16-byte end block: escape "|10$", type, the job id again.
struct JobEnd {
  std::uint8_t type = 0;
  std::uint32_t id = 0;
  std::vector<std::uint8_t> Serialize() const;
  friend bool operator==(const JobEnd&, const JobEnd&) = default;
};

// One "##" record: code and payload (its length travels as 32 bits).
struct Command {
  std::uint16_t code = 0;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> Serialize() const;
  friend bool operator==(const Command&, const Command&) = default;
};

// A request record and how many reply records the printer sends for it.
struct RequestCommand {
  Command command;
  std::uint8_t response_count = 0;
};

// A reply job as parsed, or any job of plain records.
struct RundoJob {
  JobStart start;
  std::vector<Command> commands;  // wire order
  JobEnd end;
  std::vector<std::uint8_t> Serialize() const;
};

// A request job as the facade sends it.
struct RundoRequestJob {
  JobStart start;
  std::vector<RequestCommand> commands;  // send order
  JobEnd end;
  std::vector<std::uint8_t> Serialize() const;
  // The serialised job inside its job-port frame, written in one pass into one
  // buffer: the payloads (a firmware image) are copied once, onto the wire bytes.
  std::vector<std::uint8_t> SerializeForJobPort() const;
  // Reply records to collect before the request is answered.
  std::size_t RequiredResponseCount() const;
};

// Control-job envelope sizes.
inline constexpr std::size_t kJobLeadingZeros = 2432;
inline constexpr std::size_t kJobStartSize = 32;
inline constexpr std::size_t kJobEndSize = 16;
inline constexpr std::size_t kJobTrailingZeros = 2048;
inline constexpr std::size_t kJobFillUnit = 10240;
// Payload pieces of the walking form never exceed this.
inline constexpr std::size_t kPieceSize = 1024;
// The most that a collecting form holds of one reply: one record, one job,
// one job-port frame, one control reply, or all the reply jobs the job client
// keeps for one request. A longer length is refused (IncorrectResponse) before
// anything is read into memory, so a garbled or hostile length costs the host
// nothing, and no framing lets a peer make the host hold more. Real replies
// are far smaller: the status records are under a KiB (the 1 MiB reply buffer
// is larger than any of them), and the event log and the parts log, the only
// replies that grow with the printer's use, come as many records that the
// walking forms take one at a time or in pieces. The bound leaves room for a
// whole log held as one reply, and stays small beside the host's memory.
inline constexpr std::uint64_t kMaxCollectedReply = 32 * 1024 * 1024;

// Callback forms of the walkers: a whole record, or a record's payload in
// pieces of at most kPieceSize bytes ended by (code, nullptr, 0).
using CommandCallback = std::function<void(const Command&)>;
using PieceCallback = std::function<void(unsigned int code, const std::uint8_t* data, std::size_t size)>;

// What a record handed to a walking form's callback costs at least against
// the HandOnLimit, whatever its length: the callback is called for every
// record, and each call takes the caller's time however little it is handed.
// So a peer that sends records of nothing makes the caller take at most
// limit / kRecordCharge calls, as one that sends bytes makes it take at most
// limit bytes. A record of more costs its head and payload.
inline constexpr std::uint64_t kRecordCharge = 4096;
// The "##", code and length ahead of a record's payload.
inline constexpr std::uint64_t kRecordHeadSize = 8;

// What the walking forms hand to their callback for one request, and where
// they stop. Every record handed over costs its head and payload, at least
// kRecordCharge, all of them together held to the limit. The walkers hold at
// most a record and the piece forms nothing, so without it a peer that keeps
// sending would have the caller take in whatever arrives within the deadline,
// and without end when the caller's own time is not counted. A record that
// would pass what is left is refused (IncorrectResponse, 1006) at its length
// field, before a byte of it is read or handed over. Each kind of reply states
// its own limit (the logs'); the rest are held to kMaxCollectedReply.
// Once `answered` says that the reply is in (asked after each record handed
// over, with how many were), the walk reads nothing more: records a peer sends
// after the ones a reply needs are never read, let alone handed over.
class HandOnLimit {
 public:
  using Answered = std::function<bool(std::size_t handed)>;

  explicit HandOnLimit(std::uint64_t bytes = kMaxCollectedReply, Answered answered = nullptr)
      : left_(bytes), answered_(std::move(answered)) {}
  // Takes what a record of `length` payload bytes costs from what is left, and
  // counts it as handed over; or throws 1006.
  void Take(std::uint64_t length);
  // Whether the reply is in: no more records are to be read.
  bool IsAnswered() const { return answered_ && answered_(handed_); }

 private:
  std::uint64_t left_;
  Answered answered_;
  std::size_t handed_ = 0;
};

// Every job in the buffer, in order. Zero fill after a job is allowed; any
// other byte must start another job. Malformed input: IncorrectResponse (1006).
// A record or job above kMaxCollectedReply is refused (1006), in every form.
std::vector<RundoJob> ParseRundoJob(const std::vector<std::uint8_t>& bytes);
// The next job of the stream, which is left right after its end block.
RundoJob ParseRundoJob(std::istream& in);

// Reads the next job of the stream and hands its records to f when the job's
// id is `id`; returns the number of records handed over. The records handed
// over are taken from `limit` (one job alone: from kMaxCollectedReply); once
// the limit says the reply is in, the walk returns at once, leaving the rest
// of the job unread.
std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const CommandCallback& f, HandOnLimit& limit);
std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const PieceCallback& f, HandOnLimit& limit);
std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const CommandCallback& f);
std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const PieceCallback& f);

// The job-port frame: "@@", two zero bytes, the length (32 bits), the job.
std::vector<std::uint8_t> SerializeAsRundoNetworkBidi(const std::vector<std::uint8_t>& job);
// The contents of the first frame in the buffer.
std::vector<std::uint8_t> ParseRundoNetworkBidi(const std::vector<std::uint8_t>& bytes);
// Reads one frame from the stream and returns every job it holds, parsed as
// the frame's bytes arrive and never past its declared length; a frame above
// kMaxCollectedReply is refused (1006) before its contents are read.
std::vector<RundoJob> ParseRundoNetworkBidi(std::istream& in);
// Reads one frame from the stream and walks the jobs it holds, reading no byte
// past the frame's declared length; `limit` as for WalkRundoJob.
std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const CommandCallback& f, HandOnLimit& limit);
std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const PieceCallback& f, HandOnLimit& limit);
std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const CommandCallback& f);
std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const PieceCallback& f);

}  // namespace QzBidi
