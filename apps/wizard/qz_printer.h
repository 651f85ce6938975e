// This model's printers as the print system lists them, and test patterns
// stored among the application's resources sent to a printer as raw jobs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "apps/wizard/controls.h"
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
// What the name of a queue that writes print files holds.
inline constexpr std::string_view kFileOutputQueue = "FileOutput";
// The one printer of demo mode.
inline constexpr const char* kVirtualPrinter = "Virtual Printer";

class QzPrinter {
 public:
  // Queue name -> printer-type bits of every online queue of this model,
  // but the file-output queues.
  static std::map<std::string, QZX_PRINTER_TYPE> getList(const PrintServices& services = {});
  // Sends the stored print file `resource` to the queue as one raw job: the
  // send's result, with a failure r given as r - 1000.
  static int sendData(const std::string& printer, const std::string& resource, const PrintServices& services = {});
};

// Fills the printer pop-up with a list of printer name -> number, one item
// each; the printer chosen before stays chosen, else the first one is.
template <typename PrinterList>
void refillPrinterPopup(PopupControl& popup, const PrinterList& printers) {
  const int selected = popup.selectedIndex();
  const std::string remembered = selected >= 0 ? popup.itemTitle(selected) : std::string();
  popup.removeAllItems();
  int reselect = -1;
  for (const auto& [name, value] : printers) {
    if (selected >= 0 && name == remembered) reselect = popup.itemCount();
    popup.addItem(name, static_cast<std::int64_t>(value));
  }
  if (reselect < 0 && popup.itemCount() > 0) reselect = 0;
  popup.selectItem(reselect);
}

}  // namespace vemra::wizard
