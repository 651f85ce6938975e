// The filter's raster input: the first page header through libcups, the
// filter's header check, the page read in bands onto a small platen, then the
// pages after it counted (within a small bound on what compressed lines may
// outgrow their input by, to keep each run short).
#include <fcntl.h>
#include <unistd.h>

#include "filter/band_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kPlatenWidth = 256;
constexpr int kPlatenHeight = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".ras");
  const int fd = ::open(file.write({data, size}).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  {
    vemra::filter::RasterPage page(fd);
    std::string error;
    if (page.readHeader(error) && page.checkHeader(kPlatenWidth, kPlatenHeight, error) &&
        page.readBands([](std::uint8_t*, int, int, int) { return 0; }, error) == 0) {
      page.countPages(std::uint64_t(16) << 20);
    }
  }
  ::close(fd);
  return 0;
}
