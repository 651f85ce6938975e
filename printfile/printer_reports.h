// The printer reports behind the library's exported report functions: the
// realtime status as three CSV files, the identifiers as three files, the
// raw event log into a file, a stored event log as three CSV reports, and
// remote operation and configuration. Each returns 0 or its own negative
// code. The files of one call are written as report outputs
// (report_outputs.h): judged before the printer is asked or the log read,
// and put in place together, or none of them, once all are whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qzbidi.h"

namespace vemra::printfile {

// How the reports reach a printer. By default through the print system and
// the flat printer interface; tests put printers of their own behind it.
struct PrinterAccess {
  // A flat-interface handle for a print queue, or nullptr with err filled.
  std::function<qzbidi_printer_tag*(const char* queue, qzbidi_error_tag* err)> openQueue;
  // A flat-interface handle for a network address.
  std::function<qzbidi_printer_tag*(const char* address, qzbidi_error_tag* err)> openAddress;
  // The queue's network address into `address` (260 bytes); false for none.
  std::function<bool(const char* queue, char* address)> queueAddress;
  // Whether the text is a network address that answers.
  std::function<bool(const char* address)> isOnline;
};
const PrinterAccess& SystemPrinterAccess();

// Size of the address buffers the print system fills.
inline constexpr std::size_t kAddressSize = 260;

// Each report's codes for output paths that name one file, or the log a
// report is made from (same file), or a folder, a device, a FIFO or a socket
// (not a file): the next codes of its band. The event log's one file can
// only be the latter.
inline constexpr int kStatusSameFile = -2707, kStatusNotAFile = -2708;
inline constexpr int kNumberSameFile = -3206, kNumberNotAFile = -3207;
inline constexpr int kLogNotAFile = -2504;
inline constexpr int kPickSameFile = -2606, kPickNotAFile = -2607;

int GetStatus(const PrinterAccess& access, const char* queue, const char* statusCsv, const char* optionCsv,
              const char* maintCsv);
int GetNumber(const PrinterAccess& access, const char* queue, const char* codePath, const char* serialPath,
              const char* macPath);
int GetLog(const PrinterAccess& access, const char* queue, const char* path);
// `to` = 0 stands for the latest time a log can hold.
int PickLog(const char* logPath, const char* printCsv, const char* operCsv, const char* maintCsv, std::int64_t from,
            std::int64_t to);

// The realtime status block of a queue's printer: over the flat interface
// (0, -1 open failed, -2 fetch failed) or on a network printer's control
// port (0, -1 no connection, -2 send failed, -3 no valid reply).
int GetStatusUsb(const PrinterAccess& access, const char* queue, std::uint8_t* block, std::uint32_t size);
int GetStatusLan(const PrinterAccess& access, const char* address, std::uint8_t* block, std::uint32_t size);


}  // namespace vemra::printfile
