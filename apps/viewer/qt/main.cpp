// VemraFileViewer: the print-file viewer of the Vemra printer. It stays open
// without a document, watching the cache folder for finished print files.
#include <QApplication>
#include <QIcon>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "apps/viewer/qt/viewer_application.h"
#include "apps/wizard/string_table.h"
#include "platform/folders.h"

// Starts the viewer: loads the program's texts, fills a setup with the cache folder, the delivery
// and two callbacks that log to stderr, and hands both to the application object. Without the
// texts it prints the reason and returns 1 before any window exists.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VemraFileViewer");
  QApplication::setDesktopFileName("VemraFileViewer");
  // Closing the last window would otherwise end app.exec().
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string folder = vemra::platform::resourceFolder() + "vemra/viewer/";
  std::string error;
  const auto strings = vemra::wizard::StringFile::load(folder + "Localizable.strings", &error);
  if (!strings) {
    std::fprintf(stderr, "VemraFileViewer: the program's texts are missing (%s)\n", error.c_str());
    return 1;
  }
  QApplication::setWindowIcon(QIcon(QString::fromStdString(folder + "VemraFileViewer.svg")));
  const auto log = [](const QString& path, bool titled) {
    std::fprintf(stderr, "VemraFileViewer: opened %s (%s)\n", path.toLocal8Bit().constData(),
                 titled ? "titled" : "untitled");
  };
  // Handed to loads that run on pool threads, so it may be called off the window's thread.
  const auto reading = [](const std::string& path, std::uint64_t bytes) {
    std::fprintf(stderr, "VemraFileViewer: reading %s (%llu bytes)\n", path.c_str(),
                 static_cast<unsigned long long>(bytes));
  };
  vemra::viewer::qt::ViewerSetup setup;
  setup.cacheFolder = vemra::platform::cacheFolder();
  setup.delivery = vemra::viewer::libraryDelivery();
  setup.opened = log;
  setup.reading = reading;
  vemra::viewer::qt::ViewerApplication viewer(*strings, std::move(setup));
  viewer.launch();
  // This only starts the loads; their results come back as queued calls, which are handled once
  // app.exec() runs.
  for (int i = 1; i < argc; ++i) viewer.openDocument(QString::fromLocal8Bit(argv[i]));
  const int result = app.exec();
  viewer.stopObserving();
  return result;
}
