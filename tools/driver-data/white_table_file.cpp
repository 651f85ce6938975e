// White tables (.qow*): a header line, then rows of lightness breakpoint, grey
// value and twelve hue-sector values, all in percent. The tables are neutral
// (100 everywhere): the white amount is shaped by calibration and white
// volume, and a table only has to be present for every white-table index.
#include <string>

#include "driver_data.h"
#include "pipeline/colour/white_table_names.h"

namespace vemra::driverdata {
namespace {

std::string neutralTable() {
  std::string text = "L,Grey,H45,H75,H105,H135,H165,H195,H225,H255,H285,H315,H345,H375\n";
  for (int l : {0, 32, 64, 96, 128, 160, 192, 224, 255}) {
    text += std::to_string(l);
    for (int i = 0; i < 13; ++i) text += ",100";
    text += '\n';
  }
  return text;
}

}  // namespace

void writeWhiteTableFiles(Output& out) {
  const std::string table = neutralTable();
  for (int index = 1; index <= pipeline::kWhiteTableIndexCount; ++index)
    for (int horizontal : {0, 3})
      for (bool eco : {false, true}) out.write(pipeline::whiteTableFileName(index, horizontal, eco), table);
  out.write(pipeline::kOlderWhiteTableNormal, table);
  out.write(pipeline::kOlderWhiteTableHr, table);
}

}  // namespace vemra::driverdata
