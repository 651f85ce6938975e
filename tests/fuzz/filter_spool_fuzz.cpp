// The filter's API spool reader: records of a page drawn by the library,
// checked against the page and handed on in bands. The wait for the writer is
// made a single try without sleeping.
#include <unistd.h>

#include "filter/band_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kPageWidth = 64;
constexpr int kPageHeight = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".spool");
  const vemra::filter::SpoolWait noWait{1, std::chrono::milliseconds(0), [](std::chrono::milliseconds) {}};
  std::string error;
  vemra::filter::readSpoolFile(file.write({data, size}), ::getuid(), kPageWidth, kPageHeight,
                               [](std::uint8_t*, int, int, int) { return 0; }, noWait, error);
  return 0;
}
