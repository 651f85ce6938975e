// The transparency side file as a later job reads it: the header, then bands
// of lines decoded from line and data records, applied to ink planes.
#include <array>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pipeline/colour/side_file.h"

using namespace vemra::pipeline;

namespace {

// The width of the job that reads the file (the seeds are made this wide).
constexpr std::int32_t kJobWidth = 128;
constexpr std::int32_t kBandLines = 16;
constexpr std::int32_t kPageLines = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".trans");
  vemra::fuzz::Choices choices({data, size});
  const bool white = choices.byte() & 1;
  int error = 0;
  ApplyTransFileHandle reader = OpenQOApplyTransFileParam(file.write(choices.rest()), white, &error);
  if (!reader) return 0;
  std::vector<std::uint8_t> band(std::size_t(kJobWidth) * kBandLines);
  std::array<std::array<std::uint16_t, kJobWidth>, 5> planes{};
  std::array<std::uint16_t*, 5> pointers;
  for (std::size_t p = 0; p < 5; ++p) pointers[p] = planes[p].data();
  for (std::int32_t first = 0; first < kPageLines; first += kBandLines) {
    if (QOGetTransFile(reader.get(), kJobWidth, first, kBandLines, band.data()) != 0) break;
    QOApplyTransFileCMYKW(pointers.data(), band.data(), kJobWidth, 0);
  }
  CloseQOApplyTransFileParam(reader);
  return 0;
}
