// CQopFile: the whole-file reader with its decoding, then every layer rendered
// as the viewer and the extraction render them.
#include "fuzz/fuzz_input.h"
#include "printfile/print_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qop");
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t form = choices.byte();
  vemra::printfile::CQopFile reader(file.write(choices.rest()).c_str());
  char message[256] = {};
  unsigned colour = 0;
  const bool headerOnly = form & 1;
  if (reader.LoadData(message, (form >> 1) & 3, &colour, headerOnly, false, form & 8, 0) != 0 || headerOnly) return 0;
  reader.GetPrintTime();
  for (int layer = 0; layer <= reader.GetLayerCount(); ++layer) {
    reader.GetLayerInfo(layer);
    reader.ReShow(layer, form & 16, 0xFFFFFF);
  }
  return 0;
}
