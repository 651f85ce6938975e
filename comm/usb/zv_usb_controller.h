// ZVUSBController: finds a USB device through the USB backend, claims one of
// its interfaces, records its bulk and interrupt pipes and moves bytes over
// them. Its own search (a device with a vendor-class interface 2, by vendor or
// location id) serves scanner objects; the printer's controller
// (ZVUSBDeviceController) searches its own way and uses the pipe bookkeeping,
// stall clearing and transfers here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/usb_backend.h"

namespace QzBidi::usb {

using vemra::platform::UsbBackend;
using vemra::platform::UsbClock;
using vemra::platform::UsbDevice;
using vemra::platform::UsbDeviceHandle;
using vemra::platform::UsbInterface;
using vemra::platform::UsbResult;

// The search result when no matching device could be opened (-1).
inline constexpr UsbResult kNoMatchingDevice = 0xFFFFFFFF;
// Vendor whose devices are never taken for a printer.
inline constexpr std::uint16_t kSkippedVendorId = 0x05AC;

class ZVUSBController {
 public:
  explicit ZVUSBController(std::shared_ptr<UsbBackend> backend);
  // Closes the pipes when the device is valid.
  virtual ~ZVUSBController();
  ZVUSBController(const ZVUSBController&) = delete;
  ZVUSBController& operator=(const ZVUSBController&) = delete;

  // A scanner object: the search run at once with the vendor (low 16 bits) or
  // location filter; the device is valid when it found one.
  static std::unique_ptr<ZVUSBController> initScannerWithVendorID(std::shared_ptr<UsbBackend> backend,
                                                                  std::uint32_t vendorId);
  static std::unique_ptr<ZVUSBController> initScannerWithLocationID(std::shared_ptr<UsbBackend> backend,
                                                                    std::uint32_t locationId);

  // The search: 0 when an interface is open, kNoMatchingDevice otherwise.
  virtual UsbResult openUSBDevice();
  // "MFG MDL" of the device's IEEE 1284 device ID; none when it cannot be read.
  virtual std::optional<std::string> requestDeviceName(UsbDeviceHandle& device);
  virtual UsbResult dealWithDevice(UsbDevice& device);
  virtual UsbResult dealWithInterface(UsbDeviceHandle& device, std::uint8_t number);

  // The text split at `separator` into entries and each entry at
  // `keyValueSeparator`; an entry of two or more parts stores its second part
  // under its first (a later key replaces an earlier one). None for no text.
  static std::optional<std::map<std::string, std::string>> dictionaryWithString(
      const std::optional<std::string>& text, std::string_view separator, std::string_view keyValueSeparator);

  // Classifies pipes 1 to m_numPipes of the open interface: the first bulk in,
  // bulk out and interrupt in pipe each. A pipe that cannot be read drops the interface.
  void dealWithPipes();
  // One bulk write on the bulk out pipe (5 s without data, 10 s in all): 0
  // also when no interface is open, which writes nothing.
  UsbResult writePipeWithBuffer(const std::uint8_t* buffer, std::uint32_t size);
  // The same, telling how many bytes went.
  UsbResult writePipe(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t& written,
                      std::uint32_t timeoutMs);
  // One bulk read on the bulk in pipe; `size` becomes the bytes read (0 with
  // no interface open, which returns 0).
  virtual UsbResult readPipeToBuffer(std::uint8_t* buffer, std::uint32_t& size);
  // CLEAR_FEATURE(ENDPOINT_HALT) to the pipe's endpoint, then the host side.
  UsbResult clearEndpointStall(std::uint8_t pipe);
  void clearEndpoints();
  void abortAndResetPipes();
  // clearEndpoints, then the interface released.
  void closePipes();
  std::uint32_t maxPacketSize() const { return m_maxBulkPacketSize; }

  void setVendorName(std::optional<std::string> v) { mVendorName = std::move(v); }
  void setDeviceName(std::optional<std::string> v) { mDeviceName = std::move(v); }
  void setSerialNumber(std::optional<std::string> v) { m_serialNumber = std::move(v); }
  void setVendorID(std::optional<std::uint32_t> v) { m_vendorID = v; }
  void setProductID(std::optional<std::uint32_t> v) { m_productID = v; }
  void setLocationID(std::optional<std::uint32_t> v) { m_locationID = v; }
  const std::optional<std::string>& vendorName() const { return mVendorName; }
  const std::optional<std::string>& deviceName() const { return mDeviceName; }
  const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
  std::optional<std::uint32_t> vendorID() const { return m_vendorID; }
  std::optional<std::uint32_t> productID() const { return m_productID; }
  std::optional<std::uint32_t> locationID() const { return m_locationID; }
  void setDeviceToValid() { mDeviceValid = true; }
  void setDeviceToInvalid() { mDeviceValid = false; }
  bool deviceIsValid() const { return mDeviceValid; }
  bool interfaceIsOpen() const { return m_inf != nullptr; }

 protected:
  UsbBackend& backend() { return *backend_; }
  UsbClock& clock() { return backend_->clock(); }
  // One bulk read on the bulk in pipe with the time-out; bytes that arrived
  // before a time-out are kept and count as success.
  UsbResult readPipe(std::uint8_t* buffer, std::uint32_t& size, std::uint32_t timeoutMs);
  // Drops the open interface (releasing its claim).
  void releaseInterface() { m_inf.reset(); }
  // After a claimed interface is scanned: the device's current setting made
  // the scanned one (a stalled answer clears the stalls instead). False when
  // the device refused, which drops the interface.
  bool keepScannedSetting();
  // Claims interface `number`, counts its endpoints (switching to setting 1
  // when setting 0 has none) and scans its pipes.
  UsbResult claimAndScan(UsbDeviceHandle& device, std::uint8_t number);

  std::uint8_t m_bulkPipeOut = 0;
  std::uint8_t m_bulkPipeIn = 0;
  std::uint8_t m_intPipeIn = 0;
  std::uint8_t m_numPipes = 0;
  std::uint32_t m_maxBulkPacketSize = 0;
  std::uint32_t m_maxIntPacketSize = 0;
  bool mDeviceValid = false;
  std::optional<std::uint32_t> m_locationID;
  std::optional<std::uint32_t> m_vendorID;
  std::optional<std::uint32_t> m_productID;
  std::optional<std::string> mDeviceName;
  std::optional<std::string> m_serialNumber;
  std::optional<std::string> mVendorName;
  std::unique_ptr<UsbInterface> m_inf;  // the claimed interface; holds the device open
  std::uint8_t m_scannedSetting = 0;

 private:
  std::shared_ptr<UsbBackend> backend_;
};

// The IEEE 1284 device ID of a device: the printer-class GET_DEVICE_ID
// request, the text cut at the smallest of its 16-bit big-endian length, the
// bytes received and the buffer, and at its first NUL. None when the request fails.
std::optional<std::string> RequestIeee1284DeviceId(UsbDeviceHandle& device);

}  // namespace QzBidi::usb
