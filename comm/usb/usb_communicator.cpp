// The communicator's retry on a busy device and its whole-message operations.
#include "comm/usb/usb_communicator.h"

#include <limits>

namespace QzBidi::usb {
namespace {

using namespace vemra::platform::usb_result;

// Wraps the device controller in operations on whole messages and waits out a device that is busy.
// The methods named for an opened device expect openUSBDevice to have succeeded first, while
// writeDevice, readDevice and writeAndReadDevice open and close around their own transfer. Time is
// read and spent through the backend's clock, which the controller shares.
constexpr std::uint32_t kMessageSeconds = 3;

}  // namespace

// The backend pointer is copied into backend_ before the last use moves it into the controller;
// this relies on backend_ being declared first in the class.
USBCommunicator::USBCommunicator(std::optional<std::string> vendorName, std::optional<std::string> modelName,
                                 std::optional<std::string> serialNumber, std::shared_ptr<UsbBackend> backend)
    : backend_(backend),
      mZVUSBDeviceController(std::make_unique<ZVUSBDeviceController>(
          std::move(vendorName), std::move(modelName), std::move(serialNumber), std::move(backend))) {}

UsbResult USBCommunicator::openUSBDevice() {
  const auto start = clock().now();
  while (true) {
    const UsbResult r = mZVUSBDeviceController->openUSBDevice();
    if (r != kExclusiveAccess) return r;
    // Tested after a failed try, so one more try follows a pause that crosses the limit. With
    // instant tries and exact pauses they fall at 0, 300 and so on to 3300 ms, twelve in all,
    // because 3000 is not yet over the window.
    if (clock().now() - start > kBusyRetryWindow) return r;
    clock().sleepFor(kBusyRetryPause);
  }
}

void USBCommunicator::closeUSBDevice() { mZVUSBDeviceController->closeUSBDevice(); }

std::optional<std::string> USBCommunicator::getIEEE1284DeviceIDString() const {
  return mZVUSBDeviceController->IEEE1284DeviceID();
}

UsbResult USBCommunicator::writeOpenedDevice(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return kNoData;
  // A bulk write counts its bytes in 32 bits.
  if (size > std::numeric_limits<std::uint32_t>::max()) return kBadArgument;
  return mZVUSBDeviceController->writePipeWithBuffer(data, static_cast<std::uint32_t>(size), 3, 3);
}

UsbResult USBCommunicator::readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size) {
  return mZVUSBDeviceController->readPipeToBuffer(buffer, size);
}

std::uint32_t USBCommunicator::maxPacketSize() const { return mZVUSBDeviceController->maxPacketSize(); }

std::optional<std::vector<std::uint8_t>> USBCommunicator::readOpenedDevice() {
  return mZVUSBDeviceController->readPipeToBuffer(kMessageSeconds, kMessageSeconds);
}

// With 0 seconds allowed for the first data, a first read that brings nothing ends the call as
// soon as the clock has moved; otherwise bytes are gathered as for a message and the result is
// dropped.
void USBCommunicator::releaseTrashDataOpenedDevice() { mZVUSBDeviceController->readPipeToBuffer(0, kMessageSeconds); }

UsbResult USBCommunicator::writeDevice(const std::uint8_t* data, std::size_t size) {
  // Whatever kept the device from opening is reported as kNoData, so the caller cannot tell a busy
  // device from an absent one here.
  if (openUSBDevice() != kSuccess) return kNoData;
  const UsbResult r = writeOpenedDevice(data, size);
  closeUSBDevice();
  return r;
}

std::optional<std::vector<std::uint8_t>> USBCommunicator::readDevice() {
  if (openUSBDevice() != kSuccess) return std::nullopt;
  auto reply = readOpenedDevice();
  closeUSBDevice();
  return reply;
}

std::optional<std::vector<std::uint8_t>> USBCommunicator::writeAndReadDevice(const std::uint8_t* data,
                                                                           std::size_t size) {
  if (openUSBDevice() != kSuccess) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> reply;
  // A failed write leaves the reply empty and skips the read, but the close below still runs.
  if (writeOpenedDevice(data, size) == kSuccess) reply = readOpenedDevice();
  closeUSBDevice();
  return reply;
}

}  // namespace QzBidi::usb
