// Each exchange of the job client and the control channel against a peer of
// our own that never completes its reply: trickled zero bytes or junk, a reply
// announced at about 4 GiB and then flooded with zero bytes, a reset. Each
// ends with its code by the exchange's deadline (made short here; a trickle
// may add one of its pauses), or at once when what it would hand to the
// caller passes the callback forms' limit, and the client's memory stays
// small. Addresses 127.0.32.1 to 127.0.32.39.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "comm/command_set.h"
#include "comm/control_channel.h"
#include "comm/job_client.h"
#include "comm/network_link.h"
#include "comm/request_template.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "misbehaving_peer.h"
#include "peak_memory.h"
#include "wire_bytes.h"

namespace QzBidi::test {
namespace {

using communications::TimeoutException;
using communications::mac::NetworkConnector;
using Clock = std::chrono::steady_clock;

// The deadline of a case that runs into it, and of one that must end well
// before it (a sanitizer's slowness on a loaded machine must not reach it).
constexpr std::chrono::milliseconds kDeadline{500};
constexpr std::chrono::milliseconds kLongDeadline{20000};
// Time the machine may add to a bound, and what still counts as at once.
constexpr std::chrono::milliseconds kSlack{2000};
constexpr std::uint64_t kMemoryBound = 100u << 20;

// A job-port frame announcing 0xFFFFFFFF bytes, and the same frame whose
// first record announces 0xF0000000 bytes (which the frame has room for).
const Bytes kHugeFrame = {0x40, 0x40, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kHugeRecord = Join({kHugeFrame, StartBlock(0, 0, 0, 1), {0x23, 0x23, 0x00, 0x06, 0xF0, 0x00, 0x00, 0x00}});
// A control reply announcing 0xFFFFFFFF payload bytes.
const Bytes kHugeControlReply = {0x40, 0x40, 0x01, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF};

// The deadline a case is given: the short one when it is to run into it.
std::chrono::milliseconds DeadlineFor(bool timesOut) { return timesOut ? kDeadline : kLongDeadline; }

// The bounds every case is held to: a time-out comes at the deadline (a
// trickle may add one of its pauses), any other end at once, and the
// client's memory stays small either way.
void ExpectBounded(bool timesOut, Clock::duration elapsed, const PeakMemory& memory) {
  if (timesOut) {
    EXPECT_GE(elapsed, kDeadline);
    EXPECT_LT(elapsed, kDeadline + MisbehavingPeer::kTrickle + kSlack);
  } else {
    EXPECT_LT(elapsed, kSlack) << "at once";
  }
  EXPECT_LT(memory.growth(), kMemoryBound);
}

enum class Form { Collected, Records, Pieces };

struct JobPortCase {
  const char* name;
  Misbehaviour peer;
  Bytes announcement;
  Form form;
  std::int32_t code;
  bool ofTheRequest = false;  // the announcement's job is the request's (else a job of id 1)
};

void PrintTo(const JobPortCase& c, std::ostream* os) { *os << c.name; }

const JobPortCase kJobPortCases[] = {
    {"trickled_zeros_collected", Misbehaviour::TrickleZeros, {}, Form::Collected, 1005},
    {"trickled_zeros_walked", Misbehaviour::TrickleZeros, {}, Form::Records, 1005},
    {"trickled_junk_collected", Misbehaviour::TrickleJunk, {}, Form::Collected, 1005},
    {"trickled_junk_in_pieces", Misbehaviour::TrickleJunk, {}, Form::Pieces, 1005},
    // A frame longer than any reply is refused at its length when it is to be held.
    {"huge_frame_collected", Misbehaviour::Announce, kHugeFrame, Form::Collected, 1006},
    {"huge_frame_walked", Misbehaviour::Announce, kHugeFrame, Form::Records, 1005},
    {"huge_record_collected", Misbehaviour::Announce, kHugeRecord, Form::Collected, 1006},
    {"huge_record_walked", Misbehaviour::Announce, kHugeRecord, Form::Records, 1006},
    // A record of another job is read through, handed to no one: it ends at the deadline.
    {"huge_record_in_pieces", Misbehaviour::Announce, kHugeRecord, Form::Pieces, 1005},
    // One of the request's own would pass what a callback is handed: refused at its length.
    {"huge_record_of_the_request_in_pieces", Misbehaviour::Announce, kHugeRecord, Form::Pieces, 1006, true},
    {"reset_collected", Misbehaviour::Reset, {}, Form::Collected, 1006},
    {"reset_in_pieces", Misbehaviour::Reset, {}, Form::Pieces, 1006},
};

class JobPortPeer : public ::testing::TestWithParam<JobPortCase> {};

TEST_P(JobPortPeer, EndsWithItsCodeByTheDeadline) {
  const JobPortCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kJobPortCases[index].name) != c.name) ++index;
  const std::string address = "127.0.32." + std::to_string(1 + index);
  const MisbehavingPeer peer(address, kJobPort, c.peer, c.announcement, c.ofTheRequest);
  QzxJobClient client(std::make_unique<NetworkConnector>(address), DeadlineFor(c.code == 1005));
  const RundoRequestJob job = commands::RundoCommand(commands::FetchHostName{}).CreateRequest(ClockJobId());

  const PeakMemory memory;
  const auto start = Clock::now();
  const std::int32_t code = CodeOf([&] {
    switch (c.form) {
      case Form::Collected: client.Request(job); break;
      case Form::Records: client.Request(job, CommandCallback([](const Command&) {})); break;
      case Form::Pieces: client.Request(job, PieceCallback([](unsigned, const std::uint8_t*, std::size_t) {})); break;
    }
  });
  EXPECT_EQ(code, c.code);
  ExpectBounded(c.code == 1005, Clock::now() - start, memory);
}

INSTANTIATE_TEST_SUITE_P(Loopback, JobPortPeer, ::testing::ValuesIn(kJobPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ControlPortCase {
  const char* name;
  Misbehaviour peer;
  Bytes announcement;
  bool pieces;
  std::int32_t code;  // 0: the link's time-out, which the control channel passes on untranslated
};

void PrintTo(const ControlPortCase& c, std::ostream* os) { *os << c.name; }

const ControlPortCase kControlPortCases[] = {
    {"trickled_zeros", Misbehaviour::TrickleZeros, {}, false, 0},
    {"trickled_junk_in_pieces", Misbehaviour::TrickleJunk, {}, true, 0},
    {"huge_reply", Misbehaviour::Announce, kHugeControlReply, false, 1006},
    // What the pieces would hand the caller passes their limit: refused at the length.
    {"huge_reply_in_pieces", Misbehaviour::Announce, kHugeControlReply, true, 1006},
    {"reset", Misbehaviour::Reset, {}, false, 1006},
};

class ControlPortPeer : public ::testing::TestWithParam<ControlPortCase> {};

TEST_P(ControlPortPeer, EndsWithItsCodeByTheDeadline) {
  const ControlPortCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kControlPortCases[index].name) != c.name) ++index;
  const std::string address = "127.0.32." + std::to_string(20 + index);
  const MisbehavingPeer peer(address, kControlPort, c.peer, c.announcement);
  NetworkControlClient client(std::make_unique<NetworkConnector>(address), DeadlineFor(c.code == 0));
  const control::Request request = control::RealtimeStatusVemra().CreateRequest();

  const PeakMemory memory;
  const auto start = Clock::now();
  bool timedOut = false;
  const std::int32_t code = CodeOf([&] {
    try {
      if (c.pieces)
        client.Request(request, PieceCallback([](unsigned, const std::uint8_t*, std::size_t) {}));
      else
        client.Request(request);
    } catch (const TimeoutException&) {
      timedOut = true;
    }
  });
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(timedOut, c.code == 0);
  ExpectBounded(timedOut, Clock::now() - start, memory);
}

INSTANTIATE_TEST_SUITE_P(Loopback, ControlPortPeer, ::testing::ValuesIn(kControlPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace QzBidi::test
