// Connection handlers of the job, control and raw print ports.
#include "ports.h"

#include <array>
#include <chrono>
#include <thread>

#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

// Sends the plan's bytes; false when the connection is to end now.
bool carryOut(const ReplyPlan& plan, int fd, std::stop_token stop) {
  switch (plan.action) {
    case ReplyPlan::Action::Close:
      return false;
    case ReplyPlan::Action::Silence:
      holdUntilClosed(fd, stop);
      return false;
    case ReplyPlan::Action::Reply:
      break;
  }
  for (std::size_t i = 0; i < plan.writes.size(); ++i) {
    if (i > 0 && plan.pauseBetweenWrites) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!writeAll(fd, plan.writes[i])) return false;
  }
  return true;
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

}  // namespace

void serveJobConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop) {
  const int fd = connection.get();
  while (true) {
    std::array<std::uint8_t, kFrameHeaderSize> header{};
    if (readExact(fd, header, stop) != IoResult::Ok) return;
    const FrameHead head = readHead(header);
    RuleLog framing;
    framing.check("frame_marker", head.marker, "the frame does not begin with \"@@\"");
    framing.check("frame_reserved", head.code == 0, "bytes 2 and 3 of the frame are not zero");
    framing.check("frame_length", head.length <= kMaxFrameBytes, "frame of " + std::to_string(head.length) + " bytes");
    if (!head.marker || head.length > kMaxFrameBytes) {
      core.journalUnreadable("job", header, framing);
      return;
    }
    std::vector<std::uint8_t> job(head.length);
    if (readExact(fd, job, stop) != IoResult::Ok) {
      framing.check("frame_complete", false, "connection ended inside a frame of " + std::to_string(head.length));
      core.journalUnreadable("job", header, framing);
      return;
    }
    if (!carryOut(core.handleJob(job, Transport::Tcp, framing), fd, stop)) return;
  }
}

void serveControlConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop) {
  const int fd = connection.get();
  while (true) {
    std::array<std::uint8_t, kFrameHeaderSize> header{};
    if (readExact(fd, header, stop) != IoResult::Ok) return;
    const FrameHead head = readHead(header);
    RuleLog framing;
    framing.check("frame_marker", head.marker, "the frame does not begin with \"@@\"");
    framing.check("frame_length", head.length <= kMaxFrameBytes, "frame of " + std::to_string(head.length) + " bytes");
    if (!head.marker || head.length > kMaxFrameBytes) {
      core.journalUnreadable("control", header, framing);
      return;
    }
    std::vector<std::uint8_t> payload(head.length);
    if (readExact(fd, payload, stop) != IoResult::Ok) {
      framing.check("frame_complete", false, "connection ended inside a frame");
      core.journalUnreadable("control", header, framing);
      return;
    }
    if (!carryOut(core.handleControl(head.code, payload, framing), fd, stop)) return;
  }
}

void serveRawPrintConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop) {
  std::vector<std::uint8_t> stream;
  std::vector<std::uint8_t> chunk(1 << 16);
  while (true) {
    std::size_t got = 0;
    const IoResult r = readSome(connection.get(), chunk, got, stop);
    if (r == IoResult::Stopped) return;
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
