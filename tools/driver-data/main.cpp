// Writes the complete set of driver table files for the Vemra into the folder
// named on the command line.
#include <exception>
#include <iostream>

#include "driver_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vemra-driver-data <folder>\n";
    return 2;
  }
  try {
    vemra::driverdata::Output out(argv[1]);
    vemra::driverdata::writeLutFiles(out);
    vemra::driverdata::writeImproveFile(out);
    vemra::driverdata::writeChromaFile(out);
    vemra::driverdata::writeCalibrationFiles(out);
    vemra::driverdata::writeBalanceFile(out);
    vemra::driverdata::writeWhiteTableFiles(out);
    vemra::driverdata::writeAutoSettingFiles(out);
    vemra::driverdata::writeHalftoneFiles(out);
    vemra::driverdata::writeSettingsFile(out);
  } catch (const std::exception& e) {
    std::cerr << "vemra-driver-data: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
