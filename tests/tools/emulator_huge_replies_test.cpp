// Replies that announce far more than they hold: a record (control port: a
// frame) whose length says about 4 GiB and zero bytes after it, an event log
// that never ends (of zero bytes, or of chunks of nothing), and records of no
// payload after a reply. What a client reads on the job port, the control port
// and the USB pipe, made by the emulator only as the client reads it; a
// client that stops reading them is dropped after the idle time-out.
// Addresses 127.0.36.20 to 127.0.36.29.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "emulator_test_support.h"
#include "printer_emulator.h"

using namespace emulator_test;
using namespace vemra::emulator;

namespace {

constexpr std::size_t kMiB = 1 << 20;

// The parts-log request (from the start of the printer clock, all entries).
Bytes hugePartsLogJob(std::uint32_t id) { return requestJob(id, hex("2323 0097 00000008 0000000000000000"), 5696); }
Bytes endlessEventLogJob(std::uint32_t id) { return requestJob(id, hex("2323 0023 00000008 0000000000000000"), 5696); }

bool allZero(const Bytes& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

EmulatorOptions optionsWith(const std::string& address, const char* fault) {
  EmulatorOptions options;
  options.address = address;
  options.rawPort = 0;
  options.faults.add(parseFault(fault));
  return options;
}

std::uint32_t be32Of(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes.at(at)} << 24 | std::uint32_t{bytes.at(at + 1)} << 16 |
         std::uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

// Reads `count` event-log chunk records of `data` bytes each and checks that
// they count on from `first` and none is the last.
void expectChunksCountingOn(const std::function<Bytes(std::size_t)>& read, std::uint32_t first, std::size_t count,
                            std::size_t data) {
  for (std::uint32_t sequence = first; sequence < first + count; ++sequence) {
    const Bytes head = read(8 + 16);
    ASSERT_EQ(head.size(), 24u);
    EXPECT_BYTES(Bytes(head.begin(), head.begin() + 8), cat({hex("2323 0006"), be32(16 + data)}));
    EXPECT_EQ(be32Of(head, 8 + 4), sequence);
    EXPECT_EQ(be32Of(head, 8 + 8), data);
    EXPECT_EQ(head[8 + 12], 0) << "chunk " << sequence << " is not the last";
    read(data);
  }
}

TEST(HugeReplies, JobPortRecordSaysFourGibibytesAndZeroBytesFollow) {
  PrinterEmulator emulator(optionsWith("127.0.36.20", "0x97:huge-length"));
  emulator.start();
  Client client("127.0.36.20", 48000);
  const std::uint32_t id = clockJobId();
  client.send(jobFrame(hugePartsLogJob(id)));

  EXPECT_BYTES(client.read(8), hex("4040 0000 FFFFFFFF"));
  EXPECT_EQ(be32Of(client.read(32), 8), id);
  EXPECT_BYTES(client.read(8), hex("2323 0070 FFFFFF00"));
  EXPECT_BYTES(client.read(4), hex("00000000")) << "the parts log's own header comes first";
  // The reply's own bytes (header, 24 entries, end block), then only zero bytes.
  client.read(32 + 24 * 16 + 16);
  EXPECT_TRUE(allZero(client.read(4 * kMiB)));
}

TEST(HugeReplies, EndlessEventLogCountsOnWithoutALastChunk) {
  PrinterEmulator emulator(optionsWith("127.0.36.21", "0x23:log-endless"));
  emulator.core().editState([](PrinterState& s) {
    s.eventLog = Bytes(12, 0x45);
    s.eventLogChunk = 4;  // three chunks of the log's own
  });
  emulator.start();
  Client client("127.0.36.21", 48000);
  client.send(jobFrame(endlessEventLogJob(clockJobId())));

  EXPECT_BYTES(client.read(8), hex("4040 0000 FFFFFFFF"));
  client.read(32);
  expectChunksCountingOn([&](std::size_t n) { return client.read(n); }, 0, 5000, 4);
}

TEST(HugeReplies, EndlessEventLogOfChunksOfNothing) {
  PrinterEmulator emulator(optionsWith("127.0.36.23", "0x23:log-endless=0"));
  emulator.core().editState([](PrinterState& s) {
    s.eventLog = Bytes(12, 0x45);
    s.eventLogChunk = 4;
  });
  emulator.start();
  Client client("127.0.36.23", 48000);
  client.send(jobFrame(endlessEventLogJob(clockJobId())));

  EXPECT_BYTES(client.read(8), hex("4040 0000 FFFFFFFF"));
  client.read(32);
  expectChunksCountingOn([&](std::size_t n) { return client.read(n); }, 0, 3, 4);
  // 24 bytes a chunk from here on.
  expectChunksCountingOn([&](std::size_t n) { return client.read(n); }, 3, 5000, 0);
}

// The parts log's reply whole (header, 24 entries), then records of no
// payload under its own code or another, in the same job, without end (80 KB
// of them: more than a block).
TEST(HugeReplies, EmptyRecordsFollowTheReplyWithoutEnd) {
  const struct {
    const char* fault;
    const char* record;
  } cases[] = {{"0x97:empty-records", "2323 0070 00000000"}, {"0x97:empty-records=0x7F7F", "2323 7F7F 00000000"}};
  for (const auto& c : cases) {
    PrinterEmulator emulator(optionsWith("127.0.36.25", c.fault));
    emulator.start();
    Client client("127.0.36.25", 48000);
    const std::uint32_t id = clockJobId();
    client.send(jobFrame(hugePartsLogJob(id)));

    EXPECT_BYTES(client.read(8), hex("4040 0000 FFFFFFFF")) << c.fault;
    EXPECT_EQ(be32Of(client.read(32), 8), id);
    EXPECT_BYTES(client.read(8), hex("2323 0070 000001A4")) << "the reply's own record: 36 + 24 x 16 bytes";
    client.read(0x1A4);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(client.read(8), hex(c.record)) << c.fault << ", record " << i;
  }
}

TEST(HugeReplies, ControlFrameSaysFourGibibytesAndZeroBytesFollow) {
  PrinterEmulator emulator(optionsWith("127.0.36.22", "control:0x0B:huge-length=0x10000000"));
  emulator.start();
  Client client("127.0.36.22", 48001);
  client.send(hex("4040 000B 00000008 0000000000000000"));

  EXPECT_BYTES(client.read(8), hex("4040 010B 10000000"));
  EXPECT_BYTES(client.read(4), hex("00000000"));
  client.read(32 + 24 * 16);
  EXPECT_TRUE(allZero(client.read(4 * kMiB)));
}

TEST(HugeReplies, UsbPipeMakesTheRestOnlyAsItIsRead) {
  EmulatorOptions options = optionsWith("127.0.0.99", "0x23:log-endless");
  PrinterEmulator emulator(options);
  emulator.core().editState([](PrinterState& s) {
    s.eventLog = Bytes(8, 0x45);
    s.eventLogChunk = 1024;
  });
  UsbDeviceHook& usb = emulator.usb();
  usb.bulkOut(endlessEventLogJob(clockJobId()));

  Bytes pending;
  std::size_t mostWaiting = 0;
  const auto read = [&](std::size_t n) {
    while (pending.size() < n) {
      const Bytes packet = usb.bulkIn(512);
      if (packet.empty()) break;
      pending.insert(pending.end(), packet.begin(), packet.end());
      mostWaiting = std::max(mostWaiting, usb.pendingIn());
    }
    const std::size_t take = std::min(n, pending.size());
    Bytes out(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
    return out;
  };
  EXPECT_EQ(read(32).at(0), 0x1B) << "a bare job: its start block first";
  expectChunksCountingOn(read, 0, 1, 8);
  expectChunksCountingOn(read, 1, 2000, 1024);  // 2 MiB
  EXPECT_LT(mostWaiting, 128u * 1024) << "the pipe holds a block of the log at a time";

  // Records of no payload after the parts log's reply, on the pipe too.
  emulator.core().setFaults({});
  emulator.core().addFault(parseFault("0x97:empty-records"));
  usb.reset();
  pending.clear();
  mostWaiting = 0;
  usb.bulkOut(hugePartsLogJob(clockJobId()));
  EXPECT_EQ(read(32).at(0), 0x1B);
  EXPECT_BYTES(read(8), hex("2323 0070 000001A4"));
  read(0x1A4);
  // 80 KB of them: more than a block.
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(read(8), hex("2323 0070 00000000")) << "record " << i;
  EXPECT_LT(mostWaiting, 128u * 1024);
}

// Takes every byte the emulator sends until it closes, or gives up after `wait`.
std::size_t drain(Client& client, std::chrono::seconds wait) {
  std::size_t total = 0;
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    const Bytes got = client.readOnce(1 << 16);
    if (got.empty()) break;
    total += got.size();
  }
  return total;
}

TEST(HugeReplies, AClientThatStopsReadingThemIsDroppedAfterTheIdleTimeOut) {
  EmulatorOptions options = optionsWith("127.0.36.24", "0x97:huge-length");
  options.idleTimeout = std::chrono::milliseconds(1000);
  PrinterEmulator emulator(options);
  emulator.start();
  Client client("127.0.36.24", 48000, 10000);
  client.send(jobFrame(hugePartsLogJob(clockJobId())));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // What the connection holds comes out, then the end: the emulator let go.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_LT(drain(client, std::chrono::seconds(20)), 64 * kMiB);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
