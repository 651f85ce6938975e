// The emulated printer answers hand-written request jobs and control frames,
// laid out byte by byte from the record tables, with the reply bytes those
// tables give; every request here passes every protocol rule in the journal.
#include <gtest/gtest.h>

#include "emulator_test_support.h"
#include "printer_emulator.h"

using namespace emulator_test;
using vemra::emulator::EmulatorOptions;
using vemra::emulator::PrinterEmulator;

namespace {

// Every test has an address of its own, since tests run side by side.
std::string addressOfThisTest() {
  // Keyed by test name, so a new or renamed test needs an entry with an unused last octet here;
  // otherwise the lookup below throws before the fixture has built its emulator.
  static constexpr std::pair<std::string_view, int> kOctets[] = {
      {"RealtimeStatusOfThisModelOnTheJobPort", 60}, {"HostNameUpdateIsReadBack", 61},
      {"FirmwareTransferTakesEffectAfterRestart", 62}, {"EepromBlockStoredThenLoaded", 63},
      {"EepromStoreWithWrongChecksumIsRefused", 64}, {"EventLogInSequencedChunks", 65},
      {"ControlPortRealtimeStatusOfThisModel", 66}, {"ControlPortInkCartridges", 67},
      {"PartsLogOfThisModelAnswersWith0x70", 68}, {"ControlPortConfigurationRequestsAreAnsweredAndCounted", 69}};
  // GoogleTest sets the current test before it constructs the fixture, so the name can already be
  // read from the constructor's initialiser list.
  const std::string_view name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (const auto& [test, octet] : kOctets)
    if (test == name) return "127.0.0." + std::to_string(octet);
  throw std::logic_error("no address for " + std::string(name));
}

// GoogleTest builds a new fixture for each test, so an emulator serves one test only and stored
// blocks, edited state and journal entries do not carry over to the next.
class GoldenExchange : public ::testing::Test {
 protected:
  GoldenExchange() : address_(addressOfThisTest()), emulator_(options(address_)) { emulator_.start(); }

  // Static because it runs in the initialiser list, before the fixture is fully constructed; it
  // depends on its argument alone.
  static EmulatorOptions options(const std::string& address) {
    EmulatorOptions o;
    o.address = address;
    o.rawPort = 0;
    return o;
  }

  // Sends one job on the job port and returns the whole reply frame.
  Bytes exchange(const Bytes& job) {
    // Each job gets its own connection, closed on return. What one job leaves for the next, such
    // as a stored name or block, must therefore live in the emulator's state and not in the
    // connection.
    Client client(address_, 48000);
    client.send(jobFrame(job));
    // Reads a single frame, so a test that uses this expects all reply records of its job inside
    // that one frame.
    return client.readFrame();
  }

  // An entry without a "violations" key counts as having none, and an empty journal passes too. A
  // failing entry is dumped whole, to show which request broke which rule.
  void expectNoViolations() {
    for (const auto& entry : emulator_.journal().entries())
      EXPECT_TRUE(entry.value("violations", nlohmann::json::array()).empty()) << entry.dump();
  }

  // Must stay declared before emulator_: members are initialised in declaration order, and the
  // emulator's options are made from this string.
  std::string address_;
  PrinterEmulator emulator_;
};

TEST_F(GoldenExchange, RealtimeStatusOfThisModelOnTheJobPort) {
  const std::uint32_t id = clockJobId();
  // 0xA4 with eight zero bytes: 16 bytes of records, so 5696 bytes of fill.
  const Bytes reply = exchange(requestJob(id, hex("2323 00A4 00000008 0000000000000000"), 5696));

  // The 48 bytes before the payload: an 8-byte frame header, a 32-byte job header that repeats the
  // request's id, and an 8-byte record header with length 0x2C4 = 708. The frame length is 32 + 8
  // + 708 + 16 = 764 and leaves out its own 8 bytes, which is why the whole reply is 772.
  const Bytes head = cat({hex("4040 0000"), be32(32 + 8 + 708 + 16), hex("1b7c3130 40 0c 43 00"), be32(id), zeros(20),
                          hex("2323 006E 000002C4")});
  // An ASSERT, since the iterator arithmetic below would run past the end of a shorter reply.
  ASSERT_EQ(reply.size(), 8 + 32 + 8 + 708 + 16u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + head.size()), head);
  // Offsets below count from the start of the record's payload, byte 48 of the reply.
  const auto payload = reply.begin() + static_cast<std::ptrdiff_t>(head.size());
  EXPECT_EQ(Bytes(payload, payload + 8), hex("00000000 00000006"));  // result byte, standby and ready
  EXPECT_EQ(Bytes(payload + 264, payload + 264 + 15), cat({hex("76656d72612d656d756c61746f72"), zeros(1)}));
  EXPECT_EQ(Bytes(payload + 296, payload + 308), hex("c0a8000a ffffff00 c0a80001"));
  EXPECT_EQ(Bytes(payload + 312, payload + 316), hex("01020003"));  // main firmware version
  EXPECT_EQ(Bytes(payload + 340, payload + 342), hex("0050"));      // black ink level 80
  EXPECT_EQ(Bytes(payload + 696, payload + 700), hex("00000e10"));  // circulation due in 3600 s
  // The job closes with a 16-byte trailer that carries the same id as its header.
  EXPECT_EQ(Bytes(reply.end() - 16, reply.end()), cat({hex("1b7c3130 24 00 00 00"), be32(id), zeros(4)}));
  expectNoViolations();
}

TEST_F(GoldenExchange, HostNameUpdateIsReadBack) {
  std::uint32_t id = clockJobId();
  // Maintenance-mode request, then 0x4A with the 32-byte name "printer-7": 56 bytes of records.
  const Bytes update = requestJob(id,
                                  hex("2323 0016 00000008 0000000000000000"
                                      "2323 004A 00000020 7072696e7465722d37 0000000000000000000000000000000000000000000000"),
                                  5656);
  // One reply record for each request record, in request order: 0x30 answers the maintenance
  // request, 0x3F the name update.
  EXPECT_BYTES(exchange(update), jobFrame(replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"
                                                        "2323 003F 00000010 00000000000000000000000000000000"))));

  // A new id for the second job; replyJob builds the expected reply with it, so a reply still
  // carrying the first id would fail.
  id = clockJobId();
  const Bytes fetch = requestJob(id, hex("2323 0016 00000008 0000000000000000 2323 004B 00000008 0000000000000000"), 5680);
  // Length 0x24 is 36: a four-byte result and the 32-byte name field, nine characters and 23
  // zeros.
  EXPECT_BYTES(exchange(fetch),
            jobFrame(replyJob(id, cat({hex("2323 0030 00000010 00000000000000000000000000000000"
                                           "2323 0040 00000024 00000000 7072696e7465722d37"),
                                       zeros(23)}))));
  EXPECT_EQ(emulator_.core().state().hostName, "printer-7");
  expectNoViolations();
}

TEST_F(GoldenExchange, FirmwareTransferTakesEffectAfterRestart) {
  std::uint32_t id = clockJobId();
  // Main firmware (type 1), version 2.03.0004, five data bytes 01..05 summed as
  // the words 01020304 and 05000000: checksum 06020304. 45 bytes of records.
  const Bytes transfer = requestJob(id,
                                    hex("2323 0016 00000008 0000000000000000"
                                        "2323 001A 00000015 01 00 0000 00000005 02030004 0102030405 06020304"),
                                    5667);
  // Only the maintenance request is answered; an accepted 0x1A record adds no reply record of its
  // own.
  EXPECT_BYTES(exchange(transfer), jobFrame(replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"))));
  EXPECT_EQ(emulator_.core().state().firmwareVersions.at(0x0100), 0x01020003u) << "not before a restart";

  // The transferred version is held back until this call; fetching before it would still list
  // 01020003.
  emulator_.core().restart();
  id = clockJobId();
  const Bytes fetch = requestJob(id, hex("2323 0016 00000008 0000000000000000 2323 001B 00000008 0500000000000000"), 5680);
  // This model's list, by identifier: the new main version, the others as shipped
  // (no fourth actuator board, no special heads).
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> versions = {
      {0x0100, 0x02030004}, {0x0200, 0x01020003}, {0x0201, 0x01020003}, {0x0202, 0x01020003}, {0x0203, 0},
      {0x0300, 0x01020003}, {0x0400, 0x01020003}, {0x0500, 0x01020003}, {0x0600, 0x01020003}, {0x0601, 0x01020003},
      {0x0602, 0x01020003}, {0x0603, 0x01020003}, {0x0604, 0},          {0x0605, 0},          {0x0700, 0x01020003}};
  // Length 0xF4 is 244: a four-byte result and 15 entries of 16 bytes. A component added to the
  // table above changes this length as well.
  Bytes list = hex("2323 0004 000000F4 00000000");
  // Each entry is the identifier in two big-endian bytes, two zeros, the version in four bytes and
  // eight zeros. The reply is compared byte for byte, so the table's order matters too.
  for (const auto& [component, version] : versions)
    list = cat({list, Bytes{static_cast<std::uint8_t>(component >> 8), static_cast<std::uint8_t>(component), 0, 0},
                be32(version), zeros(8)});
  EXPECT_BYTES(exchange(fetch),
            jobFrame(replyJob(id, cat({hex("2323 0030 00000010 00000000000000000000000000000000"), list}))));
  expectNoViolations();
}

TEST_F(GoldenExchange, EepromBlockStoredThenLoaded) {
  std::uint32_t id = clockJobId();
  // Block 0x8013, header word 1 = 1, five data bytes, checksum 06020304: 45 bytes of records.
  const Bytes store = requestJob(id,
                                 hex("2323 0016 00000008 0000000000000000"
                                     "2323 0017 00000015 00008013 00000001 00000005 0102030405 06020304"),
                                 5667);
  EXPECT_BYTES(exchange(store), jobFrame(replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"
                                                       "2323 0009 00000010 00000000000000000000000000000000"))));
  id = clockJobId();
  // This job carries no maintenance record, so its reply has no 0x30 record and starts directly
  // with the block.
  const Bytes load = requestJob(id, hex("2323 001C 00000008 00008013 00000000"), 5696);
  // Length 0x1D is 29: a result word, a zero word, the block number, header word 1, the data
  // length, five data bytes and the checksum. The last five fields come back just as they were
  // stored.
  EXPECT_BYTES(exchange(load),
            jobFrame(replyJob(id, hex("2323 0007 0000001D 00000000 00000000 00008013 00000001 00000005 0102030405 "
                                      "06020304"))));
  expectNoViolations();
}

// The data sums to 06020304 but the record says 05020304. The refusal belongs to that record
// alone: 0x30 still reports 0, while 0x09 carries result 6. A violation is expected here, so
// expectNoViolations is not called.
TEST_F(GoldenExchange, EepromStoreWithWrongChecksumIsRefused) {
  const std::uint32_t id = clockJobId();
  const Bytes store = requestJob(id,
                                 hex("2323 0016 00000008 0000000000000000"
                                     "2323 0017 00000015 00008013 00000001 00000005 0102030405 05020304"),
                                 5667);
  EXPECT_BYTES(exchange(store), jobFrame(replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"
                                                       "2323 0009 00000010 00000006000000000000000000000000"))));
  // The size is enough to tell: had the store been taken, the block would hold the five bytes
  // sent.
  EXPECT_EQ(emulator_.core().state().eeprom.at(0x8013).data.size(), 64u) << "the block is unchanged";
  const auto entries = emulator_.journal().entries();
  // The asserts on both sizes guard the indexing that follows, and also show that one job makes
  // one journal entry with one violation.
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0]["violations"].size(), 1u);
  EXPECT_TRUE(entries[0]["violations"][0].get<std::string>().starts_with("eeprom_checksum"));
}

TEST_F(GoldenExchange, EventLogInSequencedChunks) {
  // The log and chunk size are set before the request, to force a split with a short last chunk:
  // ten bytes go out as 4, 4 and 2.
  emulator_.core().editState([](auto& s) {
    s.eventLog = hex("45644765 010203040506");  // ten bytes in chunks of four
    s.eventLogChunk = 4;
  });
  const std::uint32_t id = clockJobId();
  const Bytes request = requestJob(id, hex("2323 0023 00000008 0000000000000000"), 5696);
  // After the result word each record has a sequence number from 0, its count of data bytes, a
  // flag that is 01 only on the last chunk, three zeros and the data. That is 16 + 4 = 0x14 bytes
  // for a full chunk and 16 + 2 = 0x12 for the last.
  EXPECT_BYTES(exchange(request),
            jobFrame(replyJob(id, hex("2323 0006 00000014 00000000 00000000 00000004 00 000000 45644765"
                                      "2323 0006 00000014 00000000 00000001 00000004 00 000000 01020304"
                                      "2323 0006 00000012 00000000 00000002 00000002 01 000000 0506"))));
  expectNoViolations();
}

TEST_F(GoldenExchange, ControlPortRealtimeStatusOfThisModel) {
  Client client(address_, 48001);
  // Control frames carry no job header, id or fill. The reply's code is the request's plus 0x100,
  // so 000D is answered by 010D.
  client.send(hex("4040 000D 00000004 00000000"));
  const Bytes reply = client.readFrame();
  ASSERT_EQ(reply.size(), 8 + 720u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), hex("4040 010D 000002D0"));
  EXPECT_EQ(Bytes(reply.begin() + 8 + 4, reply.begin() + 8 + 8), hex("00000006"));
  EXPECT_EQ(Bytes(reply.begin() + 8 + 700, reply.begin() + 8 + 704), hex("00015180"));  // 86400 s
  // The payload here is 720 bytes against 708 on the job port; the last 12 are zero.
  EXPECT_EQ(Bytes(reply.begin() + 8 + 708, reply.end()), zeros(12));
  expectNoViolations();
}

TEST_F(GoldenExchange, ControlPortConfigurationRequestsAreAnsweredAndCounted) {
  // 0x03 is listed twice so that its count must reach 2, and 0xFF is the one whose reply has an
  // eight-byte payload.
  const struct {
    const char* request;
    const char* reply;
  } exchanges[] = {
      {"4040 0001 00000004 00000000", "4040 0101 00000004 00000000"},
      {"4040 0002 00000004 00000000", "4040 0102 00000004 00000000"},
      {"4040 0003 00000004 00000000", "4040 0103 00000004 00000000"},
      {"4040 0004 00000004 00000000", "4040 0104 00000004 00000000"},
      {"4040 0005 00000004 00000000", "4040 0105 00000004 00000000"},
      {"4040 0006 00000004 00000000", "4040 0106 00000004 00000000"},
      {"4040 0008 00000004 00000000", "4040 0108 00000004 00000000"},
      {"4040 00FF 00000004 00000000", "4040 01FF 00000008 00000000 00000000"},
      {"4040 0003 00000004 00000000", "4040 0103 00000004 00000000"},
  };
  for (const auto& e : exchanges) {
    // A fresh connection for each request shows that the counts belong to the printer and add up
    // across connections.
    Client client(address_, 48001);
    client.send(hex(e.request));
    EXPECT_BYTES(client.readFrame(), hex(e.reply));
  }
  // Comparing the whole map also catches a count under a code that was not sent.
  EXPECT_EQ(emulator_.core().state().configureRequests,
            (std::map<std::uint16_t, std::uint32_t>{
                {0x01, 1}, {0x02, 1}, {0x03, 2}, {0x04, 1}, {0x05, 1}, {0x06, 1}, {0x08, 1}, {0xFF, 1}}));
  expectNoViolations();
}

TEST_F(GoldenExchange, ControlPortInkCartridges) {
  Client client(address_, 48001);
  client.send(hex("4040 0009 00000004 00000000"));
  const Bytes reply = client.readFrame();
  ASSERT_EQ(reply.size(), 8 + 124u);
  // 0x7C is 124 bytes of payload. It starts at byte 8 of the reply, so the slot at payload offset
  // 4 is read from byte 12; its last field, 0x190 = 400, is eight bytes wide.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), hex("4040 0109 0000007C"));
  // Black slot at 4: present, normal, 500 cc pouch, 400 remaining.
  EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 32), hex("00000001 00000000 00000002 0000000000000190"));
}

TEST_F(GoldenExchange, PartsLogOfThisModelAnswersWith0x70) {
  emulator_.core().editState([](auto& s) { s.partsLog = hex("aabbccdd"); });
  const std::uint32_t id = clockJobId();
  const Bytes request = requestJob(id, hex("2323 0097 00000008 00000001 00000002"), 5696);
  // Length 0x28 is 40: a four-byte result, a text of 18 bytes padded to 20, one of nine padded to
  // 12, and the four log bytes set above.
  EXPECT_BYTES(exchange(request),
            jobFrame(replyJob(id, cat({hex("2323 0070 00000028 00000000 515a58393030303030303030303030303031 0000"
                                           "564530303030303031 000000 aabbccdd")}))));
  expectNoViolations();
}

}  // namespace
