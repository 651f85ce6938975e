// VemraFirmUp: the firmware update program of the Vemra printer.
#include <QApplication>
#include <cstdio>

#include "apps/firmup/qt/firmup_application.h"
#include "apps/wizard/string_table.h"
#include "platform/folders.h"

// Starts the firmware wizard: loads the text table, builds the application around it, shows the
// window and runs Qt's event loop, whose result becomes the exit code. Without the texts it
// reports on stderr and ends with 1 before any window exists.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VemraFirmUp");
  QApplication::setDesktopFileName("VemraFirmUp");
  const std::string folder = vemra::platform::resourceFolder() + "vemra/firmup/";
  std::string error;
  const auto strings = vemra::wizard::StringFile::load(folder + "Localizable.strings", &error);
  if (!strings) {
    std::fprintf(stderr, "VemraFirmUp: the program's texts are missing (%s)\n", error.c_str());
    return 1;
  }
  vemra::firmup::qt::FirmUpApplication firmup(*strings, {vemra::wizard::realQzBidiFunctions(), {}, folder, nullptr});
  firmup.launch();
  return app.exec();
}
