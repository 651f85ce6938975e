// Remote operation and configuration of a printer.
#include "printfile/remote_control.h"

#include <array>
#include <cstdio>
#include <vector>

#include "printfile/network_printer.h"

namespace vemra::printfile {

namespace {

// A printer opened through the flat interface for one call.
class CQzbidiPrinter {
 public:
  explicit CQzbidiPrinter(const PrinterAccess& access) : access_(access) {}
  ~CQzbidiPrinter() {
    if (handle != nullptr) qzbidi_close_printer(handle);
  }
  CQzbidiPrinter(const CQzbidiPrinter&) = delete;
  CQzbidiPrinter& operator=(const CQzbidiPrinter&) = delete;

  // The open's error code (0: open). A network address that answers is
  // opened as one, anything else as a queue name.
  int Open(const char* printer) {
    error = {0, nullptr};
    const bool network = printer != nullptr && access_.isOnline(printer);
    handle = network ? access_.openAddress(printer, &error) : access_.openQueue(printer, &error);
    if (error.code == 0 && handle == nullptr) error.code = -1;
    return error.code;
  }

  qzbidi_printer_tag* handle = nullptr;
  qzbidi_error_tag error{0, nullptr};

 private:
  const PrinterAccess& access_;
};

}  // namespace

int OperatePrinter(const PrinterAccess& access, const char* printer, int op, int value) {
  if (op != kStartPrint && op != kPlatenHeight && op != kPlatenUnit && op != kPushButton) return -2900;
  // The printer takes the value of a platen or button operation as one byte:
  // a value beyond it would reach the printer as another value (-1 as 255,
  // 256 as 0), so it is refused before the printer is touched.
  if (op != kStartPrint && (value < 0 || value > 0xFF)) return -2900;
  CQzbidiPrinter opened(access);
  if (opened.Open(printer) != 0) return -2901;
  qzbidi_error_tag& error = opened.error;
  error = {0, nullptr};
  switch (op) {
    case kStartPrint: {
      static constexpr std::uint8_t kPayload[] = {'Q', 'Z', 'X', 'L'};
      const std::uint32_t id = qzbidi_start_print(opened.handle, kPayload, sizeof kPayload, &error);
      if (error.code == 0) {
        std::printf("%08X", id);
        std::fflush(stdout);
      }
      break;
    }
    case kPlatenHeight: qzbidi_adjust_platen_height(opened.handle, value, 1, &error); break;
    case kPlatenUnit: qzbidi_drive_platen_unit(opened.handle, value, &error); break;
    case kPushButton: qzbidi_emulate_pressing_push_button(opened.handle, value, &error); break;
  }
  if (error.code == 1) return -2904;
  return error.code != 0 ? -2902 : 0;
}

int ConfigurePrinter(const PrinterAccess& access, const char* printer, int op) {
  if (static_cast<unsigned>(op) > 7) return -2400;
  std::array<char, kAddressSize> address{};
  if (printer == nullptr || !access.queueAddress(printer, address.data())) return -2401;
  address.back() = '\0';
  CNetworkPrinter network(access.isOnline);
  if (network.Open(address.data(), kControlPort) != 0) return -2401;
  const ControlRow& row = SendCmdTbl[op];
  if (network.Send(ControlRequest(row.request)) != 0) return -2402;
  const auto expected = ControlHeader(row.reply, row.replyPayload);
  std::vector<std::uint8_t> reply(8 + row.replyPayload, 0);
  if (network.ReadVerify(expected.data(), static_cast<std::uint32_t>(expected.size()), reply.data(),
                         static_cast<std::uint32_t>(reply.size())) != 0)
    return -2403;
  return 0;
}

int ControlPrinter(const PrinterAccess& access, const char* printer, int op, int value, int key) {
  return key == kOperateKey ? OperatePrinter(access, printer, op, value) : ConfigurePrinter(access, printer, op);
}

}  // namespace vemra::printfile
