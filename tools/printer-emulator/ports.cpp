// Connection handlers of the job, control and raw print ports. Frames are read
// as their bytes arrive, and a connection that stays silent past the idle
// time-out is dropped, so no peer can make the emulator hold memory or a
// thread for what it only announced.
#include "ports.h"

#include <array>
#include <chrono>

#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

// Sends the plan's bytes; false when the connection is to end now.
bool carryOut(const ReplyPlan& plan, int fd, std::stop_token stop, std::chrono::milliseconds idle) {
  if (plan.delay.count() > 0 && !pause(plan.delay, stop)) return false;
  switch (plan.action) {
    case ReplyPlan::Action::Close:
      return false;
    case ReplyPlan::Action::Silence:
      holdUntilClosed(fd, stop, idle);
      return false;
    case ReplyPlan::Action::Reply:
      break;
  }
  for (std::size_t i = 0; i < plan.writes.size(); ++i) {
    if (i > 0 && plan.pauseBetweenWrites && !pause(std::chrono::milliseconds(200), stop)) return false;
    if (!writeAll(fd, plan.writes[i])) return false;
  }
  return !plan.closeAfterWrites;
}

struct FrameHead {
  bool marker;
  std::uint16_t code;
  std::uint32_t length;
};

FrameHead readHead(std::span<const std::uint8_t, kFrameHeaderSize> head) {
  ByteReader r(head);
  const bool marker = r.u8() == '@' && r.u8() == '@';
  const std::uint16_t code = r.be16();
  return {marker, code, r.be32()};
}

// Serves frames ("@@", code, length, body) one after another; `answer` turns
// a whole frame into the reply plan.
template <typename Answer>
void serveFrames(EmulatorCore& core, const char* channel, bool reservedZero, int fd, std::stop_token stop,
                 std::chrono::milliseconds idle, Answer answer) {
  std::vector<std::uint8_t> body;
  while (true) {
    std::array<std::uint8_t, kFrameHeaderSize> header{};
    if (readExact(fd, header, stop, idle) != IoResult::Ok) return;
    const FrameHead head = readHead(header);
    RuleLog framing;
    framing.check("frame_marker", head.marker, "the frame does not begin with \"@@\"");
    if (reservedZero) framing.check("frame_reserved", head.code == 0, "bytes 2 and 3 of the frame are not zero");
    framing.check("frame_length", head.length <= kMaxFrameBytes, "frame of " + std::to_string(head.length) + " bytes");
    if (!head.marker || head.length > kMaxFrameBytes) {
      core.journalUnreadable(channel, header, framing);
      return;
    }
    if (const IoResult r = readBody(fd, body, head.length, stop, idle); r != IoResult::Ok) {
      if (r != IoResult::Stopped) {
        framing.check("frame_complete", false,
                      std::string(r == IoResult::Idle ? "connection idle" : "connection ended") + " after " +
                          std::to_string(body.size()) + " of " + std::to_string(head.length) + " frame bytes");
        core.journalUnreadable(channel, header, framing);
      }
      return;
    }
    if (!carryOut(answer(head.code, body, framing), fd, stop, idle)) return;
  }
}

}  // namespace

void serveJobConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                        std::chrono::milliseconds idle) {
  serveFrames(core, "job", true, connection.get(), stop, idle,
              [&](std::uint16_t, std::span<const std::uint8_t> job, const RuleLog& framing) {
                return core.handleJob(job, Transport::Tcp, framing);
              });
}

void serveControlConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                            std::chrono::milliseconds idle) {
  serveFrames(core, "control", false, connection.get(), stop, idle,
              [&](std::uint16_t code, std::span<const std::uint8_t> payload, const RuleLog& framing) {
                return core.handleControl(code, payload, framing);
              });
}

void serveRawPrintConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                             std::chrono::milliseconds idle) {
  std::vector<std::uint8_t> stream;
  std::vector<std::uint8_t> chunk(1 << 16);
  while (true) {
    std::size_t got = 0;
    const IoResult r = readSome(connection.get(), chunk, got, stop, idle);
    if (r == IoResult::Stopped || r == IoResult::Idle) return;
    if (r == IoResult::Closed) break;
    if (stream.size() + got > kMaxFrameBytes) {
      RuleLog rules;
      rules.check("stream_length", false, "print stream longer than " + std::to_string(kMaxFrameBytes) + " bytes");
      core.journalUnreadable("print", stream, rules);
      return;
    }
    stream.insert(stream.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  core.handlePrintData(stream);
}

}  // namespace vemra::emulator
