// The printer's device search and its pipes. The write resumes at the byte a
// failed chunk reached, so a time-out part way never sends data twice; the
// retry window restarts whenever bytes go through, so a long transfer (a
// firmware image) keeps its full window for a stall near its end.
#include "comm/usb/zv_usb_device_controller.h"

#include <algorithm>

#include "comm/usb/string_descriptor.h"

namespace QzBidi::usb {
namespace {

using namespace vemra::platform::usb_result;

constexpr std::uint8_t kPrinterInterface = 0;
constexpr std::uint32_t kMessageChunk = 512;
constexpr auto kMessagePause = std::chrono::milliseconds(100);

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The interface class of printers.
constexpr std::uint8_t kPrinterClass = 7;

bool isPrinterClass(const UsbDevice& device) {
  for (const auto& info : device.interfaces())
    for (const auto& setting : info.settings)
      if (setting.interfaceClass == kPrinterClass) return true;
  return false;
}

std::optional<std::string> valueOf(const std::optional<std::map<std::string, std::string>>& entries, const char* key) {
  if (!entries) return std::nullopt;
  const auto it = entries->find(key);
  if (it == entries->end()) return std::nullopt;
  return it->second;
}

}  // namespace

ZVUSBDeviceController::ZVUSBDeviceController(std::optional<std::string> vendorName,
                                             std::optional<std::string> modelName,
                                             std::optional<std::string> serialNumber,
                                             std::shared_ptr<UsbBackend> backend)
    : ZVUSBController(std::move(backend)) {
  // An empty filter, as a queue address without a serial number gives, matches any device.
  setVendorName(nonEmpty(std::move(vendorName)));
  setDeviceName(nonEmpty(std::move(modelName)));
  setSerialNumber(nonEmpty(std::move(serialNumber)));
}

UsbResult ZVUSBDeviceController::openUSBDevice() {
  clearCancelPipe();
  UsbResult search = kNoMatchingDevice;
  for (const auto& device : backend().devices()) {
    if (m_inf) break;
    const UsbResult r = dealWithDevice(*device);
    if (r == kExclusiveAccess) {
      search = kExclusiveAccess;
      break;
    }
    // A printer this user may not open could be the one asked for: the
    // search goes on, and says so if no other device matches.
    if (r == kNotPermitted) search = kNotPermitted;
  }
  if (m_inf) {
    setDeviceToValid();
    return kSuccess;
  }
  setDeviceToInvalid();
  return search;
}

void ZVUSBDeviceController::closeUSBDevice() {
  closePipes();
  setDeviceToInvalid();
}

std::optional<std::string> ZVUSBDeviceController::requestDeviceID(UsbDeviceHandle& device) {
  return RequestIeee1284DeviceId(device);
}

std::optional<std::map<std::string, std::string>> ZVUSBDeviceController::requestDevice(UsbDeviceHandle& device) {
  return dictionaryWithString(requestDeviceID(device), ";", ":");
}

std::optional<std::string> ZVUSBDeviceController::requestVendorName(UsbDeviceHandle& device) {
  return valueOf(requestDevice(device), "MFG");
}

std::optional<std::string> ZVUSBDeviceController::requestDeviceName(UsbDeviceHandle& device) {
  return valueOf(requestDevice(device), "MDL");
}

UsbResult ZVUSBDeviceController::dealWithDevice(UsbDevice& device) {
  // The filters need only the device's descriptors: a device they skip is never opened.
  const std::uint16_t vendor = device.vendorId();
  if (vendor == kSkippedVendorId || (m_vendorID && *m_vendorID != vendor)) return kSuccess;
  if (m_locationID && *m_locationID != device.locationId()) return kSuccess;
  std::unique_ptr<UsbDeviceHandle> handle;
  if (const UsbResult r = device.open(handle); r != kSuccess) {
    // Its model and serial number cannot be read unopened; a printer-class
    // device refused for lack of permission is reported, any other skipped.
    return r == kNotPermitted && isPrinterClass(device) ? kNotPermitted : kSuccess;
  }

  // One request gives the whole ID; the model and manufacturer are read from it.
  const std::optional<std::string> id = requestDeviceID(*handle);
  const auto entries = dictionaryWithString(id, ";", ":");
  const std::optional<std::string> model = valueOf(entries, "MDL");
  if (mDeviceName && model != mDeviceName) return kSuccess;
  const std::optional<std::string> serial = ReadString(*handle, device.serialNumberIndex());
  if (m_serialNumber && serial != m_serialNumber) return kSuccess;

  m_vendorID = vendor;
  m_productID = device.productId();
  mIEEE1284DeviceID = id;
  mVendorName = valueOf(entries, "MFG");
  mDeviceName = model;
  m_serialNumber = serial;
  mDeviceCMD.clear();
  if (const auto commands = valueOf(entries, "CMD")) {
    std::string_view rest = *commands;
    while (!rest.empty()) {
      const auto cut = rest.find(',');
      mDeviceCMD.emplace_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }

  bool busy = false;
  for (const auto& info : device.interfaces()) {
    if (m_inf) break;
    if (dealWithInterface(*handle, info.number) == kExclusiveAccess) busy = true;
  }
  if (!m_inf) return busy ? kExclusiveAccess : kSuccess;
  keepScannedSetting();
  return kSuccess;
}

UsbResult ZVUSBDeviceController::dealWithInterface(UsbDeviceHandle& device, std::uint8_t number) {
  if (number != kPrinterInterface) return kSuccess;  // any class: only the number counts
  const UsbResult r = claimAndScan(device, number);
  return r == kExclusiveAccess ? r : kSuccess;
}

UsbResult ZVUSBDeviceController::readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size) {
  return readPipe(buffer, size, kReadTimeoutMs);
}

UsbResult ZVUSBDeviceController::writePipeWithBuffer(const std::uint8_t* buffer, std::uint32_t size,
                                                     std::uint32_t, std::uint32_t) {
  if (!m_inf) return kSuccess;
  std::uint32_t sent = 0;
  auto lastProgress = clock().now();
  while (sent < size) {
    const std::uint32_t chunk = std::min(kWriteChunk, size - sent);
    std::uint32_t written = 0;
    const UsbResult r = writePipe(buffer + sent, chunk, written, kWriteTimeoutMs);
    sent += std::min(written, chunk);
    if (written > 0) lastProgress = clock().now();
    if (r == kSuccess) continue;
    if (didCanceled()) return r;
    // A device that is gone, or that this user may not use, stays so.
    if (r == kNoDevice || r == kNotPermitted) return r;
    if (clock().now() - lastProgress > kWriteRetryWindow) return kBadArgument;
    // A halted pipe takes nothing until the halt is cleared on both sides.
    if (r == kPipeStalled) clearEndpointStall(m_bulkPipeOut);
    if (written == 0) clock().sleepFor(kWriteRetryPause);
  }
  return kSuccess;
}

std::optional<std::vector<std::uint8_t>> ZVUSBDeviceController::readPipeToBuffer(std::uint32_t noDataSeconds,
                                                                                 std::uint32_t totalSeconds) {
  const auto start = clock().now();
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[kMessageChunk];
  while (true) {
    if (didCanceled()) return std::nullopt;
    std::uint32_t size = kMessageChunk;
    const UsbResult r = readPipeToBuffer(chunk, size);
    const bool nothing = size == 0 || (r != kSuccess && r != kTransactionTimeout);
    if (nothing && !data.empty()) return data;
    if (r != kSuccess && r != kTransactionTimeout) return std::nullopt;
    data.insert(data.end(), chunk, chunk + size);
    const auto elapsed = clock().now() - start;
    if (data.empty() && elapsed > std::chrono::seconds(noDataSeconds)) return std::nullopt;
    if (elapsed > std::chrono::seconds(totalSeconds)) return std::nullopt;
    clock().sleepFor(kMessagePause);
  }
}

}  // namespace QzBidi::usb
