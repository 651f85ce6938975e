// Auto-setting files (.qoa, 160 bytes): the base ink limit scaled by the job's
// ink volume, the fixed limit and black divisor of print files for the viewer,
// and a black divisor per ink-volume step (more black allowed at low volume).
#include <array>

#include "driver_data.h"
#include "pipeline/colour/auto_setting.h"
#include "platform/bytes.h"

namespace vemra::driverdata {
namespace {

constexpr std::array<float, 10> kBlackDivisor{1.0f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.8f, 2.0f};

std::vector<std::uint8_t> autoSettingFile(std::int32_t inkLimit) {
  std::vector<std::uint8_t> out;
  out.reserve(160);  // also keeps GCC 12 from a false overflow warning
  ByteWriter w(out);
  w.text(pipeline::kAutoSettingMagic, 32);
  w.le32(pipeline::kAutoSettingVersion);
  w.zeros(108 - 36);
  w.le32(static_cast<std::uint32_t>(inkLimit));
  w.le32(static_cast<std::uint32_t>(inkLimit));
  w.write(std::bit_cast<std::uint32_t>(1.0f), Endian::Little);
  for (float d : kBlackDivisor) w.write(std::bit_cast<std::uint32_t>(d), Endian::Little);
  return out;
}

}  // namespace

void writeAutoSettingFiles(Output& out) {
  out.write(std::string(pipeline::kAutoSettingNormal), autoSettingFile(300));
  out.write(std::string(pipeline::kAutoSettingHrNoWhite), autoSettingFile(260));
  out.write(std::string(pipeline::kAutoSettingHrWithK), autoSettingFile(260));
  out.write(std::string(pipeline::kAutoSettingHrWhite), autoSettingFile(240));
}

}  // namespace vemra::driverdata
