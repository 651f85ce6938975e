// The printer list and test-pattern sends over stand-ins of the print-system
// services.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/wizard/qz_printer.h"

namespace vemra::wizard {
namespace {

struct Recorded {
  QZX_PRINTER_TYPE mask = 0;
  std::vector<std::pair<std::string, std::string>> sends;
  int sendResult = 0;
};
Recorded recorded;

// A false from the callback ends the enumeration with -4, so the list is complete only if the
// callback also returns true for queues it skips: VemraUsb comes last.
int enumTwo(QZX_PRINTER_TYPE mask, QZX_EnumPrinterCallback callback, void* user) {
  recorded.mask = mask;
  if (!callback(QZX_PRINTER_NETWORK | QZX_PRINTER_VEMRA, "VemraNet", user)) return -4;
  // File-output queues come with a connection bit of their device address.
  if (!callback(QZX_PRINTER_FILE_OUTPUT | QZX_PRINTER_USB | QZX_PRINTER_VEMRA, "Vemra_FileOutput", user)) return -4;
  // Carries the same type bits as VemraNet, so only its name can keep it off the list.
  if (!callback(QZX_PRINTER_NETWORK | QZX_PRINTER_VEMRA, "FileOutputVemra", user)) return -4;
  if (!callback(QZX_PRINTER_USB | QZX_PRINTER_VEMRA, "VemraUsb", user)) return -4;
  return 0;
}

int sendRecorded(const char* queue, const char* resource) {
  recorded.sends.emplace_back(queue, resource);
  return recorded.sendResult;
}

TEST(QzPrinter, ListsThisModelsNetworkAndUsbQueuesWithTheirTypesButNotTheFileOutputOnes) {
  recorded = {};
  const PrintServices services{&enumTwo, &sendRecorded};
  const auto list = QzPrinter::getList(services);
  // The mask is the union of both listed types: 0x20000008 | 0x40000008.
  EXPECT_EQ(recorded.mask, 0x60000008u);
  EXPECT_EQ(list, (std::map<std::string, QZX_PRINTER_TYPE>{{"VemraNet", 0x20000008}, {"VemraUsb", 0x40000008}}));
}

TEST(QzPrinter, AFailedSendIsMovedBelowTheApplicationCodes) {
  recorded = {};
  const PrintServices services{&enumTwo, &sendRecorded};
  // Negative results drop by 1000, while zero and positive ones pass unchanged.
  for (const auto& [result, code] : std::vector<std::pair<int, int>>{{-1, -1001}, {-99, -1099}, {0, 0}, {3, 3}}) {
    recorded.sendResult = result;
    EXPECT_EQ(QzPrinter::sendData("VemraUsb", "SetPos1", services), code) << result;
  }
  EXPECT_EQ(recorded.sends.front(), (std::pair<std::string, std::string>{"VemraUsb", "SetPos1"}));
}

}  // namespace
}  // namespace vemra::wizard
