// The USB controller's pipe bookkeeping, transfers and its own device search.
// An interface whose first setting has no endpoints is switched to setting 1
// and scanned with that setting's real endpoint count, and the setting that
// was scanned is the one the device is left in.
#include "comm/usb/zv_usb_controller.h"

#include <algorithm>
#include <array>
#include <vector>

#include "comm/usb/string_descriptor.h"

namespace QzBidi::usb {
namespace {

using namespace vemra::platform::usb_result;
using vemra::platform::UsbControlRequest;
using vemra::platform::UsbPipeProperties;
using vemra::platform::UsbTransferType;

// Finds a device, claims one interface, sorts its pipes and moves bytes over them. In the search
// here, openUSBDevice offers each device to dealWithDevice, which passes a vendor-class interface
// through dealWithInterface to claimAndScan and then has keepScannedSetting confirm the setting.
// The outcome is held in m_inf: a set pointer means an interface is claimed, and the loops stop on
// it rather than on return codes. Transfers and stall clearing use the pipe numbers that
// dealWithPipes recorded, so they must follow a scan.
constexpr std::uint32_t kBulkWriteTimeoutMs = 10000;
constexpr std::uint32_t kBulkReadTimeoutMs = 10000;
constexpr std::size_t kDeviceIdBuffer = 256;
// The interface the base search takes (vendor class, number 2).
constexpr std::uint8_t kScannerInterface = 2;
constexpr std::uint8_t kVendorClass = 0xFF;

// A request on the default pipe through the claimed interface.
UsbResult interfaceRequest(UsbInterface& inf, std::uint8_t type, std::uint8_t request, std::uint16_t value,
                           std::uint16_t index, std::span<std::uint8_t> data, std::uint32_t& got) {
  UsbControlRequest r;
  r.requestType = type;
  r.request = request;
  r.value = value;
  r.index = index;
  r.data = data;
  return inf.controlRequest(r, got);
}

}  // namespace

std::optional<std::string> RequestIeee1284DeviceId(UsbDeviceHandle& device) {
  std::array<std::uint8_t, kDeviceIdBuffer> buffer{};
  UsbControlRequest r;
  r.requestType = 0xA1;  // class request to the interface, device to host
  r.request = 0x00;      // GET_DEVICE_ID
  r.data = buffer;
  std::uint32_t got = 0;
  if (device.deviceRequest(r, got) != kSuccess) return std::nullopt;
  // The length counts its own two bytes; neither it nor a short reply may take
  // the text past what arrived.
  const std::size_t declared = got >= 2 ? std::size_t{buffer[0]} << 8 | buffer[1] : 0;
  // The smallest of the three wins: a declared length of 50 with 40 bytes received ends at 40,
  // giving at most 38 characters after the length bytes.
  const std::size_t end = std::min({declared, std::size_t{got}, buffer.size()});
  // An answer without text gives an empty string, which callers can tell from the none of a failed
  // request.
  if (end <= 2) return std::string();
  const auto first = buffer.begin() + 2;
  const auto last = std::find(first, buffer.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
  return std::string(first, last);
}

ZVUSBController::ZVUSBController(std::shared_ptr<UsbBackend> backend) : backend_(std::move(backend)) {}

ZVUSBController::~ZVUSBController() {
  // An interface held while the device is not marked valid is still released by m_inf's own
  // destructor, but without the stall clearing.
  if (mDeviceValid) closePipes();
}

std::unique_ptr<ZVUSBController> ZVUSBController::initScannerWithVendorID(std::shared_ptr<UsbBackend> backend,
                                                                         std::uint32_t vendorId) {
  auto controller = std::make_unique<ZVUSBController>(std::move(backend));
  controller->setVendorID(vendorId & 0xFFFF);
  // The result is not passed on: the object is returned even when nothing was found, and
  // deviceIsValid tells the two apart.
  controller->openUSBDevice();
  return controller;
}

std::unique_ptr<ZVUSBController> ZVUSBController::initScannerWithLocationID(std::shared_ptr<UsbBackend> backend,
                                                                           std::uint32_t locationId) {
  auto controller = std::make_unique<ZVUSBController>(std::move(backend));
  controller->setLocationID(locationId);
  controller->openUSBDevice();
  return controller;
}

UsbResult ZVUSBController::openUSBDevice() {
  for (const auto& device : backend().devices()) {
    if (m_inf) break;
    // The result is left aside so that one device that cannot be opened does not end the search;
    // m_inf shows whether this one was taken.
    dealWithDevice(*device);
  }
  if (m_inf) {
    setDeviceToValid();
    return kSuccess;
  }
  setDeviceToInvalid();
  return kNoMatchingDevice;
}

std::optional<std::string> ZVUSBController::requestDeviceName(UsbDeviceHandle& device) {
  const auto entries = dictionaryWithString(RequestIeee1284DeviceId(device), ";", ":");
  if (!entries) return std::nullopt;
  const auto value = [&](const char* key) {
    const auto it = entries->find(key);
    return it == entries->end() ? std::string() : it->second;
  };
  // A missing key counts as empty text but the space stays, so an ID with MFG:A and no MDL gives
  // "A ".
  return value("MFG") + " " + value("MDL");
}

UsbResult ZVUSBController::dealWithDevice(UsbDevice& device) {
  // The filters need only the device's descriptors: a device they skip is never opened.
  if (m_vendorID && *m_vendorID != device.vendorId()) return kSuccess;
  if (m_locationID && *m_locationID != device.locationId()) return kSuccess;
  std::unique_ptr<UsbDeviceHandle> handle;
  if (const UsbResult r = device.open(handle); r != kSuccess) return r;
  m_vendorID = device.vendorId();
  m_productID = device.productId();
  mDeviceName = requestDeviceName(*handle);
  // A serial number that cannot be read leaves the earlier value in place.
  if (const auto serial = ReadString(*handle, device.serialNumberIndex())) m_serialNumber = serial;
  for (const auto& info : device.interfaces()) {
    if (m_inf) break;
    // One setting with class, subclass and protocol all 0xFF is enough; the interface's other
    // settings may differ.
    const bool vendorClass = std::any_of(info.settings.begin(), info.settings.end(), [](const auto& s) {
      return s.interfaceClass == kVendorClass && s.subclass == kVendorClass && s.protocol == kVendorClass;
    });
    if (vendorClass) dealWithInterface(*handle, info.number);
  }
  if (!m_inf) return kSuccess;
  return keepScannedSetting() ? kSuccess : kError;
}

UsbResult ZVUSBController::dealWithInterface(UsbDeviceHandle& device, std::uint8_t number) {
  if (number != kScannerInterface) return kSuccess;
  return claimAndScan(device, number);
}

UsbResult ZVUSBController::claimAndScan(UsbDeviceHandle& device, std::uint8_t number) {
  std::unique_ptr<UsbInterface> inf;
  if (const UsbResult r = device.openInterface(number, inf); r != kSuccess) return r;
  // Stored before the scan because dealWithPipes and releaseInterface work on m_inf.
  m_inf = std::move(inf);
  std::uint8_t count = 0;
  m_scannedSetting = 0;
  if (m_inf->endpointCount(count) != kSuccess) {
    // Success with m_inf empty means the interface was claimed but is of no use, so callers must
    // look at m_inf as well as the result.
    releaseInterface();
    return kSuccess;
  }
  if (count == 0) {
    // Some printers carry their pipes on setting 1 only.
    if (m_inf->setAlternateSetting(1) != kSuccess || m_inf->endpointCount(count) != kSuccess) {
      releaseInterface();
      return kSuccess;
    }
    m_scannedSetting = 1;
  }
  // The endpoint count leaves out the default pipe, so it is also the highest pipe number to scan.
  m_numPipes = count;
  dealWithPipes();
  return kSuccess;
}

bool ZVUSBController::keepScannedSetting() {
  std::array<std::uint8_t, 1> setting{};
  std::uint32_t got = 0;
  // GET_INTERFACE: the device's current setting of the claimed interface.
  const UsbResult r = interfaceRequest(*m_inf, 0x81, 0x0A, 0, m_inf->number(), setting, got);
  // A stall here is taken as a device that does not answer this request, not as a failure: the
  // interface is kept and both bulk pipes are cleared.
  if (r == kPipeStalled) {
    clearEndpoints();
    return true;
  }
  if (r != kSuccess) {
    releaseInterface();
    return false;
  }
  // The setting is sent again only if the device reports another one or no byte at all; for
  // instance, a scan of setting 1 answered with 0 leads to setting 1 being selected once more.
  if (got == 1 && setting[0] == m_scannedSetting) return true;
  if (m_inf->setAlternateSetting(m_scannedSetting) != kSuccess) {
    releaseInterface();
    return false;
  }
  return true;
}

// "MFG:A;MDL:B;" gives MFG=A and MDL=B; the empty entry after the last separator has one part and
// is dropped. In "K:a:b" the value is a, as parts past the second are ignored. Neither separator
// may be empty: an empty one matches at 0 and the split would not advance.
std::optional<std::map<std::string, std::string>> ZVUSBController::dictionaryWithString(
    const std::optional<std::string>& text, std::string_view separator, std::string_view keyValueSeparator) {
  if (!text) return std::nullopt;
  const auto split = [](std::string_view s, std::string_view at) {
    std::vector<std::string_view> parts;
    while (true) {
      const auto cut = s.find(at);
      // Without a further separator `cut` is npos, and substr then takes the whole rest as the
      // last part.
      parts.push_back(s.substr(0, cut));
      if (cut == std::string_view::npos) return parts;
      s.remove_prefix(cut + at.size());
    }
  };
  std::map<std::string, std::string> out;
  for (const std::string_view entry : split(*text, separator)) {
    const auto parts = split(entry, keyValueSeparator);
    if (parts.size() >= 2) out[std::string(parts[0])] = std::string(parts[1]);
  }
  return out;
}

void ZVUSBController::dealWithPipes() {
  // The counter is wider than the pipe number so that the loop also ends for 255 pipes, where an
  // 8-bit counter would wrap to 0.
  for (unsigned n = 1; m_inf && n <= m_numPipes; ++n) {
    const auto pipe = static_cast<std::uint8_t>(n);
    UsbPipeProperties p;
    if (m_inf->pipeProperties(pipe, p) != kSuccess) {
      releaseInterface();
      return;
    }
    // Pipe number 0 stands for "not found yet", which is what keeps the first pipe of each kind.
    if (p.type == UsbTransferType::Bulk && p.in && m_bulkPipeIn == 0) {
      m_bulkPipeIn = pipe;
      m_maxBulkPacketSize = p.maxPacketSize;
    } else if (p.type == UsbTransferType::Bulk && !p.in && m_bulkPipeOut == 0) {
      m_bulkPipeOut = pipe;
      // Both bulk directions share this field, so the one recorded later sets what maxPacketSize
      // returns.
      m_maxBulkPacketSize = p.maxPacketSize;
    } else if (p.type == UsbTransferType::Interrupt && p.in && m_intPipeIn == 0) {
      m_intPipeIn = pipe;
      m_maxIntPacketSize = p.maxPacketSize;
    }
  }
}

UsbResult ZVUSBController::writePipe(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t& written,
                                     std::uint32_t timeoutMs) {
  written = 0;
  // Success with nothing written would keep a loop that resumes after each chunk going forever, so
  // ZVUSBDeviceController's write tests for the interface before it starts.
  if (!m_inf) return kSuccess;
  // The transfer only reads from the buffer on the way out.
  return m_inf->transfer(m_bulkPipeOut, const_cast<std::uint8_t*>(buffer), size, written, timeoutMs);
}

UsbResult ZVUSBController::writePipeWithBuffer(const std::uint8_t* buffer, std::uint32_t size) {
  std::uint32_t written = 0;
  return writePipe(buffer, size, written, kBulkWriteTimeoutMs);
}

// `size` is the buffer's room on entry and the bytes received on return, so it must be set again
// before each read.
UsbResult ZVUSBController::readPipe(std::uint8_t* buffer, std::uint32_t& size, std::uint32_t timeoutMs) {
  if (!m_inf) {
    size = 0;
    return kSuccess;
  }
  std::uint32_t got = 0;
  UsbResult r = m_inf->transfer(m_bulkPipeIn, buffer, size, got, timeoutMs);
  // If 20 of 64 bytes came before the time-out, the caller sees success and a size of 20. A
  // time-out without data stays a time-out, which the device controller's message read uses to go
  // on waiting.
  if (r == kTransactionTimeout && got > 0) r = kSuccess;  // what arrived before the time-out is kept
  size = got;
  return r;
}

UsbResult ZVUSBController::readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size) {
  return readPipe(buffer, size, kBulkReadTimeoutMs);
}

// An interface must be open, as m_inf is used untested; clearEndpoints and the device controller's
// write check it first.
UsbResult ZVUSBController::clearEndpointStall(std::uint8_t pipe) {
  UsbPipeProperties p;
  if (const UsbResult r = m_inf->pipeProperties(pipe, p); r != kSuccess) return r;
  std::uint32_t got = 0;
  // CLEAR_FEATURE(ENDPOINT_HALT) to the endpoint.
  const auto endpoint = static_cast<std::uint16_t>(p.number | (p.in ? 0x80 : 0));
  // The endpoint address has bit 7 set for the in direction, so endpoint 1 in is 0x81. If the
  // device refuses, the host side is left as it was and the refusal is returned.
  if (const UsbResult r = interfaceRequest(*m_inf, 0x02, 0x01, 0, endpoint, {}, got); r != kSuccess) return r;
  return m_inf->clearPipeStall(pipe);
}

void ZVUSBController::clearEndpoints() {
  if (!m_inf) return;
  // Results are ignored, so a failure on the in pipe does not keep the out pipe from being
  // cleared.
  clearEndpointStall(m_bulkPipeIn);
  clearEndpointStall(m_bulkPipeOut);
}

void ZVUSBController::abortAndResetPipes() {
  if (!m_inf) return;
  for (const std::uint8_t pipe : {m_bulkPipeOut, m_bulkPipeIn, m_intPipeIn}) {
    // Number 0 means the scan found no such pipe, and it must not reach the calls below as a pipe.
    if (pipe == 0) continue;
    m_inf->abortPipe(pipe);
    m_inf->resetPipe(pipe);
  }
}

void ZVUSBController::closePipes() {
  // Must come before the release, since the clearing requests go through the claimed interface.
  // With none open both steps do nothing, so a repeated close is harmless.
  clearEndpoints();
  releaseInterface();
}

}  // namespace QzBidi::usb
