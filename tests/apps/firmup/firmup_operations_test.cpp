// The firmware update operations against the fake flat interface: the
// printer wrapper's form for this model's version list, the package state
// kept between steps, and every wrapper closed again.
#include <gtest/gtest.h>

#include "firmup/firmup_fixture.h"

namespace vemra::firmup {
namespace {

// The fixture starts each test with 1.02.0003 reported for all eleven boards and an empty transfer
// record, so a test scripts only what it changes.
class FirmUpOperationsTest : public ::testing::Test, public testing::FirmUpFixture {};

TEST_F(FirmUpOperationsTest, WrapperReadsEachKeyOfThisModelsVersionListIntoItsSlot) {
  testing::BoardVersions reported;
  // Distinct values, 0x01000000 to 0x0100000A, so that a key read into the wrong slot shows up in
  // the comparison.
  for (std::size_t i = 0; i < reported.size(); ++i) reported[i] = 0x01000000u + static_cast<std::uint32_t>(i);
  reportVersions(reported);
  wizard::QzBidiWrap wrap(testing::FirmwareTransfers::functions());
  ASSERT_EQ(wrap.open("Vemra"), 0);
  int count = 0;
  std::array<std::uint32_t, wizard::kVemraFirmwareVersions> versions{};
  EXPECT_EQ(wrap.getVersion(count, versions), 0);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(versions, reported);
  // The count is that of the keys in the answer, known or not: main_pcb_firmware and extra make 2.
  // Slot 10 still holds 0x0100000A from the first reading, so the 0 expected there shows that old
  // values do not survive a shorter answer.
  flat.texts["fetch_firmware_version_for_vemra"] = R"({"main_pcb_firmware":"2.00.0001","extra":"1"})";
  EXPECT_EQ(wrap.getVersion(count, versions), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(versions[0], 0x02000001u);
  EXPECT_EQ(versions[10], 0u) << "a key the printer leaves out reads 0";
  wrap.close();
  EXPECT_EQ(flat.operations(),
            (std::vector<std::string>{"fetch_firmware_version_for_vemra", "fetch_firmware_version_for_vemra"}));
  EXPECT_EQ(flat.textsOut, 0);
}

TEST_F(FirmUpOperationsTest, InstalledVersionsPerComponent) {
  // Eleven board versions fold into six components: the three actuator boards into slot 1 and the
  // four head versions into slot 4, each only when its boards agree.
  reportVersions({0x01, 0x02, 0x02, 0x02, 0x05, 0x06, 0x07, 0x07, 0x07, 0x07, 0x0B});
  EXPECT_EQ(ops.getFirmVersion(), 0);
  EXPECT_EQ(state.installedVersions, (Versions{0x01, 0x02, 0x05, 0x06, 0x07, 0x0B}));
  // The third actuator board now says 3 against 2, and the second colour head 8 against 7. Both
  // components read 0 while the call itself still succeeds.
  reportVersions({0x01, 0x02, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x07, 0x07, 0x0B});
  EXPECT_EQ(ops.getFirmVersion(), 0);
  EXPECT_EQ(state.installedVersions, (Versions{0x01, 0, 0x05, 0x06, 0, 0x0B})) << "boards that disagree read 0";
  EXPECT_EQ(flat.handlesOpen, 0);
}

TEST_F(FirmUpOperationsTest, FailedCheckReplacesTheKeptBytes) {
  ops.setFirmFile(writePackage(testing::PackageBuilder().build()));
  ASSERT_TRUE(ops.checkFile());
  EXPECT_EQ(ops.getFileVersion(), 0x01020004u);
  EXPECT_EQ(state.packageVersions, (Versions{0x01020004, 0x01020004, 0x01020003, 0x01020003, 0x01020004, 0x01030000}));
  // 500 bytes cannot hold the 960-byte header. The check fails, yet the state now holds these
  // bytes and no longer the good package before them.
  ops.setFirmFile(writePackage(std::vector<std::uint8_t>(500, 0), "short.zwf"));
  EXPECT_FALSE(ops.checkFile());
  EXPECT_EQ(ops.lastCheck(), PackageCheck::TooShort);
  EXPECT_EQ(state.package.bytes().size(), 500u);
}

TEST_F(FirmUpOperationsTest, UpdateNeverCutsBytesThatNoLongerHoldTheComponents) {
  // The package step refuses such bytes; should they be kept anyway, the
  // update sends nothing.
  state.packageVersions.fill(2);
  // With 1 installed and 2 in the package, each component counts as older, so an empty transfer
  // cannot be put down to there being nothing to update.
  state.installedVersions.fill(1);
  // One byte short of the 960-byte header. The refusal comes before any call to the printer, as
  // the empty call list below shows.
  state.package = FirmwarePackage(std::vector<std::uint8_t>(959, 0xFF));
  const UpdateResult result = ops.updateFirm();
  EXPECT_EQ(result.code, kBadPackage);
  EXPECT_FALSE(result.transfer);
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_TRUE(transfers.sent().empty());
}

TEST_F(FirmUpOperationsTest, TransferOpenFailureIsReported) {
  ops.setFirmFile(writePackage(testing::PackageBuilder().build()));
  ASSERT_TRUE(ops.checkFile());
  ops.getFileVersion();
  // The scripted code must come back unchanged in the result.
  flat.codes["open_printer"] = 1001;
  const UpdateResult result = ops.updateFirm();
  EXPECT_EQ(result.code, 1001);
  EXPECT_FALSE(result.transfer) << "the maintenance-mode request's open failed first";
}

}  // namespace
}  // namespace vemra::firmup
