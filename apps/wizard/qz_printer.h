// This model's printers as the print system lists them, and test patterns
// stored among the application's resources sent to a printer as raw jobs.
#pragma once

#include <map>
#include <string>

#include "vemra/delivery.h"
#include "vemra/environment.h"

namespace vemra::wizard {

// The print-system services the printer list and the sends use: the real
// ones by default, fakes in tests.
struct PrintServices {
  decltype(&::QZX_EnumPrinter) enumPrinter = &::QZX_EnumPrinter;
  decltype(&::QZX_SendResource) sendResource = &::QZX_SendResource;
};

// Queue types the wizard programs list: this model, network or USB/local.
inline constexpr QZX_PRINTER_TYPE kListedPrinters = QZX_PRINTER_VEMRA | QZX_PRINTER_NETWORK | QZX_PRINTER_USB;

class QzPrinter {
 public:
  // Queue name -> printer-type bits of every online queue of this model.
  static std::map<std::string, QZX_PRINTER_TYPE> getList(const PrintServices& services = {});
  // Sends the stored print file `resource` to the queue as one raw job: the
  // send's result, with a failure r given as r - 1000.
  static int sendData(const std::string& printer, const std::string& resource, const PrintServices& services = {});
};

}  // namespace vemra::wizard
