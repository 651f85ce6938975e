// Status, identifiers and event log of a printer into files, and a stored
// event log decoded into its reports.
#include "printfile/printer_reports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "comm/flat_records.h"
#include "printfile/log_data.h"
#include "printfile/network_printer.h"
#include "printfile/report_outputs.h"
#include "printfile/status_csv.h"
#include "vemra/environment.h"

namespace vemra::printfile {

namespace {

bool Given(const char* path) { return path != nullptr && path[0] != '\0'; }

// A flat-interface handle closed on every path.
struct HandleCloser {
  void operator()(qzbidi_printer_tag* printer) const { qzbidi_close_printer(printer); }
};
using Handle = std::unique_ptr<qzbidi_printer_tag, HandleCloser>;

Handle OpenQueue(const PrinterAccess& access, const char* queue) {
  qzbidi_error_tag error{0, nullptr};
  Handle printer(access.openQueue(queue, &error));
  if (error.code != 0) printer.reset();
  return printer;
}

// The control port's request for this model's realtime status and the
// header of its reply.
constexpr std::uint16_t kStatusRequest = 0x000D;
constexpr std::uint32_t kStatusPayload = 720;

}  // namespace

const PrinterAccess& SystemPrinterAccess() {
  static const PrinterAccess access{
      [](const char* queue, qzbidi_error_tag* err) { return qzbidi_open_printer(queue, err); },
      [](const char* address, qzbidi_error_tag* err) { return qzbidi_open_network_printer(address, err); },
      [](const char* queue, char* address) { return QZX_GetPrinterAddress(queue, address); },
      [](const char* address) { return QZX_IsOnlineAddress(address); },
  };
  return access;
}

int GetStatusUsb(const PrinterAccess& access, const char* queue, std::uint8_t* block, std::uint32_t size) {
  Handle printer = OpenQueue(access, queue);
  if (!printer) return -1;
  qzbidi_error_tag error{0, nullptr};
  const qzbidi_bytes_tag reply = qzbidi_fetch_realtime_status_vemra_raw(printer.get(), &error);
  printer.reset();
  const std::unique_ptr<std::uint8_t, void (*)(std::uint8_t*)> owned(reply.data, &qzbidi_free_bytes);
  if (error.code != 0) return -2;
  if (reply.data != nullptr) std::memcpy(block, reply.data, std::min<std::size_t>(reply.size, size));
  return 0;
}

int GetStatusLan(const PrinterAccess& access, const char* address, std::uint8_t* block, std::uint32_t size) {
  CNetworkPrinter printer(access.isOnline);
  if (printer.Open(address, kControlPort) < 0) return -1;
  if (printer.Send(ControlRequest(kStatusRequest)) != 0) return -2;
  const auto expected = ControlHeader(kStatusRequest | 0x100, kStatusPayload);
  std::array<std::uint8_t, 8 + kStatusPayload> reply{};
  if (printer.ReadVerify(expected.data(), static_cast<std::uint32_t>(expected.size()), reply.data(),
                         static_cast<std::uint32_t>(reply.size())) != 0)
    return -3;
  std::memcpy(block, reply.data() + 8, std::min<std::size_t>(size, kStatusPayload));
  return 0;
}

int GetStatus(const PrinterAccess& access, const char* queue, const char* statusCsv, const char* optionCsv,
              const char* maintCsv) {
  const std::array<ReportOutput, 3> outputs = {{{statusCsv, -2704}, {optionCsv, -2705}, {maintCsv, -2706}}};
  // Judged before the printer is asked: paths that cannot take the reports cost no fetch.
  if (const int refused = RefusedOutputs({}, outputs, kStatusSameFile, kStatusNotAFile)) return refused;
  std::array<std::uint8_t, kStatusBlockSize> block{};
  std::array<char, kAddressSize> address{};
  const bool network = queue != nullptr && access.queueAddress(queue, address.data());
  address.back() = '\0';
  const int fetched = network ? GetStatusLan(access, address.data(), block.data(), kStatusBlockSize)
                              : GetStatusUsb(access, queue, block.data(), kStatusBlockSize);
  if (fetched < 0) return fetched - 2700;
  static constexpr const _TITEM_* kTables[] = {itemStatus, itemOption, itemMaint};
  return WriteReportOutputs(outputs, [&](std::size_t i) { return CsvText(block, kTables[i]); });
}

int GetNumber(const PrinterAccess& access, const char* queue, const char* codePath, const char* serialPath,
              const char* macPath) {
  const std::array<ReportOutput, 3> outputs = {{{codePath, -3203}, {serialPath, -3204}, {macPath, -3205}}};
  if (const int refused = RefusedOutputs({}, outputs, kNumberSameFile, kNumberNotAFile)) return refused;
  Handle printer = OpenQueue(access, queue);
  if (!printer) return -3201;
  qzbidi_error_tag error{0, nullptr};
  // The record, not its JSON text: the files hold the printer's own bytes,
  // which the text would carry only as UTF-8.
  const auto identifiers = QzBidi::flat::FetchIdentifierRecord(printer.get(), &error);
  printer.reset();
  if (error.code != 0 || !identifiers) return -3202;
  // Each file holds the value's bytes, without a terminator or a line end.
  return WriteReportOutputs(outputs, [&](std::size_t i) -> std::optional<std::string> {
    switch (i) {
      case 0: return identifiers->digits_18_code;
      case 1: return identifiers->serial_number;
      default: return nlohmann::json(identifiers->mac_address).get<std::string>();
    }
  });
}

namespace {

// Where the event log goes as it arrives; a short write stops the transfer.
struct LogSink {
  platform::StagedFile* file;
  bool failed = false;
  static bool Receive(void* context, const std::uint8_t* data, std::size_t size) {
    auto* sink = static_cast<LogSink*>(context);
    if (!sink->file->Write({reinterpret_cast<const char*>(data), size})) sink->failed = true;
    return !sink->failed;
  }
};

}  // namespace

int GetLog(const PrinterAccess& access, const char* queue, const char* path) {
  // One file and no input: the path can only be refused for what it names.
  const std::array<ReportOutput, 1> outputs = {{{path, -2502}}};
  if (const int refused = RefusedOutputs({}, outputs, kLogNotAFile, kLogNotAFile)) return refused;
  Handle printer = OpenQueue(access, queue);
  if (!printer) return -2501;
  if (!Given(path)) return -2502;
  // The log arrives in a staged file and takes the path only whole: a
  // transfer that breaks off leaves the file that stood there.
  platform::StagedFile file(path);
  if (file.Descriptor() < 0) return -2502;
  LogSink sink{&file};
  qzbidi_error_tag error{0, nullptr};
  qzbidi_fetch_log(printer.get(), &LogSink::Receive, &sink, &error);
  printer.reset();
  if (error.code != 0 || sink.failed || !file.Commit()) return -2503;
  return 0;
}

int PickLog(const char* logPath, const char* printCsv, const char* operCsv, const char* maintCsv, std::int64_t from,
            std::int64_t to) {
  CLogData log;
  if (!log.openFile(logPath)) return -2601;
  // A report over the log it is made from would replace the log.
  const std::array<ReportOutput, 3> outputs = {{{printCsv, -2603}, {operCsv, -2604}, {maintCsv, -2605}}};
  const std::array<FileId, 1> inputs = {log.identity()};
  if (const int refused = RefusedOutputs(inputs, outputs, kPickSameFile, kPickNotAFile)) return refused;
  if (!log.countEdge()) return -2602;
  if (to == 0) to = kLatestLogTime;
  const auto window = [](std::int64_t t) { return static_cast<long>(t); };
  const int written = WriteReportOutputs(outputs, [&](std::size_t i) -> std::optional<std::string> {
    switch (i) {
      case 0: return log.printReport(window(from), window(to));
      case 1: return log.operationReport(window(from), window(to));
      default: return log.maintenanceReport(window(from), window(to));
    }
  });
  log.closeFile();
  return written;
}

}  // namespace vemra::printfile
