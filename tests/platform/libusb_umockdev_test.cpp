// The system's USB backend, libusb and all, on a printer that umockdev
// emulates from a description written out by hand (fixtures/usb-printer
// .umockdev): a root hub and, on its port 2, a printer-class device whose
// descriptors are
//   device    12 01 0200 00 00 00 40 1209 0001 0100 01 02 03 01
//   config    09 02 0027 01 01 00 C0 32
//   interface 09 04 00 00 03 07 01 02 00           (interface 0, printer class)
//   endpoint  07 05 01 02 0200 00                  (bulk OUT 1, 512 bytes)
//   endpoint  07 05 82 02 0200 00                  (bulk IN 2, 512 bytes)
//   endpoint  07 05 83 03 0008 0A                  (interrupt IN 3, 8 bytes, every 10)
// The device is listed, read, opened and claimed, and its pipes classified,
// as on a real bus. umockdev answers no transfer on it, which libusb reports
// as an I/O error. Runs under umockdev-run (the ctest entry
// platform.libusb-umockdev); skipped anywhere else.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/usb_backend.h"
#include "printer_pipes.h"

namespace vemra::platform {
namespace {

using namespace usb_result;

TEST(LibusbUnderUmockdev, DescribedPrinterIsListedOpenedAndClaimed) {
  if (std::getenv("UMOCKDEV_DIR") == nullptr) GTEST_SKIP() << "needs umockdev-run and the printer's description";
  auto devices = systemUsbBackend()->devices();
  ASSERT_EQ(devices.size(), 2u) << "the root hub and the printer";
  UsbDevice* printer = nullptr;
  for (auto& d : devices) {
    if (d->vendorId() == 0x1209) printer = d.get();
    if (d->vendorId() == 0x1D6B) {
      EXPECT_EQ(d->locationId(), 0x01000000u) << "the root hub: bus 1, no port";
    }
  }
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->productId(), 0x0001);
  EXPECT_EQ(printer->locationId(), 0x01200000u) << "bus 1, port 2";
  EXPECT_EQ(printer->serialNumberIndex(), 3);

  const auto interfaces = printer->interfaces();
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_EQ(interfaces[0].number, 0);
  ASSERT_EQ(interfaces[0].settings.size(), 1u);
  EXPECT_EQ(interfaces[0].settings[0].interfaceClass, 7);
  EXPECT_EQ(interfaces[0].settings[0].subclass, 1);
  EXPECT_EQ(interfaces[0].settings[0].protocol, 2);
  EXPECT_EQ(interfaces[0].settings[0].endpoints, 3);

  std::unique_ptr<UsbDeviceHandle> handle;
  ASSERT_EQ(printer->open(handle), kSuccess);
  std::unique_ptr<UsbInterface> claimed;
  ASSERT_EQ(handle->openInterface(0, claimed), kSuccess);
  std::uint8_t count = 0;
  EXPECT_EQ(claimed->endpointCount(count), kSuccess);
  EXPECT_EQ(count, 3);

  for (std::uint8_t pipe = 1; pipe <= 3; ++pipe) {
    UsbPipeProperties p;
    ASSERT_EQ(claimed->pipeProperties(pipe, p), kSuccess) << int(pipe);
    ExpectPipe(p, pipe);
  }
  UsbPipeProperties none;
  EXPECT_EQ(claimed->pipeProperties(4, none), kBadArgument);
  EXPECT_EQ(claimed->setAlternateSetting(1), kBadArgument) << "the description has no setting 1";

  std::array<std::uint8_t, 64> buffer{};
  std::uint32_t got = 99;
  EXPECT_EQ(claimed->transfer(2, buffer.data(), buffer.size(), got, 100), kError) << "libusb's I/O error";
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(claimed->transfer(9, buffer.data(), buffer.size(), got, 100), kBadArgument) << "no such pipe";
}

}  // namespace
}  // namespace vemra::platform
