// Halftone table files: plane lines of eight integers, comments and the noise
// line.
#include <string_view>

#include "pipeline/halftone/halftone_table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::pipeline::parseHalftoneTable(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
