// The emulator's other roads: the USB hook (bare jobs over bulk pipes, device
// ID, serial number), the raw print port with its print-data checks feeding the
// status records, and the loopback-only rule.
#include <gtest/gtest.h>

#include <thread>

#include "emulator_test_support.h"
#include "printer_emulator.h"

using namespace emulator_test;
using namespace vemra::emulator;

namespace {

// Drives an in-process PrinterEmulator over two transports and checks what comes back. The USB
// tests never call start(): they push request jobs in through bulkOut and drain the answers with
// bulkIn. The raw port tests start the emulator in their fixture, stream whole print jobs to port
// 9100 and then read the outcome from the journal, the core state or a status reply on port 48001.
// Journal entries appear after the stream has been sent, so those tests go through send(), which
// waits for one before they look.
TEST(UsbHook, AnswersJobsWrittenInPacketsWithBareReplyJobs) {
  EmulatorOptions options;
  options.address = "127.0.0.99";  // nothing is bound: the hook needs no port
  PrinterEmulator emulator(options);
  UsbDeviceHook& usb = emulator.usb();

  const std::uint32_t first = clockJobId();
  const std::uint32_t second = first + 1;
  // In both jobs the record bytes and the last argument add up to 5712: 32 + 5680 for two records,
  // 16 + 5696 for one.
  const Bytes jobs = cat({requestJob(first, hex("2323 0016 00000008 0000000000000000 2323 004D 00000008 0000000000000000"), 5680),
                          requestJob(second, hex("2323 009C 00000008 0000000000000000"), 5696)});
  // The cuts ignore job boundaries, so the hook has to reassemble jobs itself. The min keeps the
  // last subspan inside the buffer.
  for (std::size_t at = 0; at < jobs.size(); at += 512)
    usb.bulkOut(std::span(jobs).subspan(at, std::min<std::size_t>(512, jobs.size() - at)));

  // One reply job per request job, under the same id, with the records in the order they were
  // asked.
  const Bytes expected = cat({replyJob(first, hex("2323 0030 00000010 00000000000000000000000000000000"
                                                  "2323 0042 00000008 00000000 00000000")),
                              replyJob(second, hex("2323 0066 00000008 00000000 01000000"))});
  Bytes got;
  while (true) {
    const Bytes packet = usb.bulkIn(512);
    if (packet.empty()) break;
    EXPECT_LE(packet.size(), 512u);
    got.insert(got.end(), packet.begin(), packet.end());
  }
  EXPECT_BYTES(got, expected);
  EXPECT_EQ(usb.pendingIn(), 0u);
}

TEST(UsbHook, ReportsDeviceIdAndSerialNumber) {
  EmulatorOptions options;
  options.address = "127.0.0.99";
  options.serialNumber = "VE1234567";
  PrinterEmulator emulator(options);
  EXPECT_EQ(emulator.usb().ieee1284DeviceId(),
            "MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;DES:Zorvane Vemra;SN:VE1234567;");
  EXPECT_EQ(emulator.usb().serialNumber(), "VE1234567");
}

TEST(UsbHook, SilentPrinterLeavesBulkInEmpty) {
  EmulatorOptions options;
  options.address = "127.0.0.99";
  // The fault is keyed by request code 0xA4, the code of the job sent below.
  options.faults.add(parseFault("0xA4:silence"));
  PrinterEmulator emulator(options);
  emulator.usb().bulkOut(requestJob(clockJobId(), hex("2323 00A4 00000008 0000000000000000"), 5696));
  EXPECT_TRUE(emulator.usb().bulkIn(512, std::chrono::milliseconds(50)).empty());
}

TEST(Emulator, BindsLoopbackAddressesOnly) {
  for (const char* address : {"10.0.0.7", "0.0.0.0", "192.168.1.2", "localhost", ""}) {
    EmulatorOptions options;
    options.address = address;
    // The variable needs its name: PrinterEmulator(options) alone would declare a new variable
    // called options.
    EXPECT_THROW(PrinterEmulator emulator(options), std::invalid_argument) << address;
  }
}

// A one-layer print job as the print-data tables lay it out: job name "shirt",
// one graphic start, one short-head checksum record.
Bytes printJob(std::uint32_t endIdLittleEndian) {
  // The record lengths leave out padding: the name counts 6 bytes, "shirt" and NUL, and 2 more
  // follow. be32 writes 0x04030201 as 04 03 02 01, the same bytes as in the start block, which
  // read little-endian give 0x01020304. The whole job is 4096 + 2048 = 6144 bytes.
  return cat({zeros(2432),
              hex("1b7c3130 40 0c 50 00  04030201  10 01 04 02"), zeros(16),  // job id 0x01020304, 1 layer
              hex("2323 0022 00000006 7368697274 00  0000"),                   // name + NUL, padded to 4
              hex("2323 0050 00000010 01000000 00000258 02580000 00000000"),    // graphic start
              hex("2323 0031 0008 00000001 61626300 0000"),                     // checksum record, short head
              hex("1b7c3130 24 000000"), be32(endIdLittleEndian), hex("0000 00b8"),
              // 2536 bytes so far: 1560 zero bytes to 4096, then 2048 more.
              zeros(1560 + 2048)});
}

// Every test has an address of its own, since tests run side by side.
std::string rawPortAddress() {
  const std::string_view name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  if (name == "RemembersTheJobAndShowsItInTheStatus") return "127.0.0.93";
  if (name == "FlagsAnEndBlockWithAnotherJobId") return "127.0.0.94";
  return "127.0.0.95";
}

class RawPrintPort : public ::testing::Test {
 protected:
  RawPrintPort() : address_(rawPortAddress()), emulator_(options(address_)) { emulator_.start(); }
  static EmulatorOptions options(const std::string& address) {
    EmulatorOptions o;
    o.address = address;
    return o;
  }
  void send(const Bytes& stream) {
    // Counted before sending, so that an entry written early is still seen as new.
    const std::size_t before = emulator_.journal().entries().size();
    {
      Client client(address_, 9100);
      client.send(stream);
      // Ends the stream while keeping the read side open to watch the emulator close.
      client.shutdownWrite();
      EXPECT_TRUE(client.closedWithin(3000));
    }
    // Waits up to 500 x 10 ms. Running out fails nothing here; the callers' entry counts do.
    for (int i = 0; i < 500 && emulator_.journal().entries().size() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Must stay declared before emulator_, whose initializer reads it.
  std::string address_;
  PrinterEmulator emulator_;
};

TEST_F(RawPrintPort, RemembersTheJobAndShowsItInTheStatus) {
  send(printJob(0x04030201));
  const auto entries = emulator_.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]["violations"].empty()) << entries[0].dump();
  EXPECT_EQ(entries[0]["name"], "shirt");
  EXPECT_EQ(entries[0]["layers"], 1);
  EXPECT_EQ(entries[0]["size"], 6144);

  Client client(address_, 48001);
  client.send(hex("4040 000D 00000004 00000000"));
  const Bytes reply = client.readFrame();
  ASSERT_EQ(reply.size(), 728u);
  // Skips the 8 bytes ahead of the status block, then takes the name at offset 432.
  EXPECT_BYTES(Bytes(reply.begin() + 8 + 432, reply.begin() + 8 + 438), hex("7368697274 00"));  // current_job.name
  // The id shows most significant byte first, the reverse of its order in the print stream.
  EXPECT_BYTES(Bytes(reply.begin() + 8 + 560, reply.begin() + 8 + 564), hex("01020304"));       // current_job.job_id
}

TEST_F(RawPrintPort, FlagsAnEndBlockWithAnotherJobId) {
  // Only the first id byte differs, 05 against 04, so exactly one check may complain.
  send(printJob(0x05030201));
  const auto entries = emulator_.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0]["valid"].get<bool>());
  ASSERT_EQ(entries[0]["violations"].size(), 1u);
  EXPECT_TRUE(entries[0]["violations"][0].get<std::string>().starts_with("equal_job_ids"));
  // The bad job is still remembered, but marked invalid.
  EXPECT_FALSE(emulator_.core().state().printJobs.at(0).valid);
}

TEST_F(RawPrintPort, TwoJobsInOneStream) {
  // Both jobs carry the same id, yet they must be recorded separately.
  send(cat({printJob(0x04030201), printJob(0x04030201)}));
  EXPECT_EQ(emulator_.journal().entries().size(), 2u);
  EXPECT_EQ(emulator_.core().state().printJobs.size(), 2u);
}

}  // namespace
