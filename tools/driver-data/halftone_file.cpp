// Halftone table files (.qobh): five lines for the planes K, C, M, Y, W of
// eight values each, then the noise line. Colour planes put the large, medium
// and small dot thresholds a third of the level range apart (682, 341, 0) and
// take away the matching error (1023, 682, 341); white is one dot size.
#include <string>

#include "driver_data.h"
#include "pipeline/halftone/halftone_table_file.h"

namespace vemra::driverdata {
namespace {

constexpr const char* kColourLine = "682,341,0,1023,682,341,0,388\n";
constexpr const char* kWhiteLine = "0,0,0,1023,1023,1023,0,388\n";
constexpr const char* kNoiseLine = "128,80,3,5\n";

std::string halftoneTable() {
  std::string text;
  for (int plane = 0; plane < 4; ++plane) text += kColourLine;
  text += kWhiteLine;
  text += kNoiseLine;
  return text;
}

}  // namespace

void writeHalftoneFiles(Output& out) {
  for (const pipeline::TableFileName& file : pipeline::kTableFiles) out.write(file.name, halftoneTable());
}

}  // namespace vemra::driverdata
