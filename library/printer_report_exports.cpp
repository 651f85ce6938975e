// The C face of the printer reports and their model-level names: each runs
// its report through the print system and the flat printer interface and
// turns anything thrown (memory running out) into the family's general code.
#include "vemra/print_file_tools.h"

#include "library/guarded_call.h"
#include "printfile/printer_reports.h"
#include "printfile/remote_control.h"

namespace {

namespace pf = vemra::printfile;

using vemra::library::guarded;

}  // namespace

extern "C" {

// The code for a thrown failure depends on key: pf::kOperateKey gives -2902, other keys give
// -2403. It is chosen before the guard is entered, while SystemPrinterAccess() is called inside
// the lambda, so a throw while obtaining the access is turned into that code too.
VEMRA_API int QZControlPrinter(const char *queue, int op, int value, int key) {
  return guarded(key == pf::kOperateKey ? -2902 : -2403,
                 [&] { return pf::ControlPrinter(pf::SystemPrinterAccess(), queue, op, value, key); });
}
// -2701 stands for a thrown failure; codes that pf::GetStatus returns itself pass through
// untouched.
VEMRA_API int QZGetStatus(const char *queue, const char *statusCsv, const char *optionCsv,
                          const char *maintenanceCsv) {
  return guarded(-2701, [&] { return pf::GetStatus(pf::SystemPrinterAccess(), queue, statusCsv, optionCsv, maintenanceCsv); });
}
VEMRA_API int QZGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath) {
  return guarded(-3202, [&] { return pf::GetNumber(pf::SystemPrinterAccess(), queue, codePath, serialPath, macPath); });
}
VEMRA_API int QZGetLog(const char *queue, const char *path) {
  return guarded(-2503, [&] { return pf::GetLog(pf::SystemPrinterAccess(), queue, path); });
}
// Takes no printer access, since its input is the named log file. The bounds arrive unsigned and
// are cast to signed 64-bit values, so a bound above 2^63 - 1 turns negative: UINT64_MAX, for
// instance, reaches pf::PickLog as -1.
VEMRA_API int QZPickLog(const char *logFile, const char *printCsv, const char *operationCsv,
                        const char *maintenanceCsv, uint64_t from, uint64_t to) {
  return guarded(-2602, [&] {
    return pf::PickLog(logFile, printCsv, operationCsv, maintenanceCsv, static_cast<std::int64_t>(from),
                       static_cast<std::int64_t>(to));
  });
}

// Calls the QZ export, so the choice between -2902 and -2403 is made there and need not be
// repeated here.
VEMRA_API int VemraControlPrinter(const char *queue, int op, int value, int key) {
  return QZControlPrinter(queue, op, value, key);
}
VEMRA_API int VemraGetStatus(const char *queue, const char *statusCsv, const char *optionCsv,
                             const char *maintenanceCsv) {
  return QZGetStatus(queue, statusCsv, optionCsv, maintenanceCsv);
}
VEMRA_API int VemraGetNumber(const char *queue, const char *codePath, const char *serialPath, const char *macPath) {
  return QZGetNumber(queue, codePath, serialPath, macPath);
}
VEMRA_API int VemraGetLog(const char *queue, const char *path) { return QZGetLog(queue, path); }
VEMRA_API int VemraPickLog(const char *logFile, const char *printCsv, const char *operationCsv,
                           const char *maintenanceCsv, uint64_t from, uint64_t to) {
  return QZPickLog(logFile, printCsv, operationCsv, maintenanceCsv, from, to);
}

}  // extern "C"
