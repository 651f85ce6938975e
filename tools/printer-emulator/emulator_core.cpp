// Request handling, fault injection and journalling of the emulated printer.
#include "emulator_core.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "command_handlers.h"
#include "command_table.h"
#include "platform/bytes.h"
#include "print_data.h"

namespace vemra::emulator {

namespace {

using nlohmann::json;

// Turns the bytes of a received job or control request into a ReplyPlan: the writes, tail, delay
// and action that make up the answer. A request is parsed and checked against rules, answered from
// the shared printer state, altered by the configured faults, and journalled before the plan is
// returned. Faults work in two stages: first on reply records, then on the serialized bytes, where
// the order of patching, framing and padding matters because offsets are fixed. One mutex guards
// state and faults, so a job is handled whole before the next one sees its effects.
constexpr std::size_t kJournalPayloadLimit = 65536;  // hex of longer payloads is cut (firmware images)
constexpr std::size_t kTailBlock = 64 * 1024;         // bytes a reply's tail makes at a time
constexpr std::size_t kChunkLastFlag = 12;            // offset of an event-log chunk's last flag
constexpr std::size_t kRecordHeadSize = 8;            // "##", code, length

// Leading zeros are dropped down to two digits, as the digits at shifts 4 and 0 are printed
// regardless: 0x5 gives "0x05", 0x16 gives "0x16" and 0x123 gives "0x123".
std::string codeText(std::uint16_t code) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "0x";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned d = (code >> shift) & 15u;
    if (d || started || shift < 8) started = true, out.push_back(digits[d]);
  }
  return out;
}

// A failed rule appears twice, as an entry with its detail under "checks" and as one line of text
// under "violations", so a reader can look at the violations alone. A passed rule carries no
// detail.
json rulesJson(const RuleLog& rules) {
  json checks = json::array();
  json violations = json::array();
  for (const RuleCheck& c : rules.checks()) {
    json entry{{"rule", c.rule}, {"ok", c.ok}};
    if (!c.ok) {
      entry["detail"] = c.detail;
      violations.push_back(c.rule + ": " + c.detail);
    }
    checks.push_back(std::move(entry));
  }
  return json{{"checks", std::move(checks)}, {"violations", std::move(violations)}};
}

json recordJson(const Record& r) {
  // The size is that of the whole payload, even where the hex below is cut.
  json out{{"code", codeText(r.code)}, {"size", r.payload.size()}};
  const auto shown = std::span(r.payload).first(std::min(r.payload.size(), kJournalPayloadLimit));
  out["payload"] = toHex(shown);
  if (shown.size() < r.payload.size()) out["payload_cut"] = true;
  return out;
}

// Distance on a ring of 0xFFFFFFFF values, the same modulus that steadyClockJobId() uses, so ids
// on both sides of the wrap count as close. For 0xFFFFFFFE and 0, d is 0xFFFFFFFE and the way
// round is 1, which is returned.
std::uint32_t circularDistance(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t d = a > b ? a - b : b - a;
  return std::min(d, 0xFFFFFFFFu - d);
}

// Three jobs pass: the maintenance request alone, the request first and once before commands of
// which at least one needs the mode, and no request where none needs it. The request followed by
// commands that don't need it fails, and so does a second request. Codes without a command spec
// don't count as needing the mode.
void checkMaintenanceOrder(const RequestJob& job, RuleLog& rules) {
  std::size_t requests = 0;
  bool needed = false;
  for (const Record& r : job.records) {
    if (r.code == kMaintenanceModeRequest) ++requests;
    else if (const auto spec = findCommand(r.code)) needed = needed || spec->maintenance;
  }
  const bool first = !job.records.empty() && job.records.front().code == kMaintenanceModeRequest;
  const bool alone = job.records.size() == 1 && first;
  const bool ok = alone || (needed ? requests == 1 && first : requests == 0);
  rules.check("maintenance_mode_first", ok,
              needed ? "a command needs maintenance mode: the request 0x16 must come first, once"
                     : "no command needs maintenance mode, yet 0x16 was sent");
}

// A reply record and the request that it answers.
struct Reply {
  // Kept apart from record.code, so that replies can still be matched to their request after a
  // fault has changed the record's code.
  std::uint16_t request;
  Record record;
  bool status;  // first payload byte is the result
};

// Writes the result over the start of the payload, growing it if it is too short and leaving later
// bytes as they are. A status reply takes the low byte; others take four bytes, high byte first,
// so 0x0102 becomes 00 00 01 02.
void setResult(Reply& reply, std::int64_t value) {
  auto& p = reply.record.payload;
  if (reply.status) {
    if (p.empty()) p.resize(1);
    p[0] = static_cast<std::uint8_t>(value);
    return;
  }
  if (p.size() < 4) p.resize(4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (24 - 8 * i));
  // A parts-log header with a failing result carries no log.
  if (reply.request == 0x97 && value != 0) p.resize(std::min<std::size_t>(p.size(), 36));
}

// Applies the faults that act on single records. Replies are gathered by request code, in the
// order in which the codes first appear, and the faults of a code run one after another on its
// group, each on what the previous one left. Replies to A, B, A therefore come out as A, A, B,
// even with no fault set.
void applyRecordFaults(std::vector<Reply>& replies, const FaultPlan& plan) {
  std::vector<Reply> out;
  // The list of codes is built in full before the loop starts, because the loop moves records out
  // of replies. The request number of a moved reply stays readable, which the comparison below
  // relies on.
  for (std::uint16_t request : [&] {
         std::vector<std::uint16_t> order;
         for (const Reply& r : replies)
           if (std::find(order.begin(), order.end(), r.request) == order.end()) order.push_back(r.request);
         return order;
       }()) {
    std::vector<Reply> mine;
    for (Reply& r : replies)
      if (r.request == request) mine.push_back(std::move(r));
    for (const Fault& f : plan.forRequest(Channel::Job, request)) {
      switch (f.kind) {
        case FaultKind::Result:
          // Log chunks answering 0x23 are skipped, as their first bytes are chunk data and not a
          // result. The other replies to that request still get the value.
          for (Reply& r : mine)
            if (r.record.code != kLogChunkReply || request != 0x23) setResult(r, *f.value);
          break;
        case FaultKind::ResultWord:
          // Goes through a copy marked as no status reply, so setResult() writes a four-byte word
          // even where the real answer is a single status byte. The reply's own status mark stays
          // unchanged for later faults.
          for (Reply& r : mine) {
            Reply word{r.request, r.record, false};
            setResult(word, *f.value);
            r.record = std::move(word.record);
          }
          break;
        case FaultKind::Truncate:
          // Can shorten a payload but not lengthen it: a value of 10 leaves a payload of 4 bytes
          // at 4.
          for (Reply& r : mine)
            r.record.payload.resize(std::min<std::size_t>(r.record.payload.size(), static_cast<std::size_t>(*f.value)));
          break;
        case FaultKind::WrongCode:
          // Without a value the code moves up by 0x100, so 0x0116 becomes 0x0216.
          for (Reply& r : mine)
            r.record.code = static_cast<std::uint16_t>(f.value ? *f.value : r.record.code + 0x100);
          break;
        case FaultKind::Duplicate: {
          // The copies stand next to their originals: a, b becomes a, a, b, b.
          std::vector<Reply> twice;
          for (const Reply& r : mine) twice.push_back(r), twice.push_back(r);
          mine = std::move(twice);
          break;
        }
        case FaultKind::LogOutOfOrder:
          // Reverses the whole group, including replies that are not log chunks.
          std::reverse(mine.begin(), mine.end());
          break;
        case FaultKind::LogMissing: {
          // The index counts from zero over the whole group, so the default drops the second
          // reply. An index past the end drops nothing.
          const std::size_t index = static_cast<std::size_t>(f.value.value_or(1));
          if (index < mine.size()) mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(index));
          break;
        }
        case FaultKind::LogEndless:
          // More chunks follow, so none of these is the last.
          for (Reply& r : mine)
            if (r.record.code == kLogChunkReply && r.record.payload.size() > kChunkLastFlag)
              r.record.payload[kChunkLastFlag] = 0;
          break;
        // The remaining kinds act on the whole job or its bytes and are handled by handleJob().
        default:
          break;
      }
    }
    out.insert(out.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
  }
  replies = std::move(out);
}

// A fault set for one request code affects the complete reply to the job, since the jobs and
// frames are shared by its records.
bool jobFault(const FaultPlan& plan, const RequestJob& job, FaultKind kind) {
  return std::any_of(job.records.begin(), job.records.end(),
                     [&](const Record& r) { return plan.has(Channel::Job, r.code, kind); });
}

// The fault of that kind set for any record of the job.
std::optional<Fault> findJobFault(const FaultPlan& plan, const RequestJob& job, FaultKind kind) {
  // The first record in job order that has such a fault decides its value; faults of later records
  // are not looked at.
  for (const Record& r : job.records)
    if (auto f = plan.find(Channel::Job, r.code, kind)) return f;
  return std::nullopt;
}

// Bytes that look like parts of a frame or job without being one: a lone "@",
// an escape starting a start marker that breaks off, record marks and zeros.
// Never ends in "@", which would join the "@@" that follows.
std::vector<std::uint8_t> junkBytes(std::size_t n) {
  static constexpr std::array<std::uint8_t, 11> kPattern{'J', '@', 'u', 0x1B, '|', '1', '0', 'n', '#', 0x00, 'k'};
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = kPattern[i % kPattern.size()];
  // The pattern's second byte is "@", so lengths such as 2 or 13 would end in it.
  if (!out.empty() && out.back() == '@') out.back() = 'J';
  return out;
}

// A missing, zero or negative value falls back, so the amount can't wrap to a huge size in the
// cast.
std::size_t faultAmount(const Fault& f, std::size_t fallback) {
  return f.value && *f.value > 0 ? static_cast<std::size_t>(*f.value) : fallback;
}

// `count` zero bytes, made a block at a time as the peer takes them.
std::function<std::vector<std::uint8_t>()> zeroTail(std::uint64_t count) {
  // The count left lives in the closure and shrinks with every call. For 100000 bytes the calls
  // return 65536, then 34464, then empty blocks, which mark the end.
  return [count]() mutable {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kTailBlock));
    count -= n;
    return std::vector<std::uint8_t>(n, 0);
  };
}

// Records that next(record) makes, a block at a time, for as long as `room`
// bytes are left for them.
template <typename Next>
std::function<std::vector<std::uint8_t>()> recordTail(std::uint64_t room, Next next) {
  // Whole records are emitted, so a block may exceed kTailBlock by part of its last record, and a
  // remainder too small for another record stays unsent. With room for 20 bytes and empty records
  // of 8 bytes, two are made and 4 bytes are left. An empty block means that the next record did
  // not fit.
  return [room, next]() mutable {
    std::vector<std::uint8_t> block;
    while (block.size() < kTailBlock) {
      const Record record = next();
      // The record is made before its size can be tested; one that doesn't fit is dropped, though
      // next() has already moved on.
      if (room < kRecordHeadSize + record.payload.size()) break;
      room -= kRecordHeadSize + record.payload.size();
      appendRecord(block, record);
    }
    return block;
  };
}

// Event-log chunk records of `chunkSize` zero data bytes counting on from
// `sequence`, none the last.
std::function<std::vector<std::uint8_t>()> chunkTail(std::uint32_t sequence, std::size_t chunkSize,
                                                     std::uint64_t room) {
  // The data block is made once and kept in the closure, and the sequence number carries over from
  // block to block.
  return recordTail(room, [sequence, data = std::vector<std::uint8_t>(chunkSize, 0)]() mutable {
    return eventLogChunk(sequence++, data, false);
  });
}

// Records of `code` with no payload.
std::function<std::vector<std::uint8_t>()> emptyRecordTail(std::uint16_t code, std::uint64_t room) {
  return recordTail(room, [code] { return Record{code, {}}; });
}

// A 32-bit length field overwritten with a value far past what follows.
void garbleLength(std::vector<std::uint8_t>& bytes, std::size_t at) {
  static constexpr std::array<std::uint8_t, 4> kGarbled{0xFF, 0xFF, 0xFF, 0xF0};
  // A buffer too short to hold the field is left alone, so nothing is written past its end.
  if (bytes.size() >= at + kGarbled.size()) std::copy(kGarbled.begin(), kGarbled.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The reply cut to its first half, after which the link ends.
void halve(ReplyPlan& plan) {
  std::vector<std::uint8_t> all;
  for (const auto& w : plan.writes) all.insert(all.end(), w.begin(), w.end());
  all.resize(all.size() / 2);
  plan.writes = {std::move(all)};
  plan.pauseBetweenWrites = false;
  plan.closeAfterWrites = true;
}

constexpr std::size_t kReplyStartBlockSize = 32;  // the first record's length field follows at +4
constexpr std::size_t kDefaultJunk = 64;
constexpr std::size_t kDefaultZeroFill = 4096;
// What a huge length says by default (about 4 GiB), and what the job-port
// frame around it says.
constexpr std::uint32_t kDefaultHugeLength = 0xFFFFFF00u;
constexpr std::uint32_t kHugeFrameLength = 0xFFFFFFFFu;

}  // namespace

// Counts steps of 10 ms, so 1.234 s gives 123. The remainder keeps ids within 0 to 0xFFFFFFFE and
// wraps after about 497 days; circularDistance() allows for that wrap.
std::uint32_t steadyClockJobId() {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
  return static_cast<std::uint32_t>((ns / 10'000'000) % 0xFFFFFFFFll);
}

EmulatorCore::EmulatorCore(PrinterState state, Journal& journal) : state_(std::move(state)), journal_(journal) {}

ReplyPlan EmulatorCore::handleJob(std::span<const std::uint8_t> bytes, Transport transport,
                                  const RuleLog& transportRules) {
  // Read before parsing and before waiting for the lock, so that neither a large job nor a busy
  // core makes the sender's id look old.
  const std::uint32_t clockId = steadyClockJobId();
  RequestJob job = parseRequestJob(bytes);
  RuleLog rules = transportRules;
  rules.append(job.rules);

  json entry{{"channel", "job"},
             {"transport", transport == Transport::Tcp ? "tcp" : "usb"},
             {"bytes", bytes.size()},
             {"job_id", job.startId},
             {"end_job_id", job.endId}};
  ReplyPlan plan;
  const std::lock_guard lock(mutex_);
  // Without a readable job there are no records to answer, so the broken rules are journalled and
  // the link is closed. State is left untouched.
  if (!job.readable) {
    entry.update(rulesJson(rules));
    entry["records"] = json::array();
    journal_.write(entry);
    plan.action = ReplyPlan::Action::Close;
    return plan;
  }
  rules.check("job_id_clock", circularDistance(job.startId, clockId) <= kJobIdClockTolerance,
              "job id " + std::to_string(job.startId) + ", steady clock " + std::to_string(clockId));
  checkMaintenanceOrder(job, rules);

  std::vector<Reply> replies;
  JobContext context;
  // Firmware entries beyond this count were added by this job, which allows them to be taken back
  // below.
  const std::size_t pendingBefore = state_.pendingFirmware.size();
  json records = json::array();
  for (const Record& request : job.records) {
    records.push_back(recordJson(request));
    // The refusal has to be in the context before answerRequest() handles this record. The context
    // is shared by the whole job, so it also reaches the records after it.
    if (request.code == kMaintenanceModeRequest) {
      if (const auto f = faults_.find(Channel::Job, kMaintenanceModeRequest, FaultKind::RefuseMaintenance))
        context.refusedWith = static_cast<std::uint32_t>(*f->value);
    }
    const auto spec = findCommand(request.code);
    for (Record& r : answerRequest(request, state_, rules, context))
      replies.push_back({request.code, std::move(r), spec && spec->answer == Answer::Status});
  }
  if (context.transferResult != 0) {
    // A transfer with a bad component is taken over by none of its components.
    state_.pendingFirmware.resize(pendingBefore);
    // The maintenance reply was made before the components were examined, so the failure is
    // written into it afterwards.
    for (Reply& r : replies)
      if (r.request == kMaintenanceModeRequest) setResult(r, context.transferResult);
  }
  // Runs after the real results are final, so a fault overrides them and not the reverse.
  applyRecordFaults(replies, faults_);

  // Listed by request record: a code sent twice in the job lists its faults twice.
  json faultsJson = json::array();
  for (const Record& request : job.records)
    for (const Fault& f : faults_.forRequest(Channel::Job, request.code)) faultsJson.push_back(f.describe());
  entry["records"] = std::move(records);
  entry["faults"] = std::move(faultsJson);
  entry.update(rulesJson(rules));

  // Close wins over Silence if both are set. The requests have been carried out by now, so the
  // state changes remain although the peer gets no answer.
  if (jobFault(faults_, job, FaultKind::Close)) plan.action = ReplyPlan::Action::Close;
  else if (jobFault(faults_, job, FaultKind::Silence)) plan.action = ReplyPlan::Action::Silence;
  // Also catches a job whose replies are all gone, for instance after LogMissing removed a sole
  // reply. The code below relies on at least one reply when it uses front() and back().
  if (plan.action != ReplyPlan::Action::Reply || replies.empty()) {
    entry["replies"] = json::array();
    journal_.write(entry);
    return plan;
  }

  // What the journal keeps of the replies is taken before their records move
  // into the jobs: a log reply is many megabytes, copied no more than needed.
  json repliesJson = json::array();
  for (const Reply& r : replies) repliesJson.push_back(recordJson(r.record));
  // Counted after the record faults, so missing or doubled chunks are reflected. With three chunks
  // sent, the endless tail starts numbering at 3.
  const auto chunksSent = static_cast<std::uint32_t>(
      std::count_if(replies.begin(), replies.end(), [](const Reply& r) { return r.record.code == kLogChunkReply; }));
  const std::uint16_t lastCode = replies.back().record.code;

  // Frames hold whole jobs, so replies split over frames are split over jobs too.
  const bool splitFrames = jobFault(faults_, job, FaultKind::SplitFrames);
  std::vector<std::vector<Record>> jobs;
  if (splitFrames || jobFault(faults_, job, FaultKind::SplitJobs)) {
    for (Reply& r : replies) jobs.emplace_back().push_back(std::move(r.record));
  } else {
    jobs.emplace_back();
    for (Reply& r : replies) jobs.back().push_back(std::move(r.record));
  }
  std::vector<std::vector<std::uint8_t>> serialized;
  // The extra job repeats the first job's records under another id and goes out ahead of the real
  // one. It then is serialized.front(), so the length faults below patch it instead of the real
  // job.
  if (jobFault(faults_, job, FaultKind::ForeignJobId))
    serialized.push_back(serializeReplyJob(job.startId ^ 0x00A5A5A5u, jobs.front()));
  for (const auto& records : jobs) serialized.push_back(serializeReplyJob(job.startId, records));

  const auto junk = findJobFault(faults_, job, FaultKind::Junk);
  const auto zeroFill = findJobFault(faults_, job, FaultKind::ZeroFill);
  // The first record starts right behind the start block and its length lies 4 bytes further in,
  // at offset 36. The link is closed after the writes, as no tail supplies the bytes that this
  // length announces.
  if (jobFault(faults_, job, FaultKind::GarbleLength)) {
    garbleLength(serialized.front(), kReplyStartBlockSize + 4);
    plan.closeAfterWrites = true;
  }
  // A reply that announces far more than it holds: the first record's length,
  // or an event log whose job never ends. What follows is made as the peer
  // takes it, up to what was announced (on USB, as much as a frame could).
  const auto huge = findJobFault(faults_, job, FaultKind::HugeLength);
  const auto endlessLog = findJobFault(faults_, job, FaultKind::LogEndless);
  const auto emptyRecords = findJobFault(faults_, job, FaultKind::EmptyRecords);
  const bool endless = endlessLog || emptyRecords;
  std::uint64_t announced = 0;  // bytes still owed after the reply's own
  // The first job must hold at least a start block and a record head, otherwise there is no length
  // to patch.
  if (huge && serialized.front().size() >= kReplyStartBlockSize + kRecordHeadSize) {
    const std::uint32_t length = huge->value ? static_cast<std::uint32_t>(*huge->value) : kDefaultHugeLength;
    ByteWriter(serialized.front()).patchBe32(kReplyStartBlockSize + 4, length);
    // Everything after the first record head counts towards the announced length, including later
    // records and the end block. For a job of 140 bytes that is 100, so a length of 1000 leaves
    // 900 bytes owed.
    const std::size_t sent = serialized.front().size() - kReplyStartBlockSize - kRecordHeadSize;
    announced = length > sent ? length - sent : 0;
  } else if (endless) {
    // Without its end block the last job stays open, and the records of the tail read as its
    // continuation.
    serialized.back().resize(serialized.back().size() - kEndBlockSize);
    announced = kHugeFrameLength;
  }
  if (transport == Transport::Usb) {
    // No frame on the bulk pipe: junk and zero fill go around each job.
    for (auto& s : serialized) {
      // Done after the length patches, whose offsets count from the start of the job.
      if (junk) {
        const auto bytes = junkBytes(faultAmount(*junk, kDefaultJunk));
        s.insert(s.begin(), bytes.begin(), bytes.end());
      }
      if (zeroFill) s.resize(s.size() + faultAmount(*zeroFill, kDefaultZeroFill), 0);
    }
    plan.writes = std::move(serialized);
  } else if (splitFrames) {
    for (const auto& s : serialized) plan.writes.push_back(jobPortFrame(s));
  } else {
    const std::vector<std::span<const std::uint8_t>> parts(serialized.begin(), serialized.end());
    // All jobs share one frame here, so the frame's length covers their sum.
    plan.writes.push_back(jobPortFrame(parts));
    const std::size_t contentSize = plan.writes.front().size() - kFrameHeaderSize;
    // The frame must announce at least as much as the record inside it, or the peer would stop at
    // the frame's end. The amount owed is therefore recalculated from the frame: with 200 content
    // bytes sent, 4294967095 remain.
    if (huge || endless) {
      ByteWriter(plan.writes.front()).patchBe32(4, kHugeFrameLength);
      announced = kHugeFrameLength - contentSize;
    }
  }
  // If several of these faults are set, the last assignment counts: log chunks or empty records
  // replace the zeros, and log chunks go before empty records.
  if (huge) plan.tail = zeroTail(announced);
  if (endlessLog) {
    // A given size may be zero, which makes chunks without data, and a negative one becomes zero.
    // The size taken from the state is raised to at least 1.
    const std::size_t chunk = endlessLog->value
                                  ? static_cast<std::size_t>(std::max<std::int64_t>(0, *endlessLog->value))
                                  : std::max<std::size_t>(1, state_.eventLogChunk);
    plan.tail = chunkTail(chunksSent, chunk, announced);
  } else if (emptyRecords) {
    // Without a value the tail repeats the code of the last reply, so it looks like more of the
    // same answer.
    plan.tail = emptyRecordTail(emptyRecords->value ? static_cast<std::uint16_t>(*emptyRecords->value) : lastCode,
                                announced);
  }
  // Junk and fill stay outside the frames and are not counted in their lengths. They come after
  // the patching above, which expects the frame header at offset 0.
  if (transport == Transport::Tcp) {
    if (junk) {
      const auto bytes = junkBytes(faultAmount(*junk, kDefaultJunk));
      plan.writes.front().insert(plan.writes.front().begin(), bytes.begin(), bytes.end());
    }
    if (zeroFill) plan.writes.back().resize(plan.writes.back().size() + faultAmount(*zeroFill, kDefaultZeroFill), 0);
  }
  plan.pauseBetweenWrites = splitFrames;
  // Has to follow the line above, because halve() clears the pause again.
  if (jobFault(faults_, job, FaultKind::HalfFrame)) halve(plan);
  if (const auto delay = findJobFault(faults_, job, FaultKind::Delay))
    plan.delay = std::chrono::milliseconds(*delay->value);

  entry["replies"] = std::move(repliesJson);
  journal_.write(entry);
  return plan;
}

// Same course as handleJob(), but for a single request with a single reply record. Broken rules
// are journalled and don't prevent an answer, except for an unknown code, which closes the link.
ReplyPlan EmulatorCore::handleControl(std::uint16_t code, std::span<const std::uint8_t> payload,
                                      const RuleLog& transportRules) {
  RuleLog rules = transportRules;
  const auto spec = findControlRequest(code);
  rules.check("known_code", spec.has_value(), "control request " + codeText(code));
  json entry{{"channel", "control"}, {"request", recordJson(Record{code, {payload.begin(), payload.end()}})}};
  ReplyPlan plan;
  const std::lock_guard lock(mutex_);
  if (!spec) {
    entry.update(rulesJson(rules));
    journal_.write(entry);
    plan.action = ReplyPlan::Action::Close;
    return plan;
  }
  rules.check("payload_size", payload.size() == spec->payloadSize,
              std::to_string(payload.size()) + " bytes, " + std::to_string(spec->payloadSize) + " expected");
  // A parts-log request may carry non-zero bytes; for the other kinds the payload is expected to
  // be all zero.
  if (spec->answer != ControlAnswer::PartsLog)
    rules.check("unused_zero", std::all_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b == 0; }),
                "request payload not zero");

  if (spec->answer == ControlAnswer::Configure) ++state_.configureRequests[code];
  // The answer is made before any fault is looked at, so its effect on the state stays even if the
  // reply is then withheld.
  Record reply{static_cast<std::uint16_t>(code + kControlReplyBit), answerControl(*spec, payload, state_)};
  bool duplicate = false;
  json faultsJson = json::array();
  // Faults run in the order of the plan and build on each other: Truncate to 2 followed by
  // ResultWord gives 4 bytes again, the other order leaves 2. Of Silence and Close the later one
  // counts, unlike in handleJob().
  for (const Fault& f : faults_.forRequest(Channel::Control, code)) {
    faultsJson.push_back(f.describe());
    switch (f.kind) {
      case FaultKind::Result: {
        Reply r{code, reply, spec->answer == ControlAnswer::Status};
        setResult(r, *f.value);
        // A failing parts log is reduced to its result word. setResult() has made the payload at
        // least 4 bytes long, so this just cuts.
        if (spec->answer == ControlAnswer::PartsLog && *f.value != 0) r.record.payload.resize(4);
        reply = std::move(r.record);
        break;
      }
      case FaultKind::ResultWord: {
        Reply r{code, reply, false};
        setResult(r, *f.value);
        reply = std::move(r.record);
        break;
      }
      case FaultKind::Truncate:
        reply.payload.resize(std::min<std::size_t>(reply.payload.size(), static_cast<std::size_t>(*f.value)));
        break;
      // Without a value the reply carries the request's own code, that is, without the reply bit.
      case FaultKind::WrongCode: reply.code = static_cast<std::uint16_t>(f.value ? *f.value : code); break;
      case FaultKind::Duplicate: duplicate = true; break;
      // There is one frame here, so this fault sends it in two pieces with a pause between them.
      case FaultKind::SplitFrames: plan.pauseBetweenWrites = true; break;
      case FaultKind::Silence: plan.action = ReplyPlan::Action::Silence; break;
      case FaultKind::Close: plan.action = ReplyPlan::Action::Close; break;
      case FaultKind::Delay: plan.delay = std::chrono::milliseconds(*f.value); break;
      default: break;
    }
  }
  // These faults change the finished frame and are looked up outside the loop, so they apply in a
  // fixed order whatever the order of the plan.
  const auto junk = faults_.find(Channel::Control, code, FaultKind::Junk);
  const bool halfFrame = faults_.has(Channel::Control, code, FaultKind::HalfFrame);
  const bool garble = faults_.has(Channel::Control, code, FaultKind::GarbleLength);
  const auto huge = faults_.find(Channel::Control, code, FaultKind::HugeLength);
  entry["faults"] = std::move(faultsJson);
  entry.update(rulesJson(rules));
  if (plan.action != ReplyPlan::Action::Close && plan.action != ReplyPlan::Action::Silence) {
    std::vector<std::uint8_t> frame = controlFrame(reply.code, reply.payload);
    if (garble) {
      garbleLength(frame, 4);
      plan.closeAfterWrites = true;
    }
    // Replaces a garbled length if both faults are set. The tail makes up the difference to the
    // real payload: a length of 1000 with 4 payload bytes leaves 996 zeros.
    if (huge) {
      const std::uint32_t length = huge->value ? static_cast<std::uint32_t>(*huge->value) : kDefaultHugeLength;
      ByteWriter(frame).patchBe32(4, length);
      plan.tail = zeroTail(length > reply.payload.size() ? length - reply.payload.size() : 0);
    }
    // Inserted after the length patches, which expect the length at offset 4 of the frame.
    if (junk) {
      const auto bytes = junkBytes(faultAmount(*junk, kDefaultJunk));
      frame.insert(frame.begin(), bytes.begin(), bytes.end());
    }
    if (plan.pauseBetweenWrites) {
      const auto half = static_cast<std::ptrdiff_t>(frame.size() / 2);
      plan.writes.emplace_back(frame.begin(), frame.begin() + half);
      plan.writes.emplace_back(frame.begin() + half, frame.end());
    } else {
      plan.writes.push_back(frame);
    }
    // The second copy goes out whole even if the first was split. It comes last because it moves
    // the frame away.
    if (duplicate) plan.writes.push_back(std::move(frame));
    if (halfFrame) halve(plan);
    // Shows the reply after the record faults but before the changes to the frame's bytes. A
    // withheld reply leaves no such entry.
    entry["reply"] = recordJson(reply);
  }
  journal_.write(entry);
  return plan;
}

void EmulatorCore::handlePrintData(std::span<const std::uint8_t> stream) {
  // The stream is checked before the lock is taken, so a long print job doesn't hold up other
  // requests.
  const auto reports = checkPrintData(stream);
  const std::lock_guard lock(mutex_);
  for (const PrintDataReport& report : reports) {
    json records = json::array();
    for (const auto& [code, length] : report.recordList)
      records.push_back(json{{"code", codeText(code)}, {"size", length}});
    json entry{{"channel", "print"},      {"name", report.job.name},     {"job_id", report.job.jobId},
               {"size", report.job.size}, {"layers", report.job.layers}, {"valid", report.job.valid},
               {"records", std::move(records)}};
    entry.update(rulesJson(report.rules));
    journal_.write(entry);
    // The newest job stands at the front, so the one dropped at the limit is the oldest.
    state_.printJobs.push_front(report.job);
    if (state_.printJobs.size() > kRememberedPrintJobs) state_.printJobs.pop_back();
  }
}

void EmulatorCore::journalUnreadable(std::string_view channel, std::span<const std::uint8_t> bytes,
                                     const RuleLog& rules) {
  // Input that could not be taken apart is kept as its full size and the hex of its first 64 bytes
  // at most.
  json entry{{"channel", channel}, {"bytes", bytes.size()},
             {"head", toHex(bytes.first(std::min<std::size_t>(bytes.size(), 64)))}};
  entry.update(rulesJson(rules));
  journal_.write(entry);
}

void EmulatorCore::restart(std::chrono::milliseconds offline) {
  const std::lock_guard lock(mutex_);
  restartPrinter(state_);
  // Counted from the end of the restart. A further restart sets a new end, which may be earlier
  // than the old one.
  offlineUntil_ = std::chrono::steady_clock::now() + offline;
  journal_.write(json{{"channel", "printer"}, {"event", "restart"}, {"offline_ms", offline.count()}});
}

bool EmulatorCore::offline() const {
  const std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::now() < offlineUntil_;
}

// Returns a copy made under the lock, so the caller sees one consistent moment and later requests
// don't change it.
PrinterState EmulatorCore::state() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

// The edit runs with the mutex held, so no request sees it half done. It must not call back into
// methods of this object that take the same mutex, nor keep the reference for later use.
void EmulatorCore::editState(const std::function<void(PrinterState&)>& edit) {
  const std::lock_guard lock(mutex_);
  edit(state_);
}

// Replaces the whole plan, whereas addFault() extends it. A request being handled holds the mutex
// and finishes with the old plan.
void EmulatorCore::setFaults(FaultPlan plan) {
  const std::lock_guard lock(mutex_);
  faults_ = std::move(plan);
}

void EmulatorCore::addFault(const Fault& fault) {
  const std::lock_guard lock(mutex_);
  faults_.add(fault);
}

FaultPlan EmulatorCore::faults() const {
  const std::lock_guard lock(mutex_);
  return faults_;
}

}  // namespace vemra::emulator
