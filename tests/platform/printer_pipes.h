// The pipes of the printer configuration that the libusb tests write out by
// hand (setting 1 of interface 0 in the table tests, the one setting of the
// umockdev description), and their check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/usb_backend.h"

namespace vemra::platform {

struct ExpectedPipe {
  bool in;
  std::uint8_t number;
  UsbTransferType type;
  std::uint16_t packet;
  std::uint8_t interval;
};

// Bulk OUT 1 and bulk IN 2 of 512 bytes, interrupt IN 3 of 8 bytes every 10.
inline constexpr ExpectedPipe kPrinterPipes[] = {
    {false, 1, UsbTransferType::Bulk, 512, 0},
    {true, 2, UsbTransferType::Bulk, 512, 0},
    {true, 3, UsbTransferType::Interrupt, 8, 10},
};

inline void ExpectPipe(const UsbPipeProperties& p, int pipe) {
  const ExpectedPipe& e = kPrinterPipes[pipe - 1];
  EXPECT_EQ(p.in, e.in) << "pipe " << pipe;
  EXPECT_EQ(p.number, e.number) << "pipe " << pipe;
  EXPECT_EQ(p.type, e.type) << "pipe " << pipe;
  EXPECT_EQ(p.maxPacketSize, e.packet) << "pipe " << pipe;
  EXPECT_EQ(p.interval, e.interval) << "pipe " << pipe;
}

}  // namespace vemra::platform
