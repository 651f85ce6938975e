// The USB backend over libusb-1.0: one library context for the process, made
// on first use and ended at exit; devices listed with their descriptors,
// opened, and their interfaces claimed with the kernel's printer driver
// detached for as long as the claim lasts. libusb's errors become the device
// layer's codes here and nowhere else.
#include <libusb-1.0/libusb.h>

#include <thread>

#include "platform/libusb_descriptors.h"
#include "platform/usb_backend.h"

namespace vemra::platform {
namespace {

using namespace usb_result;
using libusb::Endpoint;
using libusb::resultOf;

class SteadyClock final : public UsbClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleepFor(Duration span) override { std::this_thread::sleep_for(span); }
};

// The process's libusb context. A machine without USB (or where libusb cannot
// start) simply has no devices.
class Context {
 public:
  Context() {
    if (libusb_init(&context_) != LIBUSB_SUCCESS) context_ = nullptr;
  }
  ~Context() {
    if (context_) libusb_exit(context_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  libusb_context* get() const { return context_; }

 private:
  libusb_context* context_ = nullptr;
};

Context& processContext() {
  static Context context;
  return context;
}

// An open device handle, shared by the device and the interfaces claimed on it.
struct OpenDevice {
  explicit OpenDevice(libusb_device_handle* h) : handle(h) {}
  ~OpenDevice() { libusb_close(handle); }
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;
  libusb_device_handle* handle;
};

struct ConfigDescriptor {
  explicit ConfigDescriptor(libusb_device* device) {
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS) config = nullptr;
  }
  ~ConfigDescriptor() {
    if (config) libusb_free_config_descriptor(config);
  }
  ConfigDescriptor(const ConfigDescriptor&) = delete;
  ConfigDescriptor& operator=(const ConfigDescriptor&) = delete;
  libusb_config_descriptor* config = nullptr;
};

// The endpoints of one setting of one interface, from the active configuration.
bool endpointsOf(libusb_device* device, std::uint8_t number, std::uint8_t setting, std::vector<Endpoint>& out) {
  const ConfigDescriptor d(device);
  return d.config && libusb::endpointsOf(*d.config, number, setting, out);
}

// Every interface of the active configuration with its settings.
std::vector<UsbInterfaceInfo> interfacesOf(libusb_device* device) {
  const ConfigDescriptor d(device);
  return d.config ? libusb::interfacesOf(*d.config) : std::vector<UsbInterfaceInfo>{};
}

UsbResult control(libusb_device_handle* handle, UsbControlRequest& r, std::uint32_t& transferred) {
  transferred = 0;
  const int n = libusb_control_transfer(handle, r.requestType, r.request, r.value, r.index, r.data.data(),
                                        static_cast<std::uint16_t>(r.data.size()), r.timeoutMs);
  if (n < 0) return resultOf(n);
  transferred = static_cast<std::uint32_t>(n);
  return kSuccess;
}

class LibusbInterface final : public UsbInterface {
 public:
  LibusbInterface(std::shared_ptr<OpenDevice> device, std::uint8_t number) : device_(std::move(device)), number_(number) {
    endpointsOf(libusb_get_device(device_->handle), number_, 0, endpoints_);
  }
  ~LibusbInterface() override { libusb_release_interface(device_->handle, number_); }

  std::uint8_t number() const override { return number_; }

  UsbResult endpointCount(std::uint8_t& count) override {
    count = static_cast<std::uint8_t>(endpoints_.size());
    return kSuccess;
  }

  UsbResult setAlternateSetting(std::uint8_t setting) override {
    std::vector<Endpoint> endpoints;
    if (!endpointsOf(libusb_get_device(device_->handle), number_, setting, endpoints)) return kBadArgument;
    const int r = libusb_set_interface_alt_setting(device_->handle, number_, setting);
    if (r != LIBUSB_SUCCESS) return resultOf(r);
    endpoints_ = std::move(endpoints);
    return kSuccess;
  }

  UsbResult pipeProperties(std::uint8_t pipe, UsbPipeProperties& out) override {
    const Endpoint* ep = endpoint(pipe);
    if (!ep) return kBadArgument;
    out = libusb::pipePropertiesOf(*ep);
    return kSuccess;
  }

  UsbResult transfer(std::uint8_t pipe, std::uint8_t* data, std::uint32_t length, std::uint32_t& transferred,
                     std::uint32_t timeoutMs) override {
    transferred = 0;
    const Endpoint* ep = endpoint(pipe);
    if (!ep) return kBadArgument;
    int actual = 0;
    const UsbTransferType type = libusb::pipePropertiesOf(*ep).type;
    int r = LIBUSB_ERROR_NOT_SUPPORTED;
    if (type == UsbTransferType::Bulk)
      r = libusb_bulk_transfer(device_->handle, ep->address, data, static_cast<int>(length), &actual, timeoutMs);
    else if (type == UsbTransferType::Interrupt)
      r = libusb_interrupt_transfer(device_->handle, ep->address, data, static_cast<int>(length), &actual, timeoutMs);
    transferred = static_cast<std::uint32_t>(actual);
    return resultOf(r);
  }

  UsbResult controlRequest(UsbControlRequest& request, std::uint32_t& transferred) override {
    return control(device_->handle, request, transferred);
  }

  UsbResult clearPipeStall(std::uint8_t pipe) override {
    const Endpoint* ep = endpoint(pipe);
    return ep ? resultOf(libusb_clear_halt(device_->handle, ep->address)) : kBadArgument;
  }
  // Transfers here are synchronous: none is in flight to abort.
  UsbResult abortPipe(std::uint8_t pipe) override { return endpoint(pipe) ? kSuccess : kBadArgument; }
  UsbResult resetPipe(std::uint8_t pipe) override { return clearPipeStall(pipe); }

 private:
  const Endpoint* endpoint(std::uint8_t pipe) const {
    return pipe >= 1 && pipe <= endpoints_.size() ? &endpoints_[pipe - 1] : nullptr;
  }

  std::shared_ptr<OpenDevice> device_;
  std::uint8_t number_;
  std::vector<Endpoint> endpoints_;  // of the current setting
};

class LibusbDeviceHandle final : public UsbDeviceHandle {
 public:
  explicit LibusbDeviceHandle(std::shared_ptr<OpenDevice> device) : device_(std::move(device)) {}

  UsbResult deviceRequest(UsbControlRequest& request, std::uint32_t& transferred) override {
    return control(device_->handle, request, transferred);
  }

  UsbResult openInterface(std::uint8_t number, std::unique_ptr<UsbInterface>& out) override {
    // The kernel's printer driver holds the interface of a printer: it is
    // detached for the claim and attached again when the claim is released.
    libusb_set_auto_detach_kernel_driver(device_->handle, 1);
    int r = libusb_claim_interface(device_->handle, number);
    if (r == LIBUSB_ERROR_OTHER) {
      // The device node would not detach a driver (it cannot say whether one
      // is bound): a plain claim, which a bound driver refuses as busy.
      libusb_set_auto_detach_kernel_driver(device_->handle, 0);
      r = libusb_claim_interface(device_->handle, number);
    }
    if (r != LIBUSB_SUCCESS) return resultOf(r);
    out = std::make_unique<LibusbInterface>(device_, number);
    return kSuccess;
  }

 private:
  std::shared_ptr<OpenDevice> device_;
};

class LibusbDevice final : public UsbDevice {
 public:
  explicit LibusbDevice(libusb_device* device) : device_(libusb_ref_device(device)) {
    if (libusb_get_device_descriptor(device_, &descriptor_) != LIBUSB_SUCCESS) descriptor_ = {};
    std::uint8_t ports[7] = {};
    const int depth = libusb_get_port_numbers(device_, ports, sizeof ports);
    location_ = libusb::locationIdOf(libusb_get_bus_number(device_),
                                     std::span(ports, depth > 0 ? static_cast<std::size_t>(depth) : 0));
  }
  ~LibusbDevice() override { libusb_unref_device(device_); }
  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  std::uint16_t vendorId() const override { return descriptor_.idVendor; }
  std::uint16_t productId() const override { return descriptor_.idProduct; }
  std::uint32_t locationId() const override { return location_; }
  std::uint8_t serialNumberIndex() const override { return descriptor_.iSerialNumber; }
  std::vector<UsbInterfaceInfo> interfaces() const override { return interfacesOf(device_); }

  UsbResult open(std::unique_ptr<UsbDeviceHandle>& out) override {
    libusb_device_handle* handle = nullptr;
    const int r = libusb_open(device_, &handle);
    if (r != LIBUSB_SUCCESS) return resultOf(r);
    out = std::make_unique<LibusbDeviceHandle>(std::make_shared<OpenDevice>(handle));
    return kSuccess;
  }

 private:
  libusb_device* device_;
  libusb_device_descriptor descriptor_{};
  std::uint32_t location_ = 0;
};

class LibusbBackend final : public UsbBackend {
 public:
  std::vector<std::unique_ptr<UsbDevice>> devices() override {
    std::vector<std::unique_ptr<UsbDevice>> out;
    libusb_context* context = processContext().get();
    if (!context) return out;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < n; ++i) out.push_back(std::make_unique<LibusbDevice>(list[i]));
    if (list) libusb_free_device_list(list, 1);
    return out;
  }
  UsbClock& clock() override { return clock_; }

 private:
  SteadyClock clock_;
};

}  // namespace

std::shared_ptr<UsbBackend> systemUsbBackend() {
  static const std::shared_ptr<UsbBackend> backend = std::make_shared<LibusbBackend>();
  return backend;
}

}  // namespace vemra::platform
