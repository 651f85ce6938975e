// The firmware package check: header, components, versions and checksums of
// a package file read from disk.
#include "apps/firmup/firmware_package.h"
#include "fuzz/fuzz_input.h"

using namespace vemra::firmup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qzx");
  const auto [package, verdict] = FirmwarePackage::read(file.write({data, size}));
  // What the program reads of a package that passed, as it reads it.
  if (verdict != PackageCheck::Valid) return 0;
  package.versions();
  for (std::size_t row = 0; row < kComponents.size(); ++row) package.component(row);
  return 0;
}
