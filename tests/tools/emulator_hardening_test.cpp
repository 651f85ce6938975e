// The emulator under load and misuse, and the parts the communication tests
// lean on: frames read as they arrive (fifty garbled headers held in little
// memory), one memory budget for all connections of a port, the connection
// cap and idle time-out, the faults of the reply's
// delivery, the restart that updates fitted boards only, a bad checksum in the
// job's result, state from a JSON file and the USB device's descriptors (UTF-16
// beyond the basic plane, and no longer than a descriptor can be).
// Addresses 127.0.0.200 to 127.0.0.229.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "emulator_test_support.h"
#include "printer_emulator.h"
#include "state_file.h"

using namespace emulator_test;
using namespace vemra::emulator;

namespace {

using Clock = std::chrono::steady_clock;

const Bytes kRealtimeStatusRequest = hex("4040 000D 00000004 00000000");
const Bytes kHostNameRecord = hex("2323 004B 00000008 0000000000000000");

EmulatorOptions optionsAt(const std::string& address) {
  EmulatorOptions o;
  o.address = address;
  o.rawPort = 0;
  return o;
}

// Everything the peer sends until it closes or goes quiet for the client's receive time-out.
Bytes readAll(Client& client) {
  Bytes all;
  while (true) {
    const Bytes part = client.readOnce(1 << 16);
    if (part.empty()) return all;
    all.insert(all.end(), part.begin(), part.end());
  }
}

TEST(EmulatorLoad, FiftyGarbledFrameHeadersAreHeldInLittleMemory) {
  const auto folder = freshFolder("emulator-garbled-headers");
  Program program(folder, {"--address", "127.0.0.200", "--raw-port", "0"});
  ASSERT_EQ(program.readLine(), "READY 127.0.0.200 job=48000 control=48001 raw=0");
  // Each announces a frame of 256 MiB, sends a little of it and waits.
  std::vector<std::unique_ptr<Client>> garbled;
  for (int i = 0; i < 50; ++i) {
    garbled.push_back(std::make_unique<Client>("127.0.0.200", i % 2 == 0 ? 48000 : 48001));
    garbled.back()->send(cat({hex("4040 0000 10000000"), Bytes(4096, 0x5A)}));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  Client good("127.0.0.200", 48001);
  good.send(kRealtimeStatusRequest);
  const Bytes reply = good.readFrame();
  ASSERT_EQ(reply.size(), 8 + 720u);
  EXPECT_BYTES(Bytes(reply.begin(), reply.begin() + 8), hex("4040 010D 000002D0"));
  EXPECT_LT(program.peakResidentKiB(), 100u * 1024) << "KiB at peak";
  garbled.clear();
  EXPECT_EQ(program.stop(SIGTERM), 0);
  std::filesystem::remove_all(folder);
}

TEST(EmulatorLoad, IdleConnectionsAreDropped) {
  EmulatorOptions o = optionsAt("127.0.0.201");
  o.idleTimeout = std::chrono::milliseconds(200);
  PrinterEmulator emulator(o);
  emulator.start();
  Client silent("127.0.0.201", 48001);
  EXPECT_TRUE(silent.closedWithin(3000));
  // One that stops inside a frame is dropped too, and the broken frame journalled.
  Client partial("127.0.0.201", 48000);
  partial.send(hex("4040 0000 00002800 0000"));
  EXPECT_TRUE(partial.closedWithin(3000));
  const auto entries = emulator.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].dump().find("connection idle after 2 of 10240 frame bytes"), std::string::npos) << entries[0].dump();
}

TEST(EmulatorLoad, ConnectionsBeyondTheCapAreClosedAtOnce) {
  EmulatorOptions o = optionsAt("127.0.0.202");
  o.maxConnections = 2;
  PrinterEmulator emulator(o);
  emulator.start();
  Client first("127.0.0.202", 48001), second("127.0.0.202", 48001);
  first.send(kRealtimeStatusRequest);  // both are served before the third comes
  second.send(kRealtimeStatusRequest);
  EXPECT_EQ(first.readFrame().size(), 728u);
  EXPECT_EQ(second.readFrame().size(), 728u);
  Client third("127.0.0.202", 48001);
  EXPECT_TRUE(third.closedWithin(2000));
  first.send(kRealtimeStatusRequest);
  EXPECT_EQ(first.readFrame().size(), 728u) << "those within the cap go on";
}

// Waits up to 3 s for what the port's connections hold to reach `bytes`.
bool portHolds(const PrinterEmulator& emulator, std::uint16_t port, std::size_t bytes) {
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (emulator.portMemoryHeld(port) != bytes) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(EmulatorLoad, ConnectionsOfAPortShareOneMemoryBudget) {
  EmulatorOptions o = optionsAt("127.0.0.207");
  o.portMemory = 1 << 20;
  PrinterEmulator emulator(o);
  emulator.start();
  // The first announces a frame of 768 KiB and sends 600 KiB of it: its storage
  // has grown to the whole frame by then.
  const Bytes announce = hex("4040 0000 000C0000");
  Client first("127.0.0.207", 48000);
  first.send(cat({announce, Bytes(600 << 10, 0x5A)}));
  ASSERT_TRUE(portHolds(emulator, 48000, 768u << 10)) << emulator.portMemoryHeld(48000);
  // The second asks for more than the 256 KiB left and is dropped.
  Client second("127.0.0.207", 48000);
  try {
    second.send(cat({announce, Bytes(300 << 10, 0x5A)}));
  } catch (const std::runtime_error&) {
    // dropped before it had sent everything
  }
  EXPECT_TRUE(second.closedWithin(2000));
  const auto entries = emulator.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].dump().find("the port's memory of 1048576 bytes is taken"), std::string::npos)
      << entries[0].dump();
  // The first goes on; once its frame is read and answered its memory goes back.
  first.send(Bytes((768 - 600) << 10, 0x5A));
  EXPECT_TRUE(portHolds(emulator, 48000, 0)) << emulator.portMemoryHeld(48000);
  Client third("127.0.0.207", 48000);
  const std::uint32_t id = clockJobId();
  third.send(jobFrame(requestJob(id, cat({kMaint, kHostNameRecord}), 5680)));
  EXPECT_FALSE(third.readFrame().empty()) << "the port serves again";
  EXPECT_EQ(emulator.portMemoryHeld(48001), 0u) << "the control port has a budget of its own";
}

TEST(EmulatorLoad, APrintStreamPastThePortsMemoryIsDropped) {
  EmulatorOptions o = optionsAt("127.0.0.208");
  o.rawPort = kRawPrintPort;
  o.portMemory = 256 << 10;
  PrinterEmulator emulator(o);
  emulator.start();
  Client printing("127.0.0.208", kRawPrintPort);
  try {
    printing.send(Bytes(400 << 10, 0x1B));
  } catch (const std::runtime_error&) {
    // dropped before it had sent everything
  }
  EXPECT_TRUE(printing.closedWithin(2000));
  const auto entries = emulator.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].dump().find("print stream dropped after"), std::string::npos) << entries[0].dump().substr(0, 400);
  EXPECT_TRUE(portHolds(emulator, kRawPrintPort, 0));
}

TEST(EmulatorRestart, UpdatesFittedBoardsOnlyAndIsGoneForItsWindow) {
  PrinterEmulator emulator(optionsAt("127.0.0.203"));
  emulator.start();
  // Actuator firmware (type 2): boards 0x0200 to 0x0202 are fitted, 0x0203 is not.
  emulator.core().editState([](PrinterState& s) { s.pendingFirmware.push_back({2, 0x05060007, 16, 0}); });
  // The window is long enough for the checks made during it on a loaded machine.
  emulator.core().restart(std::chrono::milliseconds(1500));
  const auto versions = emulator.core().state().firmwareVersions;
  for (std::uint16_t id : {0x0200, 0x0201, 0x0202}) EXPECT_EQ(versions.at(id), 0x05060007u) << id;
  EXPECT_EQ(versions.at(0x0203), 0u) << "a board that is not fitted keeps reporting 0";
  EXPECT_TRUE(emulator.core().state().pendingFirmware.empty());

  EXPECT_FALSE(emulator.usb().present());
  {
    Client during("127.0.0.203", 48001);
    EXPECT_TRUE(during.closedWithin(1000));
  }
  const auto back = Clock::now() + std::chrono::seconds(10);
  while (!emulator.usb().present() && Clock::now() < back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(emulator.usb().present());
  Client after("127.0.0.203", 48001);
  after.send(kRealtimeStatusRequest);
  EXPECT_EQ(after.readFrame().size(), 728u);
}

TEST(EmulatorRestart, BadFirmwareChecksumIsTheJobsResultAndNothingIsTaken) {
  PrinterEmulator emulator(optionsAt("127.0.0.204"));
  emulator.start();
  const std::uint32_t id = clockJobId();
  // A good main component (sum 06020304) and a head component whose sum is off by one.
  const Bytes job = requestJob(id,
                               cat({kMaint, hex("2323 001A 00000015 01 00 0000 00000005 02030004 0102030405 06020304"
                                                "2323 001A 00000015 06 00 0000 00000005 02030004 0102030405 06020305")}),
                               5638);
  Client client("127.0.0.204", 48000);
  client.send(jobFrame(job));
  EXPECT_BYTES(client.readFrame(), jobFrame(replyJob(id, hex("2323 0030 00000010 00000006 000000000000000000000000"))));
  emulator.core().restart();
  EXPECT_EQ(emulator.core().state().firmwareVersions.at(0x0100), 0x01020003u) << "the good component went too";
}

TEST(EmulatorState, ReadFromAJsonFile) {
  const auto folder = freshFolder("emulator-state-file");
  {
    std::ofstream(folder / "state.json")
        << R"({"serial_number": "VE7654321", "host_name": "shop-floor", "firmware_versions": {"0x0100": 33751043},
              "usb": {"vendor_id": 4660, "device_id_length": 300}})";
    std::ofstream(folder / "bad.json") << R"({"serial_numbr": "x"})";
  }
  PrinterState state = defaultPrinterState(Model::Vemra);
  applyStateFile(state, folder / "state.json");
  EXPECT_EQ(state.serialNumber, "VE7654321");
  EXPECT_EQ(state.hostName, "shop-floor");
  EXPECT_EQ(state.firmwareVersions.at(0x0100), 33751043u);
  EXPECT_EQ(state.usb.vendorId, 0x1234);
  EXPECT_EQ(state.usb.deviceIdLength, 300);
  try {
    applyStateFile(state, folder / "bad.json");
    ADD_FAILURE() << "an unknown key was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("unknown key \"serial_numbr\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(applyStateJson(state, nlohmann::json::parse(R"({"firmware_versions": {"main": 1}})")),
               std::invalid_argument);
  EXPECT_THROW(applyStateJson(state, nlohmann::json::parse(R"({"host_name": 5})")), std::invalid_argument);

  // The program takes it from the command line; the live status carries the serial number.
  Program program(folder, {"--address", "127.0.0.205", "--state", "state.json", "--raw-port", "0"});
  ASSERT_EQ(program.readLine(), "READY 127.0.0.205 job=48000 control=48001 raw=0");
  {
    Client client("127.0.0.205", 48001);
    client.send(hex("4040 000E 00000004 00000000"));
    const Bytes reply = client.readFrame();
    const std::string text(reply.begin(), reply.end());
    EXPECT_NE(text.find("VE7654321"), std::string::npos);
  }
  EXPECT_EQ(program.stop(SIGTERM), 0);
  Program refused(folder, {"--address", "127.0.0.205", "--state", "bad.json"});
  EXPECT_EQ(refused.readLine(), "");
  EXPECT_EQ(refused.wait(), 2);
  std::filesystem::remove_all(folder);
}

// ---- faults of the reply's delivery, as a client sees them on the wire ----

struct DeliveryCase {
  const char* name;
  const char* fault;
  bool control;
  std::function<void(const Bytes& wire, const Bytes& clean)> check;
};

// Cases show by their names in test output.
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

const DeliveryCase kDeliveryCases[] = {
    {"job_junk", "0x4B:junk=30", false,
     [](const Bytes& wire, const Bytes& clean) {
       ASSERT_EQ(wire.size(), clean.size() + 30);
       EXPECT_BYTES(Bytes(wire.begin() + 30, wire.end()), clean);
       EXPECT_NE(wire[29], '@') << "junk never joins the frame's marker";
     }},
    {"job_zero_fill", "0x4B:zero-fill=500", false,
     [](const Bytes& wire, const Bytes& clean) { EXPECT_BYTES(wire, cat({clean, zeros(500)})); }},
    {"job_half_frame", "0x4B:half-frame", false,
     [](const Bytes& wire, const Bytes& clean) { EXPECT_BYTES(wire, Bytes(clean.begin(), clean.begin() + clean.size() / 2)); }},
    {"job_garbled_length", "0x4B:garble-length", false,
     [](const Bytes& wire, const Bytes& clean) {
       ASSERT_EQ(wire.size(), clean.size());
       EXPECT_EQ(be32At(wire, 8 + 32 + 4), 0xFFFFFFF0u) << "the first record's length";
     }},
    {"control_junk", "control:0x0D:junk=30", true,
     [](const Bytes& wire, const Bytes& clean) { EXPECT_BYTES(Bytes(wire.begin() + 30, wire.end()), clean); }},
    {"control_half_frame", "control:0x0D:half-frame", true,
     [](const Bytes& wire, const Bytes& clean) { EXPECT_BYTES(wire, Bytes(clean.begin(), clean.begin() + clean.size() / 2)); }},
    {"control_garbled_length", "control:0x0D:garble-length", true,
     [](const Bytes& wire, const Bytes&) { EXPECT_EQ(be32At(wire, 4), 0xFFFFFFF0u); }},
};

class DeliveryFault : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(DeliveryFault, ShowsOnTheWire) {
  const DeliveryCase& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kDeliveryCases[index].name) != c.name) ++index;
  const std::string address = "127.0.0." + std::to_string(210 + index);
  EmulatorOptions o = optionsAt(address);
  PrinterEmulator emulator(o);
  emulator.start();

  const std::uint32_t id = clockJobId();
  const Bytes request = c.control ? kRealtimeStatusRequest : jobFrame(requestJob(id, cat({kMaint, kHostNameRecord}), 5680));
  const auto exchange = [&] {
    Client client(address, c.control ? 48001 : 48000);
    client.send(request);
    return client.readFrame();
  };
  const Bytes clean = exchange();
  emulator.core().addFault(parseFault(c.fault));
  // A short receive time-out: a reply the printer keeps its connection open after is whole by then.
  Client client(address, c.control ? 48001 : 48000, 300);
  client.send(request);
  const Bytes wire = readAll(client);
  c.check(wire, clean);
}

INSTANTIATE_TEST_SUITE_P(Emulator, DeliveryFault, ::testing::ValuesIn(kDeliveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorFaults, DelayedReplyComesAfterItsDelay) {
  EmulatorOptions o = optionsAt("127.0.0.206");
  o.faults.add(parseFault("control:0x0D:delay=300"));
  PrinterEmulator emulator(o);
  emulator.start();
  Client client("127.0.0.206", 48001);
  const auto start = Clock::now();
  client.send(kRealtimeStatusRequest);
  EXPECT_EQ(client.readFrame().size(), 728u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

// ---- the USB device ----

struct UsbDevice : ::testing::Test {
  UsbDevice() : emulator(optionsAt("127.0.0.99")) {}  // nothing is bound: the hook needs no port
  PrinterEmulator emulator;
  UsbDeviceHook& usb() { return emulator.usb(); }
};

TEST_F(UsbDevice, DeviceIdInWireFormWithItsBigEndianLength) {
  const std::string text = usb().ieee1284DeviceId();
  const Bytes reply = usb().deviceIdReply(256);
  ASSERT_EQ(reply.size(), text.size() + 2);
  EXPECT_EQ(reply[0] << 8 | reply[1], static_cast<int>(text.size() + 2));
  EXPECT_EQ(std::string(reply.begin() + 2, reply.end()), text);
  EXPECT_EQ(usb().deviceIdReply(20).size(), 20u) << "cut to what the host asked for";

  emulator.core().editState([](PrinterState& s) { s.usb.deviceIdLength = 0x012C; });
  const Bytes claimed = usb().deviceIdReply(256);
  EXPECT_EQ(claimed[0], 0x01);
  EXPECT_EQ(claimed[1], 0x2C);
}

TEST_F(UsbDevice, StringDescriptorsInUtf16) {
  EXPECT_BYTES(*usb().stringDescriptor(0, 0, 255), hex("04 03 0904"));
  emulator.core().editState([](PrinterState& s) { s.serialNumber = "A1\xC3\xA9"; });
  EXPECT_BYTES(*usb().stringDescriptor(UsbDeviceHook::kSerialNumberIndex, 0x0409, 255), hex("08 03 4100 3100 E900"));
  EXPECT_BYTES(*usb().stringDescriptor(UsbDeviceHook::kSerialNumberIndex, 0x0409, 2), hex("08 03"));
  EXPECT_FALSE(usb().stringDescriptor(UsbDeviceHook::kSerialNumberIndex, 0x0407, 255)) << "a language it lacks";
  EXPECT_FALSE(usb().stringDescriptor(9, 0x0409, 255));
  EXPECT_BYTES(*usb().stringDescriptor(UsbDeviceHook::kManufacturerIndex, 0x0409, 255),
               hex("10 03 5A00 6F00 7200 7600 6100 6E00 6500"));
}

TEST_F(UsbDevice, StringDescriptorsBeyondTheBasicPlaneAndAtTheirLengthLimit) {
  const auto serialDescriptor = [&](std::string serial) {
    emulator.core().editState([&](PrinterState& s) { s.serialNumber = serial; });
    return *usb().stringDescriptor(UsbDeviceHook::kSerialNumberIndex, 0x0409, 1024);
  };
  // U+1F600 in four bytes of UTF-8 is the pair D83D DE00.
  EXPECT_BYTES(serialDescriptor("A\xF0\x9F\x98\x80"), hex("08 03 4100 3DD8 00DE"));
  // Bytes that are not UTF-8 (a lone continuation, an overlong form, a cut sequence) are U+FFFD each.
  EXPECT_BYTES(serialDescriptor("\x80" "B" "\xC0\xAF" "\xE2\x82"), hex("0E 03 FDFF 4200 FDFF FDFF FDFF FDFF"));

  // 255 bytes at the most: 126 units, and the length byte says what is there.
  const Bytes longest = serialDescriptor(std::string(200, 'S'));
  ASSERT_EQ(longest.size(), 254u);
  EXPECT_EQ(longest[0], 254);
  EXPECT_EQ(longest[2], 'S');
  // A pair that would not fit whole is left out rather than cut in half.
  const Bytes cut = serialDescriptor(std::string(125, 'S') + "\xF0\x9F\x98\x80");
  ASSERT_EQ(cut.size(), 252u);
  EXPECT_EQ(cut[0], 252);
  EXPECT_EQ(cut[251], 0);
  EXPECT_EQ(cut[250], 'S');
}

TEST_F(UsbDevice, BusyAndAbsentModes) {
  EXPECT_TRUE(usb().present());
  EXPECT_FALSE(usb().busy());
  usb().setBusy(true);
  EXPECT_TRUE(usb().busy());
  usb().setPresent(false);
  EXPECT_FALSE(usb().present());
  usb().bulkOut(requestJob(clockJobId(), cat({kMaint, kHostNameRecord}), 5680));
  EXPECT_EQ(usb().pendingIn(), 0u) << "nothing answers while the device is gone";
}

TEST_F(UsbDevice, JunkAndZeroFillGoAroundEachReplyJob) {
  emulator.core().addFault(parseFault("0x4B:split-jobs"));
  emulator.core().addFault(parseFault("0x4B:zero-fill=100"));
  emulator.core().addFault(parseFault("0x4B:junk=10"));
  const std::uint32_t id = clockJobId();
  usb().bulkOut(requestJob(id, cat({kMaint, kHostNameRecord}), 5680));
  Bytes got;
  while (usb().pendingIn() > 0) {
    const Bytes packet = usb().bulkIn(512);
    got.insert(got.end(), packet.begin(), packet.end());
  }
  const Bytes first = replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"));
  ASSERT_GT(got.size(), 10 + first.size() + 100);
  EXPECT_BYTES(Bytes(got.begin() + 10, got.begin() + 10 + static_cast<std::ptrdiff_t>(first.size())), first);
  EXPECT_BYTES(Bytes(got.begin() + 10 + static_cast<std::ptrdiff_t>(first.size()),
                     got.begin() + 10 + static_cast<std::ptrdiff_t>(first.size()) + 100),
               zeros(100));
  EXPECT_EQ(got.back(), 0);
}

}  // namespace
