// The USB link against emulated printers on a fake USB bus with a virtual
// clock: the job client's request over USB, a device held elsewhere, the
// device search (vendor, model, serial number), the device ID's length, a
// write cut short and resumed, the read bounds; and the libusb backend on this
// machine, where no such printer is connected.
#include <gtest/gtest.h>

#include <chrono>

#include "comm/command_set.h"
#include "comm/control_job.h"
#include "comm/error.h"
#include "comm/job_client.h"
#include "comm/request_template.h"
#include "comm/usb/usb_communicator.h"
#include "comm/usb_link.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "fake_usb_backend.h"
#include "printer_emulator.h"
#include "wire_bytes.h"

namespace QzBidi::test {
namespace {

using communications::mac::UsbConnector;
using vemra::emulator::EmulatorOptions;
using vemra::emulator::PrinterEmulator;
using vemra::emulator::PrinterState;

// An emulated printer with no ports open: only its USB side is used.
struct UsbPrinter {
  explicit UsbPrinter(const std::string& serial, std::initializer_list<const char*> faults = {})
      : emulator(options(serial, faults)) {}
  // Static because the constructor calls it to build the emulator member, when no complete object
  // exists yet.
  static EmulatorOptions options(const std::string& serial, std::initializer_list<const char*> faults) {
    EmulatorOptions o;
    o.address = "127.0.0.99";  // nothing is bound
    o.serialNumber = serial;
    for (const char* f : faults) o.faults.add(vemra::emulator::parseFault(f));
    return o;
  }
  vemra::emulator::UsbDeviceHook& usb() { return emulator.usb(); }
  // Counts what the printer itself took in, which lets a test prove that a failed exchange never
  // reached it.
  std::size_t requests() { return emulator.journal().entries().size(); }
  PrinterEmulator emulator;
};

// The one request these tests exchange; its reply is the printer's host name, so the text also
// tells which printer answered.
const commands::RundoCommand<commands::FetchHostName> kHostName{commands::FetchHostName{}};

// Each call makes a new connector and client, so the device is searched for and opened anew, while
// the bus keeps its clock and log from call to call. An empty serial number or model leaves that
// part of the search open. Errors of the link come out as exceptions.
std::string HostNameOver(std::shared_ptr<FakeUsbBackend> bus, const std::string& serial = "VE0000001",
                         const std::string& model = "Vemra") {
  QzxJobClient client(std::make_unique<UsbConnector>("Zorvane", model, serial, bus));
  return kHostName.ParseResponse(SequenceRef<RundoJob>(client.Request(kHostName.CreateRequest(ClockJobId())))).Text();
}

// The error code of the same exchange, 0 when it succeeds; the host name is dropped.
std::int32_t CodeOverUsb(std::shared_ptr<FakeUsbBackend> bus, const std::string& serial = "VE0000001") {
  return CodeOf([&] { HostNameOver(std::move(bus), serial); });
}

TEST(UsbLink, RequestIsAnswered) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  EXPECT_EQ(HostNameOver(bus), "vemra-emulator");
  const auto entries = printer.emulator.journal().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["transport"], "usb");
  EXPECT_TRUE(entries[0]["violations"].empty()) << entries[0].dump();
}

TEST(UsbLink, ConnectorLearnsThePacketSizeWhenItOpens) {
  UsbPrinter printer("VE0000001");
  // Must be set before the connector opens, as that is when the size is read.
  printer.emulator.core().editState([](PrinterState& s) { s.usb.packetSize = 64; });
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  UsbConnector connector("Zorvane", "Vemra", "VE0000001", bus);
  // Building the connector does not touch the device, so the size is still 0.
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  {
    // The stream holds the claim on the interface until the end of this block; the ID can be read
    // again once it is destroyed.
    const auto stream = connector.OpenUsb();
    EXPECT_EQ(connector.MaxPacketSize(), 64u);
    // The ID is read on a port of its own, which meets the open stream's claim.
    EXPECT_THROW(connector.GetIEEE1284DeviceID(), communications::UsbPortBusyException);
  }
  EXPECT_NE(connector.GetIEEE1284DeviceID().find("MDL:Vemra;"), std::string::npos);
}

TEST(UsbLink, ScannerSearchTakesAVendorClassInterfaceTwo) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  const std::uint16_t vendor = printer.usb().identity().vendorId;
  FakeUsbDevice& device = bus->add(printer.usb());
  // The pair is the interface number and its class: number 2, vendor-specific class 0xFF, beside
  // the printer's interface 0.
  device.otherInterfaces = {{2, 0xFF}};
  EXPECT_FALSE(usb::ZVUSBController::initScannerWithVendorID(bus, vendor + 1)->deviceIsValid());
  EXPECT_EQ(device.opens, 0u) << "another vendor's device is not opened";
  const auto scanner = usb::ZVUSBController::initScannerWithVendorID(bus, vendor);
  EXPECT_TRUE(scanner->deviceIsValid());
  EXPECT_EQ(scanner->deviceName(), "Zorvane Vemra");
  EXPECT_EQ(scanner->serialNumber(), "VE0000001");
  EXPECT_EQ(scanner->maxPacketSize(), 512u);
}

// The device stays busy throughout, so opening has to run out its whole wait. That wait is
// measured on the virtual clock, between 3 and 3.4 s, while the real clock shows that nothing
// slept.
TEST(UsbLink, BusyDeviceWaitsThreeSecondsThenIs1009) {
  UsbPrinter printer("VE0000001");
  printer.usb().setBusy(true);
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(CodeOverUsb(bus), 1009);
  EXPECT_GT(bus->virtualClock().elapsed(), std::chrono::seconds(3));
  EXPECT_LT(bus->virtualClock().elapsed(), std::chrono::milliseconds(3400));
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(1)) << "on the virtual clock";
  EXPECT_EQ(printer.requests(), 0u);
}

TEST(UsbLink, DeviceFreedWithinTheWaitIsUsed) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // Busy for 2 s of virtual time, inside the 3 s that opening waits; the elapsed time checked
  // below shows that the device was retried and not opened early.
  bus->add(printer.usb()).busyUntil = bus->virtualClock().now() + std::chrono::seconds(2);
  EXPECT_EQ(HostNameOver(bus), "vemra-emulator");
  EXPECT_GE(bus->virtualClock().elapsed(), std::chrono::seconds(2));
}

TEST(UsbLink, AbsentPrinterIsNotConnected) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  EXPECT_EQ(CodeOverUsb(bus, "VE9999999"), 1003) << "no device with that serial number";
  // The device stays on the bus but reports itself gone, so this failure comes from its state and
  // not from the search by serial number.
  printer.usb().setPresent(false);
  EXPECT_EQ(CodeOverUsb(bus), 1003) << "unplugged";
  EXPECT_EQ(bus->log().writeTransfers, 0u) << "nothing was written into the void";
}

TEST(UsbLink, DevicesOfTheSkippedVendorAreNeverOpened) {
  UsbPrinter impostor("VE0000001");
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  FakeUsbDevice& skipped = bus->add(impostor.usb());
  // Only the vendor ID differs: both printers carry the same serial number and model, so nothing
  // else can rule this one out.
  skipped.vendorId = 0x05AC;
  EXPECT_EQ(CodeOverUsb(bus), 1003);
  // Added behind the skipped device, so the search has to pass over that one and go on.
  bus->add(printer.usb());
  EXPECT_EQ(HostNameOver(bus), "vemra-emulator");
  EXPECT_EQ(skipped.opens, 0u) << "not even opened to be looked at";
  EXPECT_EQ(impostor.requests(), 0u);
  EXPECT_EQ(printer.requests(), 1u);
}

TEST(UsbLink, PrinterRefusedForLackOfPermissionIsNamed) {
  // Tells three outcomes apart: "(opened)" when the exchange works, "(none)" when the error
  // carries no message, and otherwise the message itself. A failure must have code 1003 in either
  // case, so only the message says why.
  const auto messageOf = [](const std::shared_ptr<FakeUsbBackend>& bus) -> std::string {
    try {
      HostNameOver(bus);
    } catch (const Error& e) {
      EXPECT_EQ(static_cast<int>(e.Code()), 1003);
      // Message() can be null, and a std::string must not be built from null.
      return e.Message() ? e.Message() : "(none)";
    }
    return "(opened)";
  };
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // A reference into the bus, so the same device can change its behaviour between the calls below.
  FakeUsbDevice& refused = bus->add(printer.usb());
  refused.openFailure = vemra::platform::usb_result::kNotPermitted;
  EXPECT_EQ(messageOf(bus), communications::mac::kUsbPrinterNotPermitted);
  refused.openFailure = vemra::platform::usb_result::kError;
  EXPECT_EQ(messageOf(bus), "(none)") << "another failure to open says nothing of permission";
  // A device that is no printer, refused: nothing to say about the printer.
  refused.openFailure = vemra::platform::usb_result::kNotPermitted;
  // Interface class 7 is the printer class in USB; with 3 the refused device does not count as a
  // printer.
  refused.firstInterfaceClass = 3;
  EXPECT_EQ(messageOf(bus), "(none)");
  // A printer that opens is taken whatever was refused before it.
  refused.firstInterfaceClass = 7;
  // Same serial number and model as the refused device, and added after it, so the refusal is met
  // first and must not end the search.
  UsbPrinter other("VE0000001");
  bus->add(other.usb());
  EXPECT_EQ(messageOf(bus), "(opened)");
}

TEST(UsbLink, SerialNumberAndModelChooseThePrinter) {
  UsbPrinter first("VE0000001"), second("VE0000002");
  // Different host names show which of the two printers answered.
  second.emulator.core().editState([](PrinterState& s) { s.hostName = "second"; });
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(first.usb());
  bus->add(second.usb());
  EXPECT_EQ(HostNameOver(bus, "VE0000002"), "second");
  EXPECT_EQ(HostNameOver(bus, "VE0000001"), "vemra-emulator");
  EXPECT_EQ(HostNameOver(bus, ""), "vemra-emulator") << "no serial number: the first printer of the model";
  EXPECT_EQ(CodeOf([&] { HostNameOver(bus, "VE0000002", "Lumbo"); }), 1003) << "another model";
  // A device ID without a model matches only when no model is asked for.
  first.emulator.core().editState([](PrinterState& s) { s.modelName.clear(); });
  second.emulator.core().editState([](PrinterState& s) { s.modelName.clear(); });
  EXPECT_EQ(CodeOf([&] { HostNameOver(bus, "VE0000002"); }), 1003);
}

TEST(UsbLink, InterfaceZeroIsTakenWhateverItsClassAndTheScannedSettingIsKept) {
  UsbPrinter printer("VE0000001");
  // The first setting of the interface then has no pipes, so the search has to go on to the
  // alternate setting and keep that one selected for the transfers.
  printer.emulator.core().editState([](PrinterState& s) { s.usb.endpointsOnFirstSetting = false; });
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb()).otherInterfaces = {{1, 0xFF}};
  EXPECT_EQ(HostNameOver(bus), "vemra-emulator") << "pipes found on setting 1 and used there";
  EXPECT_EQ(bus->log().claims, 1u) << "interface 1 was never claimed";
}

// The device ID's length field against the bytes that came: a test printer
// whose ID is longer than the 256-byte buffer.
std::string DeviceIdWithLength(std::optional<std::uint16_t> length) {
  // The 300-character manufacturer makes the ID longer than the buffer whatever the rest holds.
  // With no length given, the emulator fills in its own.
  UsbPrinter printer("VE0000001");
  printer.emulator.core().editState([&](PrinterState& s) {
    s.manufacturer = std::string(300, 'Z');
    s.usb.deviceIdLength = length;
  });
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  // No model asked for: a cut ID may have lost its model.
  return UsbConnector("", "", "", bus).GetIEEE1284DeviceID();
}

TEST(UsbLink, DeviceIdIsCutAtItsLengthTheBytesReceivedAndTheBuffer) {
  // 200 less the two length bytes leaves 198, well inside both the buffer and the bytes that came.
  EXPECT_EQ(DeviceIdWithLength(200).size(), 198u) << "the length counts its own two bytes";
  EXPECT_EQ(DeviceIdWithLength(0x0104).size(), 254u) << "260: the buffer's 254 text bytes, not the low byte's 2";
  EXPECT_EQ(DeviceIdWithLength(2).size(), 0u);
  EXPECT_EQ(DeviceIdWithLength(std::nullopt).substr(0, 8), "MFG:ZZZZ");
}

TEST(UsbLink, WriteCutShortResumesWhereItStopped) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // Two transfers that take part of their chunk and then time out.
  bus->add(printer.usb()).partialWrites = {1000, 4096};
  // Kept in a variable, and not made inside HostNameOver, because the bytes on the bus are
  // compared with this very job's serialized form below.
  const RundoRequestJob job = kHostName.CreateRequest(ClockJobId());
  QzxJobClient client(std::make_unique<UsbConnector>("Zorvane", "Vemra", "VE0000001", bus));
  const auto replies = client.Request(job);
  EXPECT_EQ(kHostName.ParseResponse(SequenceRef<RundoJob>(replies)).Text(), "vemra-emulator");
  // Catches both ways of resuming wrongly: starting the chunk over would repeat bytes, and
  // skipping to the next chunk would lose some.
  EXPECT_TRUE(bus->log().written == job.Serialize()) << "every byte once, in order: " << bus->log().written.size();
  EXPECT_EQ(printer.requests(), 1u);
}

// A transfer that takes nothing before its time-out has waited past the retry window.
TEST(UsbLink, WriteThatTakesNothingFails) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // Each entry is a transfer that takes 0 bytes, so there is no progress to resume from.
  bus->add(printer.usb()).partialWrites = std::deque<std::uint32_t>(8, 0);
  EXPECT_EQ(CodeOverUsb(bus), 1011);
}

TEST(UsbLink, WriteEndsAtOnceWhenTheDeviceIsGoneOrNotPermitted) {
  for (const UsbResult failure : {vemra::platform::usb_result::kNoDevice, vemra::platform::usb_result::kNotPermitted}) {
    UsbPrinter printer("VE0000001");
    auto bus = std::make_shared<FakeUsbBackend>();
    // A hundred failures are queued, far more than needed, so any retry would fail as well and
    // show in the transfer count.
    bus->add(printer.usb()).writeFailures = std::deque<UsbResult>(100, failure);
    EXPECT_EQ(CodeOverUsb(bus), 1011) << failure;
    EXPECT_EQ(bus->log().writeTransfers, 1u) << failure << ": not tried again";
    // Also shows that no retry pause was waited out before giving up.
    EXPECT_LT(bus->virtualClock().elapsed(), std::chrono::milliseconds(10)) << failure;
  }
}

TEST(UsbLink, StalledWriteIsClearedAndGoesOn) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // A single stall: the next try goes through if the pipe was cleared first.
  bus->add(printer.usb()).writeFailures = {vemra::platform::usb_result::kPipeStalled};
  EXPECT_EQ(HostNameOver(bus), "vemra-emulator");
  // The write cleared the bulk OUT pipe, the device's side and the host's;
  // closing the port then cleared both pipes, as it always does.
  EXPECT_EQ(bus->log().haltsCleared,
            (std::vector<std::uint16_t>{fake_usb::kOutEndpoint, fake_usb::kInEndpoint, fake_usb::kOutEndpoint}));
  // The host's side, in the same order as the endpoints above: 1 is the OUT pipe and 2 the IN
  // pipe.
  EXPECT_EQ(bus->log().stallsCleared, (std::vector<std::uint8_t>{1, 2, 1}));
}

TEST(UsbLink, FailingWriteIsTriedAgainAfterAPause) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // Enough failures to outlast the retry window, so that time, and not a success, ends the write.
  bus->add(printer.usb()).writeFailures = std::deque<UsbResult>(100'000, vemra::platform::usb_result::kError);
  EXPECT_EQ(CodeOverUsb(bus), 1011);
  EXPECT_GT(bus->virtualClock().elapsed(), usb::kWriteRetryWindow);
  // Window divided by pause is the number of tries that fit; the 2 leaves room for the first try
  // and one at the window's edge. A loop that did not pause would go far beyond this.
  EXPECT_LE(bus->log().writeTransfers, usb::kWriteRetryWindow / usb::kWriteRetryPause + 2) << "one try a pause";
}

TEST(UsbLink, SilentPrinterTimesOutAfterSixTries) {
  UsbPrinter printer("VE0000001", {"0x4B:silence"});
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  // Measured from here, so only the exchange itself counts towards the wait.
  const auto before = bus->virtualClock().elapsed();
  EXPECT_EQ(CodeOverUsb(bus), 1005);
  // The tries show as time on the virtual clock: together they last at least 3 s before the code
  // for a timeout.
  EXPECT_GE(bus->virtualClock().elapsed() - before, std::chrono::seconds(3));
}

TEST(UsbLink, PipeFailureEndsTheReplyAtOnce) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  // A stalled read is an error and not silence: it gives 1006 instead of 1005 and does not wait
  // for further tries.
  bus->add(printer.usb()).readFailure = vemra::platform::usb_result::kPipeStalled;
  EXPECT_EQ(CodeOverUsb(bus), 1006);
  EXPECT_LT(bus->virtualClock().elapsed(), std::chrono::seconds(1));
}

// A device that never completes its reply: each form of the exchange ends
// with 1005 at its deadline, or one read's bound after it. Zero bytes at full
// speed, zero bytes after a start block (where records are awaited), and one
// junk byte every 200 ms.
TEST(UsbLink, EndlessRepliesEndAtTheExchangeDeadline) {
  using std::chrono::milliseconds;
  // Passed to the client in place of its default, and shorter than the 3 s a silent printer takes,
  // so the deadline is what ends these exchanges.
  constexpr auto kDeadline = std::chrono::seconds(2);
  // Each reply is a start sent once, the byte repeated after it, how many of them a read brings,
  // and the delay of each read. Data keeps arriving in all three, so a time-out that starts over
  // with every byte would never end the exchange.
  const std::pair<const char*, EndlessReply> replies[] = {
      {"zeros", {{}, 0, 64, milliseconds(0)}},
      {"zeros after a start block", {StartBlock(0, 0, 0, 1), 0, 64, milliseconds(0)}},
      {"trickled junk", {{}, 'x', 1, milliseconds(200)}},
  };
  for (const auto& [name, reply] : replies) {
    // The three forms of Request: the whole reply, command by command, and piece by piece. The
    // callbacks do nothing, since only the ending matters.
    for (int form = 0; form < 3; ++form) {
      // A new printer and bus for every combination, so that no unread bytes or clock time carry
      // over from the run before.
      UsbPrinter printer("VE0000001");
      auto bus = std::make_shared<FakeUsbBackend>();
      bus->add(printer.usb()).endlessReply = reply;
      QzxJobClient client(std::make_unique<UsbConnector>("Zorvane", "Vemra", "VE0000001", bus), kDeadline);
      const RundoRequestJob job = kHostName.CreateRequest(ClockJobId());
      const auto before = bus->virtualClock().elapsed();
      const std::int32_t code = CodeOf([&] {
        if (form == 0) client.Request(job);
        if (form == 1) client.Request(job, CommandCallback([](const Command&) {}));
        if (form == 2) client.Request(job, PieceCallback([](unsigned, const std::uint8_t*, std::size_t) {}));
      });
      const auto took = bus->virtualClock().elapsed() - before;
      EXPECT_EQ(code, 1005) << name << ", form " << form;
      EXPECT_GE(took, kDeadline) << name << ", form " << form;
      // The deadline cannot interrupt a read already under way: one begun just before 2 s may
      // still run its full bound.
      EXPECT_LT(took, kDeadline + communications::mac::kUsbReadBound) << name << ", form " << form;
    }
  }
}

struct UsbFaultCase {
  const char* fault;
  // 0 stands for an exchange that succeeds in spite of the fault.
  std::int32_t code;
};

TEST(UsbLink, EmulatorFaultsOverUsb) {
  // Filler, junk, a foreign job and a split reply are passed over or put together, so the exchange
  // still succeeds. Half a frame leaves the client waiting until it times out with 1005.
  const UsbFaultCase cases[] = {
      {"0x4B:zero-fill=3000", 0},    {"0x4B:junk=100", 0},          {"0x4B:foreign-job-id", 0},
      {"0x4B:split-jobs", 0},        {"0x4B:half-frame", 1005},
      // A record length past any reply is refused before its bytes are awaited.
      {"0x4B:garble-length", 1006},
  };
  for (const UsbFaultCase& c : cases) {
    UsbPrinter printer("VE0000001", {c.fault});
    auto bus = std::make_shared<FakeUsbBackend>();
    bus->add(printer.usb());
    EXPECT_EQ(CodeOverUsb(bus), c.code) << c.fault;
  }
}

TEST(UsbCommunicator, WholeMessagesOpenWriteReadAndClose) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  usb::USBCommunicator communicator("Zorvane", "Vemra", "VE0000001", bus);
  // Nothing is open yet and there is nothing to write; the call reports this by its return value
  // and does not throw.
  EXPECT_EQ(communicator.writeOpenedDevice(nullptr, 0), usb::kNoData);

  const std::vector<std::uint8_t> job = kHostName.CreateRequest(ClockJobId()).Serialize();
  // Opens the device, writes, reads the reply and closes again in one call, so no openUSBDevice is
  // needed around it.
  const auto reply = communicator.writeAndReadDevice(job.data(), job.size());
  ASSERT_TRUE(reply);
  EXPECT_EQ(kHostName.ParseResponse(SequenceRef<RundoJob>(ParseRundoJob(*reply))).Text(), "vemra-emulator");

  // The reply was taken in full above, so this read opens the device again and waits in vain.
  const auto before = bus->virtualClock().elapsed();
  EXPECT_FALSE(communicator.readDevice()) << "nothing more to read";
  EXPECT_GT(bus->virtualClock().elapsed() - before, std::chrono::seconds(3));
  // 0 is success here; with the printer gone, the same call returns kNoData below.
  EXPECT_EQ(communicator.writeDevice(job.data(), job.size()), 0u);
  communicator.releaseTrashDataOpenedDevice();  // with the device closed: reads nothing, harms nothing
  printer.usb().setPresent(false);
  EXPECT_EQ(communicator.writeDevice(job.data(), job.size()), usb::kNoData);
  EXPECT_FALSE(communicator.readDevice());
}

TEST(UsbCommunicator, CancelledReadGivesNothing) {
  UsbPrinter printer("VE0000001");
  auto bus = std::make_shared<FakeUsbBackend>();
  bus->add(printer.usb());
  usb::USBCommunicator communicator("Zorvane", "Vemra", "", bus);
  // Asserted, because the cancel and the read that follow need an open device.
  ASSERT_EQ(communicator.openUSBDevice(), 0u);
  // Comes before the read, which must notice the cancelled pipe by itself and return no value.
  communicator.controller().cancelPipe();
  EXPECT_FALSE(communicator.readOpenedDevice());
  communicator.closeUSBDevice();
  EXPECT_FALSE(communicator.controller().deviceIsValid());
  // The ID is compared after closeUSBDevice, when the controller no longer has a valid device to
  // ask.
  EXPECT_EQ(communicator.getIEEE1284DeviceIDString(), printer.usb().ieee1284DeviceId()) << "kept after closing";
}

// ---- the libusb backend on this machine ----

TEST(LibusbBackend, AbsentPrinterGivesTheCodesWithoutCrashing) {
  const auto system = vemra::platform::systemUsbBackend();
  // Listing the devices must work on a machine with no USB bus at all, as in a container, so only
  // the absence of an exception is checked.
  EXPECT_NO_THROW(system->devices());
  // No bus is passed, unlike in the tests above, so the connector uses its default backend.
  UsbConnector connector("Zorvane", "Vemra", "NO-SUCH-PRINTER-SERIAL");
  EXPECT_EQ(CodeOf([&] { connector.OpenUsb(); }), 1003);
  EXPECT_EQ(CodeOf([&] { connector.GetIEEE1284DeviceID(); }), 1003);
  // Both failed attempts leave the size at its value from before opening.
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  EXPECT_EQ(CodeOf([&] {
              QzxJobClient(std::make_unique<UsbConnector>("Zorvane", "Vemra", "NO-SUCH-PRINTER-SERIAL"))
                  .Request(kHostName.CreateRequest(ClockJobId()));
            }),
            1003);
  // The same search through the communicator, which reports a missing printer by return values
  // where the connector throws.
  usb::USBCommunicator communicator("Zorvane", "Vemra", "NO-SUCH-PRINTER-SERIAL", system);
  EXPECT_EQ(communicator.openUSBDevice(), usb::kNoMatchingDevice);
  EXPECT_EQ(communicator.maxPacketSize(), 0u);
  EXPECT_FALSE(communicator.getIEEE1284DeviceIDString());
  // The scanner search still returns an object when nothing matches; deviceIsValid tells whether
  // it can be used.
  const auto scanner = usb::ZVUSBController::initScannerWithVendorID(system, 0xFFFF);
  EXPECT_FALSE(scanner->deviceIsValid());
}

}  // namespace
}  // namespace QzBidi::test
