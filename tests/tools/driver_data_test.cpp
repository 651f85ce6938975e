// The generated driver folder: every file that the file-choice tables can ask
// for is there, and each file's content is pinned by its hash, so that a change
// of the driver data is a deliberate one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline/auto_setting.h"
#include "pipeline/white_table_names.h"

namespace {

struct Pin {
  const char* name;
  std::uint64_t hash;  // FNV-1a, 64 bits
};

// To change the data on purpose: regenerate, then update these values.
constexpr Pin kPins[] = {
    {"Vemra.ab", 0xcf99f9f599dbd7baull},
    {"Vemra.plist", 0xc5729f651f4865a3ull},
    {"Vemra.qoa", 0x196eda4c0099335cull},
    {"Vemra.qocp", 0xad901d1bf243568full},
    {"Vemra.qow", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra.qow9", 0x2e59da3e08dc9f46ull},
    {"VemraC_HR06_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_HR09_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_HR_SP.qoc", 0xbff6160c803ada79ull},
    {"VemraC_SP.qoc", 0xd0f827d965c5ef22ull},
    {"VemraN.qoia", 0xdfca54747b9dc554ull},
    {"VemraN_CO.qol", 0x6a6e4ea5f8168701ull},
    {"VemraN_HR06_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR06_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR09_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR09_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_CO.qol", 0xd13749067a1cdf98ull},
    {"VemraN_HR_WCMY.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY.qol", 0x597f91b5b0f6999eull},
    {"VemraN_HR_WCMYK.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMYK.qol", 0x0ad2c33c48843f80ull},
    {"VemraN_HR_WCMYK_DTF.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY_OFF.qoc", 0x01c70d7834411ba1ull},
    {"VemraN_HR_WCMY_OFF.qol", 0x27963d72192425f8ull},
    {"VemraN_WCMY.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMY.qol", 0xa49d464a3e138d09ull},
    {"VemraN_WCMYK.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMYK.qol", 0xe0f4c812b1c5789eull},
    {"VemraN_WCMY_OFF.qoc", 0x254b6aca7e58e746ull},
    {"VemraN_WCMY_OFF.qol", 0x46bb083fd4b61257ull},
    {"Vemra_CO.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_HR.qoa", 0xf805702fd92bb32cull},
    {"Vemra_HR.qow", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR.qow9", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_CO.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_HR_ECO.qow1", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow2", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow3", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow4", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow5", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow6", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow7", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow8", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_ECO.qow9", 0x2e59da3e08dc9f46ull},
    {"Vemra_HR_W.qoa", 0xe33a5c84a3948e64ull},
    {"Vemra_HR_WCMYK.qoa", 0xf805702fd92bb32cull},
    {"Vemra_HR_WCMYK.qobh", 0x004bb8f0e83e803dull},
    {"Vemra_WCMYK.qobh", 0x004bb8f0e83e803dull},
};

std::string driverFolder() {
  const char* dir = std::getenv("VEMRA_DRIVER_DIR");
  return dir ? dir : VEMRA_BINARY_DIR "/driver/";
}

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

bool pinned(const std::string& name) {
  for (const Pin& p : kPins)
    if (name == p.name) return true;
  return false;
}

TEST(DriverData, EveryGeneratedFileMatchesItsPinnedHash) {
  for (const Pin& p : kPins) {
    const auto bytes = readAll(driverFolder() + p.name);
    ASSERT_FALSE(bytes.empty()) << p.name;
    EXPECT_EQ(fnv1a(bytes), p.hash) << p.name;
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(driverFolder()))
    if (entry.path().filename().string()[0] != '.') {
      ++files;
      EXPECT_TRUE(pinned(entry.path().filename().string())) << entry.path() << " is not pinned";
    }
  EXPECT_EQ(files, std::size(kPins));
}

TEST(DriverData, EveryFileThatATableCanChooseIsPinned) {
  using namespace vemra::pipeline;
  for (const LutRow& row : kLutRows) {
    EXPECT_TRUE(pinned(std::string(row.hr))) << row.hr;
    EXPECT_TRUE(pinned(std::string(row.normal))) << row.normal;
  }
  for (const CalibrationRow& row : kCalibrationRows) EXPECT_TRUE(pinned(std::string(row.name))) << row.name;
  for (auto name : {kAutoSettingNormal, kAutoSettingHrNoWhite, kAutoSettingHrWithK, kAutoSettingHrWhite, kImproveFile})
    EXPECT_TRUE(pinned(std::string(name))) << name;
  for (int index = 1; index <= kWhiteTableIndexCount; ++index)
    for (int h : {0, 3})
      for (bool eco : {false, true}) EXPECT_TRUE(pinned(whiteTableFileName(index, h, eco)));
  for (auto name : {"Vemra.qocp", "Vemra.ab", "Vemra.plist", "Vemra_CO.qobh", "Vemra_WCMYK.qobh", "Vemra_HR_CO.qobh",
                    "Vemra_HR_WCMYK.qobh"})
    EXPECT_TRUE(pinned(name)) << name;
}

}  // namespace
