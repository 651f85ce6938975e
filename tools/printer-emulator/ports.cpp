// Connection handlers of the job, control and raw print ports. Frames are read
// as their bytes arrive, out of one memory budget for all connections of the
// port, and a connection that stays silent past the idle time-out is dropped,
// so no peer, nor many together, can make the emulator hold memory or a
// thread for what they only announced.
#include "ports.h"

#include <array>
#include <chrono>

#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

// Sends the plan's bytes as the peer takes them, however slowly; false when
// the connection is to end now (the peer took nothing for the idle time-out,
// or the emulator stops).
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
    if (writeAllWithin(fd, plan.writes[i], stop, idle) != IoResult::Ok) return false;
  }
  if (plan.tail) {
    for (std::vector<std::uint8_t> block = plan.tail(); !block.empty(); block = plan.tail())
      if (writeAllWithin(fd, block, stop, idle) != IoResult::Ok) return false;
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
                 const PortLimits& limits, Answer answer) {
  const std::chrono::milliseconds idle = limits.idle;
  while (true) {
    std::vector<std::uint8_t> body;
    BudgetHold hold(limits.memory);  // given back once the frame is answered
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
    if (const IoResult r = readBody(fd, body, head.length, stop, idle, hold); r != IoResult::Ok) {
      if (r == IoResult::OverBudget) {
        framing.check("port_memory", false,
                      "frame of " + std::to_string(head.length) + " bytes dropped after " +
                          std::to_string(body.size()) + ": the port's memory of " +
                          std::to_string(limits.memoryBytes) + " bytes is taken");
        core.journalUnreadable(channel, header, framing);
      } else if (r != IoResult::Stopped) {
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
                        const PortLimits& limits) {
  serveFrames(core, "job", true, connection.get(), stop, limits,
              [&](std::uint16_t, std::span<const std::uint8_t> job, const RuleLog& framing) {
                return core.handleJob(job, Transport::Tcp, framing);
              });
}

void serveControlConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                            const PortLimits& limits) {
  serveFrames(core, "control", false, connection.get(), stop, limits,
              [&](std::uint16_t code, std::span<const std::uint8_t> payload, const RuleLog& framing) {
                return core.handleControl(code, payload, framing);
              });
}

void serveRawPrintConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                             const PortLimits& limits) {
  std::vector<std::uint8_t> stream;
  BudgetHold hold(limits.memory);
  std::vector<std::uint8_t> chunk(1 << 16);
  while (true) {
    std::size_t got = 0;
    const IoResult r = readSome(connection.get(), chunk, got, stop, limits.idle);
    if (r == IoResult::Stopped || r == IoResult::Idle) return;
    if (r == IoResult::Closed) break;
    RuleLog rules;
    if (stream.size() + got > kMaxFrameBytes) {
      rules.check("stream_length", false, "print stream longer than " + std::to_string(kMaxFrameBytes) + " bytes");
    } else if (!appendWithin(stream, std::span(chunk.data(), got), kMaxFrameBytes, hold)) {
      rules.check("port_memory", false,
                  "print stream dropped after " + std::to_string(stream.size()) + " bytes: the port's memory of " +
                      std::to_string(limits.memoryBytes) + " bytes is taken");
    }
    if (rules.anyViolation()) {
      core.journalUnreadable("print", stream, rules);
      return;
    }
  }
  core.handlePrintData(stream);
}

}  // namespace vemra::emulator
