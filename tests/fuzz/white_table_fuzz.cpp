// White tables: the text parse, and the white stage opened from the file and
// run over a ramp of pixels.
#include <array>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "pipeline/colour/white_table.h"

using namespace vemra::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qow");
  std::vector<WhiteTableRow> rows;
  parseWhiteTable(std::string_view(reinterpret_cast<const char*>(data), size), rows);
  constexpr int kWidth = 256;
  int error = 0;
  W400Handle handle = OpenQOW400ParamAt(file.write({data, size}), kWidth, 0, &error);
  if (!handle) return 0;
  std::array<std::uint8_t, 3 * kWidth> rgb;
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 5);
  std::array<std::uint16_t, kWidth> white;
  white.fill(65280);
  QOW400(handle.get(), rgb.data(), white.data(), kWidth);
  CloseQOW400Param(handle);
  return 0;
}
