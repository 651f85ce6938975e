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

#include "platform/stdio_file.h"
#include "printfile/log_data.h"
#include "printfile/network_printer.h"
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

using platform::FileCloser;
using File = std::unique_ptr<FILE, FileCloser>;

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
  std::array<std::uint8_t, kStatusBlockSize> block{};
  std::array<char, kAddressSize> address{};
  const bool network = queue != nullptr && access.queueAddress(queue, address.data());
  address.back() = '\0';
  const int fetched = network ? GetStatusLan(access, address.data(), block.data(), kStatusBlockSize)
                              : GetStatusUsb(access, queue, block.data(), kStatusBlockSize);
  if (fetched < 0) return fetched - 2700;
  if (Given(statusCsv) && WriteStatFile(statusCsv, block.data(), kStatusBlockSize) != 0) return -2704;
  if (Given(optionCsv) && WriteOptFile(optionCsv, block.data(), kStatusBlockSize) != 0) return -2705;
  if (Given(maintCsv) && WriteMaintFile(maintCsv, block.data(), kStatusBlockSize) != 0) return -2706;
  return 0;
}

int WriteDataFile(const char* path, const std::uint8_t* data, std::uint32_t length) {
  FILE* out = stdout;
  File file;
  if (Given(path)) {
    file.reset(std::fopen(path, "wb"));
    if (!file) return -1;
    out = file.get();
  }
  if (length != 0 && std::fwrite(data, 1, length, out) != length) return -2;
  if (std::fflush(out) != 0) return -2;
  if (file && std::fclose(file.release()) != 0) return -2;
  return 0;
}

int WriteNumberFile(const char* path, const std::string& text) {
  return WriteDataFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

int GetNumber(const PrinterAccess& access, const char* queue, const char* codePath, const char* serialPath,
              const char* macPath) {
  Handle printer = OpenQueue(access, queue);
  if (!printer) return -3201;
  qzbidi_error_tag error{0, nullptr};
  const std::unique_ptr<char, void (*)(char*)> text(qzbidi_fetch_identifiers(printer.get(), &error),
                                                    &qzbidi_free_string);
  printer.reset();
  if (error.code != 0 || !text) return -3202;
  const auto identifiers = nlohmann::json::parse(text.get(), nullptr, false);
  if (!identifiers.is_object()) return -3202;
  const auto value = [&](const char* key) {
    const auto found = identifiers.find(key);
    return found != identifiers.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  if (Given(codePath) && WriteNumberFile(codePath, value("digits_18_code")) != 0) return -3203;
  if (Given(serialPath) && WriteNumberFile(serialPath, value("serial_number")) != 0) return -3204;
  if (Given(macPath) && WriteNumberFile(macPath, value("mac_address")) != 0) return -3205;
  return 0;
}

namespace {

// Where the event log goes as it arrives; a short write stops the transfer.
struct LogSink {
  FILE* file;
  bool failed = false;
  static bool Receive(void* context, const std::uint8_t* data, std::size_t size) {
    auto* sink = static_cast<LogSink*>(context);
    if (size != 0 && std::fwrite(data, 1, size, sink->file) != size) sink->failed = true;
    return !sink->failed;
  }
};

}  // namespace

int GetLog(const PrinterAccess& access, const char* queue, const char* path) {
  Handle printer = OpenQueue(access, queue);
  if (!printer) return -2501;
  if (!Given(path)) return -2502;
  File file(std::fopen(path, "wb"));
  if (!file) return -2502;
  // Unbuffered: a piece the file does not take shows at once and stops the transfer.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  LogSink sink{file.get()};
  qzbidi_error_tag error{0, nullptr};
  qzbidi_fetch_log(printer.get(), &LogSink::Receive, &sink, &error);
  printer.reset();
  const bool closed = std::fclose(file.release()) == 0;
  if (error.code != 0 || sink.failed || !closed) return -2503;
  return 0;
}

int PickLog(const char* logPath, const char* printCsv, const char* operCsv, const char* maintCsv, std::int64_t from,
            std::int64_t to) {
  CLogData log;
  if (!log.openFile(logPath)) return -2601;
  if (!log.countEdge()) return -2602;
  if (to == 0) to = kLatestLogTime;
  const auto window = [](std::int64_t t) { return static_cast<long>(t); };
  if (Given(printCsv) && !log.writePrint(printCsv, window(from), window(to))) return -2603;
  if (Given(operCsv) && !log.writeOper(operCsv, window(from), window(to))) return -2604;
  if (Given(maintCsv) && !log.writeMaint(maintCsv, window(from), window(to))) return -2605;
  log.closeFile();
  return 0;
}

}  // namespace vemra::printfile
