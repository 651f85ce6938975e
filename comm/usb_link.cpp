// The USB port over the printer's USB communicator. A printer that is not
// there fails the open (1003) instead of taking writes that go nowhere; every
// wait runs on the USB backend's clock.
#include "comm/usb_link.h"

#include <limits>
#include <stdexcept>

#include "comm/error.h"
#include "comm/usb/usb_communicator.h"

namespace QzBidi::communications::mac {
namespace {

using namespace vemra::platform::usb_result;

// A null name becomes no filter, since a std::string must not be built from a null pointer; an
// empty name stays an empty string.
std::optional<std::string> textOrNone(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

UsbPort::UsbPort(const char* vendor, const char* model, const char* serial,
                 std::shared_ptr<vemra::platform::UsbBackend> backend)
    : communicator_(std::make_unique<usb::USBCommunicator>(textOrNone(vendor), textOrNone(model), textOrNone(serial),
                                                           std::move(backend))) {
  // A throw below leaves ~UsbPort unrun, because the object was never completed; only
  // communicator_'s own destructor runs then.
  const vemra::platform::UsbResult r = communicator_->openUSBDevice();
  if (r == kExclusiveAccess) throw UsbPortBusyException();
  if (r == kNotPermitted) throw Error::PrinterNotConnected(kUsbPrinterNotPermitted);
  if (r != kSuccess) throw Error::PrinterNotConnected(nullptr);
}

UsbPort::~UsbPort() {
  // A moved-from port holds no communicator, so the check keeps its destructor from calling
  // through null.
  if (communicator_) communicator_->closeUSBDevice();
}

// Moves are defaulted here rather than in the header, where USBCommunicator is only declared and
// unique_ptr could not delete it.
UsbPort::UsbPort(UsbPort&&) noexcept = default;
UsbPort& UsbPort::operator=(UsbPort&&) noexcept = default;

bool UsbPort::Write(const std::uint8_t* data, std::size_t size) {
  return communicator_->writeOpenedDevice(data, size) == kSuccess;
}

std::size_t UsbPort::Read(std::uint8_t* data, std::size_t size, bool& ok) {
  // The communicator counts in 32 bits: a larger size is cut to 4294967295, where a plain cast
  // would turn 4 GiB into 0.
  const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
  vemra::platform::UsbClock& clock = communicator_->clock();
  for (int attempt = 0; attempt < kUsbReadTries; ++attempt) {
    // Taken before the read, so the read's own time counts: one that times out after 250 ms leaves
    // about 250 ms to sleep.
    const auto deadline = clock.now() + kUsbReadTryInterval;
    // Carries the wanted size in and the received count out, so each try must set it afresh.
    std::uint32_t got = want;
    const vemra::platform::UsbResult r = communicator_->readPipeToBuffer(data, got);
    // Only a time-out is tried again; a success, even with no bytes, or another failure ends the
    // read here.
    if (r != kTransactionTimeout) {
      ok = r == kSuccess;
      return ok ? got : 0;
    }
    // Runs after the sixth try too, so the exception comes no earlier than 3 s after the first
    // read began.
    clock.sleepUntil(deadline);
  }
  throw TimeoutException(kTimeoutNoDataToRead);
}

std::size_t UsbPort::MaxPacketSize() const { return communicator_->maxPacketSize(); }

std::string UsbPort::GetIEEE1284DeviceID() const {
  const auto id = communicator_->getIEEE1284DeviceIDString();
  if (!id) throw Error::UnsupportedPrinter(nullptr);
  return *id;
}

vemra::platform::UsbClock& UsbPort::Clock() const { return communicator_->clock(); }

UsbStream::UsbStream(std::string_view vendor, std::string_view model, std::string_view serial,
                     std::shared_ptr<vemra::platform::UsbBackend> backend)
    : port_(std::string(vendor).c_str(), std::string(model).c_str(), std::string(serial).c_str(), std::move(backend)) {}

UsbConnector::UsbConnector(std::string_view vendor, std::string_view model, std::string_view serial,
                           std::shared_ptr<vemra::platform::UsbBackend> backend)
    : vendor_(vendor),
      model_(model),
      serial_(serial),
      backend_(backend ? std::move(backend) : vemra::platform::systemUsbBackend()) {}

std::string UsbConnector::GetIEEE1284DeviceID() {
  const UsbPort port(vendor_.c_str(), model_.c_str(), serial_.c_str(), backend_);
  return port.GetIEEE1284DeviceID();
}

std::unique_ptr<Stream> UsbConnector::OpenUsb() {
  auto stream = std::make_unique<UsbStream>(vendor_, model_, serial_, backend_);
  // Kept here so that the size outlives the stream; it is 0 until a first open succeeds, and a
  // failed open leaves the earlier value.
  packet_size_ = stream->MaxPacketSize();
  return stream;
}

std::unique_ptr<Stream> UsbConnector::OpenNetwork(std::uint16_t) {
  throw std::logic_error("attempted to open the network for USB printer");
}

}  // namespace QzBidi::communications::mac
