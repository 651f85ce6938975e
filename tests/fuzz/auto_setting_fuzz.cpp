// Auto-setting files: magic, version and the values a job's settings take.
#include "fuzz/fuzz_input.h"
#include "pipeline/colour/auto_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::pipeline::AutoSettingValues values{};
  vemra::pipeline::parseAutoSetting({data, size}, values);
  return 0;
}
