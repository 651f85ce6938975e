// Printer list and test-pattern sends over the print system.
#include "apps/wizard/qz_printer.h"

namespace vemra::wizard {

std::map<std::string, QZX_PRINTER_TYPE> QzPrinter::getList(const PrintServices& services) {
  std::map<std::string, QZX_PRINTER_TYPE> list;
  services.enumPrinter(
      kListedPrinters,
      [](QZX_PRINTER_TYPE type, const char* queue, void* user) {
        // A queue that writes print files for the viewer is no printer to
        // maintain or update: every operation on it would fail.
        if (queue && std::string_view(queue).find(kFileOutputQueue) == std::string_view::npos) {
          (*static_cast<std::map<std::string, QZX_PRINTER_TYPE>*>(user))[queue] = type;
        }
        return true;
      },
      &list);
  return list;
}

int QzPrinter::sendData(const std::string& printer, const std::string& resource, const PrintServices& services) {
  const int result = services.sendResource(printer.c_str(), resource.c_str());
  return result < 0 ? result - 1000 : result;
}

}  // namespace vemra::wizard
