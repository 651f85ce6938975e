// VemraMainte: the maintenance program of the Vemra printer.
#include <QApplication>
#include <cstdio>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/string_table.h"
#include "platform/folders.h"

// Loads the program's texts, starts the maintenance application with them and runs the event loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VemraMainte");
  QApplication::setDesktopFileName("VemraMainte");
  const std::string folder = vemra::platform::resourceFolder() + "vemra/mainte/";
  std::string error;
  const auto strings = vemra::wizard::StringFile::load(folder + "Localizable.strings", &error);
  if (!strings) {
    std::fprintf(stderr, "VemraMainte: the program's texts are missing (%s)\n", error.c_str());
    // Ends before any window is made, as the application needs the texts.
    return 1;
  }
  // Declared after app and strings, so it is destroyed before both.
  vemra::mainte::qt::MainteApplication mainte(
      *strings, {vemra::wizard::realQzBidiFunctions(), {}, folder, nullptr, nullptr});
  mainte.launch();
  return app.exec();
}
