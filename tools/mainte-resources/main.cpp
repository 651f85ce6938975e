// vemra-mainte-resources: draws the maintenance program's resources.
//   vemra-mainte-resources pictures FOLDER          the pages' pictures and the icon
//   vemra-mainte-resources patterns FOLDER [NAME..] the test patterns as print files
//                                                   (driver tables from VEMRA_DRIVER_DIR)
//   vemra-mainte-resources list                     the test patterns' names
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "patterns.h"
#include "pictures.h"

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "list") != 0 && argc < 3)) {
    std::fprintf(stderr, "usage: %s pictures FOLDER | patterns FOLDER [NAME...] | list\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "list") {
    for (const auto& name : vemra::resources::patternNames()) std::printf("%s\n", name.c_str());
    return 0;
  }
  // Text needs fonts, and fonts need an application; no display is used.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const std::string folder = argv[2];
  std::filesystem::create_directories(folder);
  if (command == "pictures") {
    if (vemra::resources::writePictures(folder)) return 0;
    std::fprintf(stderr, "%s: cannot write the pictures into %s\n", argv[0], folder.c_str());
    return 1;
  }
  if (command != "patterns") {
    std::fprintf(stderr, "%s: unknown command %s\n", argv[0], command.c_str());
    return 2;
  }
  std::vector<std::string> names(argv + 3, argv + argc);
  if (names.empty()) names = vemra::resources::patternNames();
  int status = 0;
  for (const auto& name : names) {
    if (const int code = vemra::resources::writePattern(name, folder); code != 0) {
      std::fprintf(stderr, "%s: test pattern %s not written (%d)\n", argv[0], name.c_str(), code);
      status = 1;
    }
  }
  return status;
}
