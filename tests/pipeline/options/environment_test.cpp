// Environment data with the host facts fixed: the 76-byte block and the 64-byte
// detail byte by byte, the version values by environment kind, OUTPUT_INFO as
// made from a record, and the setup mode read from the driver folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <plist/plist.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "pipeline/options/environment.h"
#include "pipeline/options/job_options.h"
#include "pipeline/options/print_info.h"
#include "pipeline/scoped_variable.h"

namespace vemra::pipeline {
namespace {

// Pins what the environment code builds from an option record, with the host's answers replaced by
// constants so that results do not depend on the machine. The block tests fill a structure through
// this source and compare its raw bytes or version values, and the OUTPUT_INFO tests hand the same
// source to toOutputInfo. The setup-mode tests need no source: a fixture points VEMRA_DRIVER_DIR
// at a temporary folder, writes Vemra.plist there and reads it back through customMode. That
// folder and variable must be in place before customMode or QZX_GetDriverPath is called.
class FixedEnvironment final : public EnvironmentSource {
 public:
  std::int32_t GetBundleVersion() override { return 0x02030400; }
  // Another model gets 0x7F, so code that asks for the wrong one fails the version checks, which
  // expect 0x01000000.
  std::int32_t GetDylibVersion(long model) override { return model == kModelVemra ? 0x01000000 : 0x7F; }
  // These three numbers fill the second to fourth OS bytes. The 1 in front of them in the expected
  // bytes is added by the filling code.
  platform::OsVersion GetOSVersion() override { return {6, 1, 5}; }
  std::string GetCpuID() override { return processor; }
  // Three different values, each within 16 bits, so that two swapped memory fields would show in
  // the byte comparison.
  platform::HostMemory GetMemory() override { return {16000, 8000, 15000}; }
  std::string processor = "Test CPU @ 3.00GHz";
};

// Copies the whole object as it lies in memory, so a comparison also covers bytes that belong to
// no named field. T has to be trivially copyable for this to be valid.
template <typename T>
std::vector<std::uint8_t> bytesOf(const T& value) {
  // Parentheses give sizeof value zero bytes; braces would make a vector holding that number as
  // its single element.
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The host-facts tail shared by both blocks: OS 1.6.1.5, the processor text
// zero-filled to 48 bytes, then 16000, 8000 and 15000 MiB little-endian.
std::vector<std::uint8_t> hostFactBytes() {
  // 58 bytes are 4 for the OS, 48 for the processor text and 6 for three 16-bit memory sizes,
  // which therefore start at 4 + 48 = 52.
  std::vector<std::uint8_t> bytes(58, 0x00);
  const std::uint8_t os[] = {0x01, 0x06, 0x01, 0x05};
  std::memcpy(bytes.data(), os, 4);
  std::memcpy(bytes.data() + 4, "Test CPU @ 3.00GHz", 18);
  // Low byte first: 16000 is 0x3E80, 8000 is 0x1F40 and 15000 is 0x3A98.
  const std::uint8_t memory[] = {0x80, 0x3E, 0x40, 0x1F, 0x98, 0x3A};
  std::memcpy(bytes.data() + 52, memory, 6);
  return bytes;
}

TEST(EnvironmentBlock, LibraryJobBlockByteByByte) {
  // The expected bytes are written out by hand, low byte first, so on a big-endian host the
  // comparison would fail for reasons unrelated to the code under test.
  static_assert(std::endian::native == std::endian::little, "golden bytes are little-endian");
  _VEMRA_OPTION option{};
  option.reserved2 = 0x11223344;  // kind 0 means 4: first value from the record
  environment block = environmentSkeleton(option);
  FixedEnvironment host;
  fillEnvironment(block, kModelVemra, host);

  std::vector<std::uint8_t> expected{
      0x04, 0x00, 0x00, 0x00,  // kind 4, three zero bytes
      0x44, 0x33, 0x22, 0x11,  // first version: reserved2
      0x00, 0x00, 0x00, 0x01,  // second: the installed library 1.0.0
      0x00, 0x00, 0x00, 0x00,  // third: not asked for
  };
  const auto facts = hostFactBytes();
  expected.insert(expected.end(), facts.begin(), facts.end());
  // 16 bytes of kind and versions plus 58 of host facts make 74; these two zero bytes complete the
  // 76.
  expected.insert(expected.end(), {0x00, 0x00});
  ASSERT_EQ(76u, expected.size());
  EXPECT_EQ(expected, bytesOf(block));
}

// The detail has no kind or versions in front, so it opens with the host facts: 58 bytes plus 6
// zeros from the value-initialised block make 64.
TEST(EnvironmentBlock, DetailByteByByte) {
  detail block{};
  FixedEnvironment host;
  fillDetail(block, host);
  auto expected = hostFactBytes();
  expected.insert(expected.end(), 6, 0x00);  // marker and tail left as the caller set them
  ASSERT_EQ(64u, expected.size());
  EXPECT_EQ(expected, bytesOf(block));
}

TEST(EnvironmentBlock, VersionValuesByKind) {
  struct Case {
    const char* name;
    std::int32_t reserved1;
    std::int32_t reserved2;
    std::uint8_t kind;
    std::int32_t versions[3];
  };
  // The columns are reserved1, reserved2, the resulting kind and the three versions. A reserved2
  // of -1 asks for the bundle version, 0x02030400; another value is passed through. Kind 4 puts
  // that value first and the library version second. Kind 3 puts the bundle version first and
  // reserved2's value third. For 0x30005 the low byte gives kind 5, which is filled like kind 4.
  const Case cases[] = {
      {"kind 0 means 4", 0, 7, 4, {7, 0x01000000, 0}},
      {"kind 4, application version asked", 4, -1, 4, {0x02030400, 0x01000000, 0}},
      {"kind 3", 3, 9, 3, {0x02030400, 0, 9}},
      {"kind 3, application version asked twice", 3, -1, 3, {0x02030400, 0, 0x02030400}},
      {"kind from the low byte only", 0x30005, 1, 5, {1, 0x01000000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _VEMRA_OPTION option{};
    option.reserved1 = c.reserved1;
    option.reserved2 = c.reserved2;
    environment block = environmentSkeleton(option);
    FixedEnvironment host;
    fillEnvironment(block, kModelVemra, host);
    EXPECT_EQ(c.kind, block.kind);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.versions[i], block.versions[i]) << "version " << i;
  }
}

TEST(EnvironmentBlock, LongProcessorNameIsCutAt48Bytes) {
  FixedEnvironment host;
  host.processor = std::string(60, 'p');
  detail block{};
  fillDetail(block, host);
  // The full field has no terminator, so it is compared over exactly 48 bytes and not as a C
  // string.
  EXPECT_EQ(0, std::memcmp(block.processorName, std::string(48, 'p').data(), 48));
  // The memory size that follows must still be right, which shows that the 12 surplus characters
  // were not written over it.
  EXPECT_EQ(16000, block.physicalMemory);
}

TEST(OutputInfo, MadeFieldByField) {
  _VEMRA_OPTION o{};
  o.copies = 1;
  o.pageSize = 1;
  o.ink = VEMRA_INK_WHITE_COLOR;
  o.resolution = VEMRA_RESOLUTION_1209;
  o.ecoMode = 1;
  o.highlight = 3;
  o.mask = 4;
  o.inkVolume = 7;
  o.divide = 1;
  o.divideSpan = 20;
  o.pause = 1;
  o.pauseSpan = 30;
  o.multiplePass = 1;
  o.transparentColorOn = 1;
  o.transparentColor = 0x102030;
  o.tolerance = 12;
  o.minimumWhite = 2;
  o.choke = 6;
  o.saturation = 1;
  o.brightness = 2;
  o.contrast = 3;
  o.cyanBalance = -1;
  o.magentaBalance = 2;
  o.yellowBalance = -3;
  o.blackBalance = 4;
  o.sideFileMode = 2;
  std::strcpy(o.sideFilePath, "/tmp/side.qot");
  FixedEnvironment host;
  // The second argument says the job goes to a file, which gives output kind 1 here; the table in
  // the next test has 2 for jobs sent to the printer.
  const OUTPUT_INFO info = toOutputInfo(o, true, host);
  EXPECT_EQ(3, info.resolution.horizontal);
  EXPECT_EQ(4, info.resolution.vertical);
  EXPECT_EQ(0, info.is12HQ);
  EXPECT_EQ(0, info.headMode);
  EXPECT_EQ(1, info.outputKind);
  EXPECT_EQ(1, info.autoSetting);
  EXPECT_EQ(1, info.white.whiteOn);
  EXPECT_EQ(2, info.white.whiteType);
  EXPECT_EQ(0, info.white.reservedWhite);
  // The single choke value, 6, sets both radii.
  EXPECT_EQ(6, info.white.xRadius);
  EXPECT_EQ(6, info.white.yRadius);
  EXPECT_EQ(1, info.white.whiteAsBase);
  EXPECT_EQ(30, info.maskPercent);
  EXPECT_EQ(4, info.mask);
  // Compared with printTime itself because the pass rules have their own tests in
  // job_options_test.cpp; here it only matters that the result is carried over.
  EXPECT_EQ(printTime(o), info.printTime);
  EXPECT_EQ(3, info.highlight);
  EXPECT_EQ(0, info.whiteMaximum);
  EXPECT_EQ(250, info.whiteness);
  EXPECT_EQ(2, info.minimumWhite);
  EXPECT_EQ(4, info.whitePass);  // pause on
  EXPECT_EQ(0, info.whiteCapacity);
  EXPECT_EQ(1, info.whiteReduced);
  EXPECT_EQ(1, info.ecoMode);
  EXPECT_EQ(0, info.notDtg);
  EXPECT_EQ(0, info.doubleWidth);
  EXPECT_EQ(1, info.transparentColorOn);
  EXPECT_EQ(0x102030, info.transparentColor);
  EXPECT_EQ(13, info.tolerance);
  EXPECT_EQ(1, info.saturation);
  EXPECT_EQ(2, info.brightness);
  EXPECT_EQ(3, info.contrast);
  EXPECT_EQ(1, info.pause);
  EXPECT_EQ(30, info.pauseSpan);
  EXPECT_EQ(1, info.divide);
  EXPECT_EQ(20, info.divideSpan);
  EXPECT_EQ(-1, info.cyanBalance);
  EXPECT_EQ(2, info.magentaBalance);
  EXPECT_EQ(-3, info.yellowBalance);
  EXPECT_EQ(4, info.blackBalance);
  EXPECT_EQ(3, info.inkVolumeStep);
  EXPECT_STREQ("", info.calibrationPath);
  EXPECT_EQ(180, info.inkLimit);
  EXPECT_EQ(6, info.binarizationType);
  EXPECT_EQ(0.0f, info.blackDivisor);
  EXPECT_EQ(1, info.reservedOne);
  EXPECT_EQ(0, info.auxiliary);
  EXPECT_EQ(2, info.sideFileMode);
  EXPECT_STREQ("/tmp/side.qot", info.sideFilePath);
  // reserved1 is zero in this record, so the embedded environment block falls back to kind 4.
  EXPECT_EQ(4, info.environmentData.kind);
  EXPECT_EQ(0x01000000, info.environmentData.versions[1]);
  EXPECT_EQ(16000, info.environmentData.physicalMemory);
}

TEST(OutputInfo, KindsWhiteTypesAndPassValues) {
  struct Case {
    const char* name;
    std::uint8_t ink, resolution, materialBlack, multiplePass, pause, divide, sideFileMode;
    bool fileOutput;
    int outputKind, whiteType, whitePass;
  };
  // Making a side file gives output kind 0 even with file output on. White type is 3 unless white
  // and colour print together, then 1 with material black and 2 without. White pass is 4 for white
  // plus colour without multiple pass; with multiple pass and divide it stays 4 at 1212 and 12HQ
  // but drops to 2 at 1209. Colour only keeps 2 even with pause and divide on.
  const Case cases[] = {
      {"colour to printer", 0, 1, 0, 1, 1, 1, 0, false, 2, 3, 2},
      {"side file making", 0, 1, 0, 0, 0, 0, 1, true, 0, 3, 2},
      {"white plus colour, material black", 2, 1, 1, 0, 0, 0, 0, false, 2, 1, 4},
      {"white only, multiple pass, no divide", 1, 1, 0, 1, 0, 0, 0, false, 2, 3, 2},
      {"divide at 1212", 2, 1, 0, 1, 0, 1, 0, false, 2, 2, 4},
      {"divide at 12HQ", 2, 4, 0, 1, 0, 1, 0, false, 2, 2, 4},
      {"divide at 1209", 2, 2, 0, 1, 0, 1, 0, false, 2, 2, 2},
  };
  FixedEnvironment host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _VEMRA_OPTION o{};
    o.ink = c.ink;
    o.resolution = c.resolution;
    o.materialBlack = c.materialBlack;
    o.multiplePass = c.multiplePass;
    o.pause = c.pause;
    o.divide = c.divide;
    o.sideFileMode = c.sideFileMode;
    const OUTPUT_INFO info = toOutputInfo(o, c.fileOutput, host);
    EXPECT_EQ(c.outputKind, info.outputKind);
    EXPECT_EQ(c.whiteType, info.white.whiteType);
    EXPECT_EQ(c.whitePass, info.whitePass);
  }
}

TEST(OutputInfo, ValuesPastTheirTablesReadNothing) {
  _VEMRA_OPTION o{};
  o.mask = 200;
  o.resolution = 200;
  o.pageSize = 200;
  // Leaves the source path without a terminator, so the copy has to stop at the field's width and
  // end the text itself.
  std::memset(o.sideFilePath, 'x', sizeof o.sideFilePath);
  FixedEnvironment host;
  const OUTPUT_INFO info = toOutputInfo(o, false, host);
  EXPECT_EQ(0, info.maskPercent);
  EXPECT_EQ(0, info.resolution.horizontal);
  EXPECT_EQ(0, info.resolution.vertical);
  EXPECT_EQ(259u, strnlen(info.sideFilePath, sizeof info.sideFilePath));  // always terminated
  EXPECT_EQ(0, toPrintInfo(o).platen.width);
}

// The driver folder moved to a temporary one for the setup-mode tests.
class DriverFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("vemra-driver-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // Set after the folder exists. The holder is an optional because the path is known only here,
    // not when the fixture is constructed.
    driverFolder_.emplace("VEMRA_DRIVER_DIR", folder_.string());
  }
  void TearDown() override {
    // The holder goes before the folder that its variable names.
    driverFolder_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Replaces earlier contents, which lets one test try several bodies. The stream is a temporary,
  // so the file is closed before customMode opens it.
  void writeSettings(const std::string& bytes) {
    std::ofstream(folder_ / "Vemra.plist", std::ios::binary) << bytes;
  }
  std::filesystem::path folder_;
  std::optional<vemra::testing::ScopedVariable> driverFolder_;
};

TEST_F(DriverFolder, SetupModeFromXmlSettings) {
  writeSettings(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>Other</key><string>x</string><key>SetupMode</key><integer>5</integer></dict></plist>
)");
  EXPECT_EQ(5, customMode(kModelVemra));
  EXPECT_EQ(0, customMode(16));  // no settings file of another model is served
  EXPECT_EQ(0, customMode(0));
}

TEST_F(DriverFolder, SetupModeFromBinarySettings) {
  plist_t root = plist_new_dict();
  // The dictionary takes ownership of the new node, so freeing the root later frees both.
  plist_dict_set_item(root, "SetupMode", plist_new_uint(3));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  // Built from pointer and length because a binary property list contains zero bytes. The string
  // holds its own copy, so the library's buffer can be freed next.
  writeSettings(std::string(bytes, length));
  plist_to_bin_free(bytes);
  plist_free(root);
  EXPECT_EQ(3, customMode(kModelVemra));
}

TEST_F(DriverFolder, UnreadableSettingsGiveZero) {
  EXPECT_EQ(0, customMode(kModelVemra));  // no file
  const char* bodies[] = {
      "",
      "not a property list",
      R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Other</key><integer>5</integer></dict></plist>)",
      R"(<?xml version="1.0"?><plist version="1.0"><dict><key>SetupMode</key><string>5</string></dict></plist>)",
      R"(<?xml version="1.0"?><plist version="1.0"><array><integer>5</integer></array></plist>)",
  };
  // Bodies that parse still give 0 when the key is absent, when its value is the string "5"
  // instead of an integer, or when the root is an array.
  for (const char* body : bodies) {
    writeSettings(body);
    EXPECT_EQ(0, customMode(kModelVemra)) << body;
  }
}

TEST_F(DriverFolder, DriverPathEndsWithSlash) {
  char out[260];
  // Filled with a non-zero character so that a path written without its terminator would come back
  // with z's behind it and fail the comparison.
  std::memset(out, 'z', sizeof out);
  QZX_GetDriverPath(out);
  EXPECT_EQ(folder_.string() + "/", std::string(out));
}

}  // namespace
}  // namespace vemra::pipeline
