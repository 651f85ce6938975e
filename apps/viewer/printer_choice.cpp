// Printer choice and the library's delivery.
#include "apps/viewer/printer_choice.h"

#include "apps/viewer/cache_folder.h"
#include "pipeline/delivery/print_delivery.h"
#include "vemra/delivery.h"
#include "vemra/environment.h"

namespace vemra::viewer {

// Decides which printers a file may go to and supplies the calls that reach them. printerMask
// turns the file's extension into a mask, the printers function hands a mask to QZX_EnumPrinter
// and gathers the queue names, and sendPath turns their number into what sending does.
std::uint32_t printerMask(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == "qosvo" || ext == "qosv") return 0x6000000C;
  if (ext == "qord") return 0x6000000E;
  return 0x60000008;
}

SendPath sendPath(std::size_t printers) {
  if (printers == 0) return SendPath::Offline;
  if (printers == 1) return SendPath::AtOnce;
  if (printers <= 10) return SendPath::Choose;
  return SendPath::TooMany;
}

PrintDelivery libraryDelivery() {
  PrintDelivery d;
  d.printers = [](std::uint32_t mask) {
    std::vector<std::string> names;
    QZX_EnumPrinter(
        mask,
        [](QZX_PRINTER_TYPE, const char* queue, void* user) {
          // The callback captures nothing, as a plain function pointer requires, so the list
          // reaches it through the user pointer.
          static_cast<std::vector<std::string>*>(user)->emplace_back(queue);
          return true;
        },
        &names);
    return names;
  };
  d.send = [](const std::string& queue, const std::string& path, std::FILE* in) {
    return pipeline::sendFileModified(queue.c_str(), path, in, 0, false);
  };
  return d;
}

}  // namespace vemra::viewer
