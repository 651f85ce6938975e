// The firmware package check: a table of packages made by the test builder,
// each with the verdict it must get, and the reads the later steps make of a
// package that passed (versions, component data, CRC golden values).
#include "apps/firmup/firmware_package.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "firmup/firmware_package_builder.h"
#include "pipeline/colour/table_files.h"

namespace vemra::firmup {
namespace {

// The name whose next look (stat) puts a pipe in the file's place right
// after the answer: the moment between a look at a name and its opening.
std::string& swappedAtLook() {
  static std::string path;
  return path;
}

}  // namespace
}  // namespace vemra::firmup

// Every look at a name in this program, answered as the C library answers it.
extern "C" int stat(const char* __restrict path, struct stat* __restrict info) noexcept {
  const int answer = ::fstatat(AT_FDCWD, path, info, 0);
  std::string& swapped = vemra::firmup::swappedAtLook();
  if (!swapped.empty() && swapped == path) {
    swapped.clear();
    ::unlink(path);
    ::mkfifo(path, 0600);
  }
  return answer;
}

namespace vemra::firmup {
namespace {

using testing::PackageBuilder;
using Bytes = std::vector<std::uint8_t>;

TEST(PackageCrc, GenibusCheckValues) {
  const std::string nine = "123456789";
  const auto* digits = reinterpret_cast<const std::uint8_t*>(nine.data());
  EXPECT_EQ(crc16({digits, nine.size()}), 0xD64E);
  EXPECT_EQ(testing::tableCrc(digits, nine.size()), 0xD64E) << "the builder's CRC agrees on the check value";
  EXPECT_EQ(crc16({}), 0);
  // One byte each, worked out by hand: 0x00 leaves 0xFFFF to shift through
  // the polynomial eight times, 0xFF clears the register so that only the
  // final inversion is left.
  const std::uint8_t zero = 0x00, ff = 0xFF;
  EXPECT_EQ(crc16({&zero, 1}), 0x1E0F);
  EXPECT_EQ(crc16({&ff, 1}), 0xFFFF ^ 0xFF00);
}

TEST(PackageCrc, AgreesWithTheTableFormOnEveryComponentImage) {
  const PackageBuilder builder;
  for (const auto& image : builder.images) EXPECT_EQ(crc16(image), testing::tableCrc(image.data(), image.size()));
}

struct PackageCase {
  const char* name;
  std::function<void(Bytes&)> change;
  PackageCheck verdict;
};

void flip(Bytes& b, std::size_t at) { b.at(at) ^= 0x01; }

// Offset of the LCD image and of the first trailer byte in a built package.
std::size_t lcdImageAt(const Bytes& b) {
  return static_cast<std::size_t>(b[916]) << 24 | b[917] << 16 | b[918] << 8 | b[919];
}
std::size_t trailerAt(const Bytes& b) { return b.size() - PackageBuilder().trailer; }

const PackageCase kCases[] = {
    {"Valid", [](Bytes&) {}, PackageCheck::Valid},
    {"ByteFlippedInsideTheCrcRange", [](Bytes& b) { flip(b, lcdImageAt(b) + 5); }, PackageCheck::CrcMismatch},
    {"FirstByteOfTheCrcRangeFlipped", [](Bytes& b) { flip(b, 960); }, PackageCheck::CrcMismatch},
    {"ByteFlippedInTheTrailerOutsideTheCrcRange", [](Bytes& b) { flip(b, trailerAt(b)); }, PackageCheck::Valid},
    {"UnreadHeaderByteFlipped", [](Bytes& b) { flip(b, 10); }, PackageCheck::Valid},
    {"LowerHalfOfTheCrcWordDiffers", [](Bytes& b) { b[386] ^= 0xFF, b[387] ^= 0x0F; }, PackageCheck::Valid},
    {"UpperHalfOfTheCrcWordDiffers", [](Bytes& b) { flip(b, 385); }, PackageCheck::CrcMismatch},
    {"PlainMagic", [](Bytes& b) { std::copy_n("KQMV902", 7, b.begin() + 116); }, PackageCheck::WrongMagic},
    {"LastMagicByteWrong", [](Bytes& b) { flip(b, 122); }, PackageCheck::WrongMagic},
    {"Format0401", [](Bytes& b) { testing::put16(b, 114, 0x0401); }, PackageCheck::WrongFormat},
    {"CrcRangeEndingAtTheEndOfTheFile",
     [](Bytes& b) { PackageBuilder::setCrcRange(b, 960, static_cast<std::uint32_t>(b.size() - 960)); },
     PackageCheck::Valid},
    {"CrcRangeOneBytePastTheEnd",
     [](Bytes& b) { PackageBuilder::setCrcRange(b, 961, static_cast<std::uint32_t>(b.size() - 960)); },
     PackageCheck::BadCrcRange},
    {"CrcLengthOfTheWholeFile",
     [](Bytes& b) { PackageBuilder::setCrcRange(b, 0, static_cast<std::uint32_t>(b.size())); },
     PackageCheck::BadCrcRange},
    {"CrcRangeWrappingPast32Bits", [](Bytes& b) { PackageBuilder::setCrcRange(b, 0xFFFFFFF0, 0x20); },
     PackageCheck::BadCrcRange},
    {"EmptyCrcRangeWithAZeroCrc", [](Bytes& b) { PackageBuilder::setCrcRange(b, 0, 0); }, PackageCheck::Valid},
    {"EmptyCrcRangeWithANonZeroCrc",
     [](Bytes& b) {
       PackageBuilder::setCrcRange(b, 0, 0);
       b[384] = 0x12;
     },
     PackageCheck::CrcMismatch},
    {"ComponentEndingAtTheEndOfTheFile",
     [](Bytes& b) { testing::put32(b, 956, static_cast<std::uint32_t>(b.size() - lcdImageAt(b))); },
     PackageCheck::Valid},
    {"ComponentOneBytePastTheEnd",
     [](Bytes& b) { testing::put32(b, 956, static_cast<std::uint32_t>(b.size() - lcdImageAt(b) + 1)); },
     PackageCheck::ComponentOutside},
    {"ComponentOffsetPastTheEnd",
     [](Bytes& b) { testing::put32(b, 604, static_cast<std::uint32_t>(b.size())), testing::put32(b, 648, 1); },
     PackageCheck::ComponentOutside},
    {"ComponentWrappingPast32Bits",
     [](Bytes& b) { testing::put32(b, 860, 0xFFFFFF00), testing::put32(b, 896, 0x00000180); },
     PackageCheck::ComponentOutside},
    {"959Bytes", [](Bytes& b) { b.resize(959); }, PackageCheck::TooShort},
    {"HeaderAloneWithEmptyComponents",
     [](Bytes& b) {
       b.resize(960);
       for (std::size_t c = 0; c < 6; ++c) {
         testing::put32(b, testing::kOffsetAt[c], 960);
         testing::put32(b, testing::kSizeAt[c], 0);
       }
       PackageBuilder::setCrcRange(b, 388, 572);  // the header after the CRC word, to its end
     },
     PackageCheck::Valid},
    {"Empty", [](Bytes& b) { b.clear(); }, PackageCheck::TooShort},
};

void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

class PackageTableTest : public ::testing::TestWithParam<PackageCase> {
 protected:
  pipeline::testing::TempFolder folder{"firmup-package"};
};

TEST_P(PackageTableTest, GetsItsVerdict) {
  Bytes bytes = PackageBuilder().build();
  GetParam().change(bytes);
  const auto [package, verdict] = FirmwarePackage::read(folder.write("firmware.zwf", bytes));
  EXPECT_EQ(verdict, GetParam().verdict);
  EXPECT_EQ(package.bytes().size(), bytes.size()) << "the bytes read are kept whatever the verdict";
  EXPECT_EQ(FirmwarePackage(bytes).check(), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A user without the power to read every file.
constexpr uid_t kNobody = 65534;

// Runs what in a child process that a deadline ends: whether it answered
// true by itself in time.
bool inChild(const std::function<bool()>& what, unsigned seconds = 5) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(what() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PackageFileTest : public ::testing::Test {
 protected:
  pipeline::testing::TempFolder folder{"firmup-package-file"};
};

TEST_F(PackageFileTest, WhatIsNotARegularFileIsRefusedUnread) {
  EXPECT_EQ(FirmwarePackage::read("").second, PackageCheck::NoPath);
  EXPECT_EQ(FirmwarePackage::read(folder.file("missing.zwf")).second, PackageCheck::Missing);
  EXPECT_EQ(FirmwarePackage::read(folder.file("missing/below.zwf")).second, PackageCheck::Missing);
  std::filesystem::create_directories(folder.file("folder.zwf"));
  EXPECT_EQ(FirmwarePackage::read(folder.file("folder.zwf")).second, PackageCheck::NotAFile);
  // A pipe would block the read for ever, a device might never end: each is
  // read in a child that a deadline ends, so that a read that waits fails
  // the test instead of holding it.
  ASSERT_EQ(::mkfifo(folder.file("pipe.zwf").c_str(), 0600), 0);
  for (const std::string& path : {folder.file("pipe.zwf"), std::string("/dev/zero")}) {
    EXPECT_TRUE(inChild([&] { return FirmwarePackage::read(path).second == PackageCheck::NotAFile; })) << path;
  }
}

TEST_F(PackageFileTest, ExtensionIsNotLookedAtAndALinkIsFollowed) {
  const std::string path = folder.write("firmware.bin", PackageBuilder().build());
  EXPECT_EQ(FirmwarePackage::read(path).second, PackageCheck::Valid);
  std::filesystem::create_symlink(path, folder.file("link.zwf"));
  EXPECT_EQ(FirmwarePackage::read(folder.file("link.zwf")).second, PackageCheck::Valid);
}

TEST_F(PackageFileTest, UnreadableFileIsRefused) {
  const std::string path = folder.write("locked.zwf", PackageBuilder().build());
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Root reads every file: the read is made by a user without that power.
  EXPECT_TRUE(inChild([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return false;
    }
    return FirmwarePackage::read(path).second == PackageCheck::Unreadable;
  }));
}

TEST_F(PackageFileTest, AFileSwappedForAPipeAfterALookCannotHoldTheRead) {
  const std::string path = folder.write("swapped.zwf", PackageBuilder().build());
  EXPECT_TRUE(inChild([&] {
    swappedAtLook() = path;
    const PackageCheck verdict = FirmwarePackage::read(path).second;
    return verdict == PackageCheck::Valid || verdict == PackageCheck::NotAFile;
  })) << "the read waited for a writer that never comes";
}

TEST_F(PackageFileTest, FileLargerThanAnyPackageIsRefusedUnread) {
  const std::string path = folder.write("huge.zwf", PackageBuilder().build());
  std::filesystem::resize_file(path, kMaxPackageBytes + 1);  // sparse: nothing is written
  const auto [package, verdict] = FirmwarePackage::read(path);
  EXPECT_EQ(verdict, PackageCheck::TooLarge);
  EXPECT_TRUE(package.bytes().empty());
}

TEST(PackageReads, VersionsAndComponentsOfAValidPackage) {
  PackageBuilder builder;
  builder.versions = {0x01020004, 0xF2AB1234, 3, 0, 0xFFFFFFFF, 0x10000};
  const FirmwarePackage package(builder.build());
  ASSERT_EQ(package.check(), PackageCheck::Valid);
  EXPECT_EQ(package.versions(), (Versions{0x01020004, 0xF2AB1234, 3, 0, 0xFFFFFFFF, 0x10000}));
  for (std::size_t row = 0; row < kComponentCount; ++row) {
    const auto data = package.component(row);
    ASSERT_TRUE(data);
    EXPECT_EQ(Bytes(data->begin(), data->end()), builder.images[row]) << row;
    EXPECT_EQ(kComponents[row].type, testing::kTypes[row]);
  }
  EXPECT_EQ(package.getUInt16(57), 0x0400);
  EXPECT_EQ(package.getUInt32(104), 0x01020004u);
}

TEST(PackageReads, ShortPackageReadsNothingPastItsEnd) {
  const FirmwarePackage package(Bytes(959, 0));
  EXPECT_FALSE(package.component(5));
  EXPECT_THROW(package.getUInt32(239), std::out_of_range);
  EXPECT_EQ(package.getUInt32(238), 0u);
  EXPECT_FALSE(FirmwarePackage().component(0));
}

}  // namespace
}  // namespace vemra::firmup
