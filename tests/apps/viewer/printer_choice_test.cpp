// Which printers accept which file, and what each number of printers leads to.
#include "apps/viewer/printer_choice.h"

#include <gtest/gtest.h>

namespace vemra::viewer {
namespace {

TEST(PrinterChoice, MasksByExtensionAndPathsByCount) {
  struct Mask {
    const char* path;
    std::uint32_t mask;
  };
  // The masks nest: .qosv adds bit 0x4 to the 0x60000008 of .qovm, and .qord adds 0x2 to that. A
  // name without an extension gets the .qovm mask, and an upper-case extension is still
  // recognised.
  for (const Mask m : {Mask{"/a/b.qovm", 0x60000008}, Mask{"/a/b.QOSVO", 0x6000000C}, Mask{"b.qosv", 0x6000000C},
                       Mask{"b.qord", 0x6000000E}, Mask{"b", 0x60000008}}) {
    EXPECT_EQ(printerMask(m.path), m.mask) << m.path;
    EXPECT_EQ(printerMask(m.path) & 0x80000000u, 0u) << "file-output queues are never offered";
  }
  struct Count {
    std::size_t printers;
    SendPath path;
  };
  // Both edges of the choosing range are pinned: 2 and 10 printers still give a choice, 11 is one
  // too many.
  for (const Count c : {Count{0, SendPath::Offline}, Count{1, SendPath::AtOnce}, Count{2, SendPath::Choose},
                        Count{10, SendPath::Choose}, Count{11, SendPath::TooMany}}) {
    EXPECT_EQ(sendPath(c.printers), c.path) << c.printers;
  }
}

}  // namespace
}  // namespace vemra::viewer
