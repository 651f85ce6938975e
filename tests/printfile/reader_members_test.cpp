// What a load keeps of a sound file built by hand: every job setting read
// from its byte, the layer registry with its layer codes, the plane sets and
// the total layer, the print time, and the bounds on names.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "comm/scoped_time_zone.h"
#include "printfile/hand_built_files.h"
#include "printfile/reader_file_builder.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::threeGraphics;
using testing::GraphicStartFields;
using testing::loadBytes;
using testing::PrintFileBuilder;

TEST(ReaderMembers, EverySettingComesFromItsByte) {
  QzBidi::test::ScopedTimeZone utc("UTC");
  const auto loaded = loadBytes(threeGraphics(), {.reportColour = true});
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const CQopFile& f = *loaded.file;
  EXPECT_EQ(f.mJobKind, 3);  // white, and the with-roll record
  EXPECT_EQ(f.mStartFlags, 0x14);
  EXPECT_STREQ(f.mJobName, "three graphics");
  EXPECT_STREQ(f.mJobComment, "note");
  EXPECT_STREQ(f.mPlatenName, "16x18");
  EXPECT_EQ(f.mPlatenWidth, 2.0f);
  EXPECT_EQ(f.mPlatenHeight, 3.0f);
  EXPECT_EQ(f.mPrintCount, 12);
  EXPECT_EQ(f.mFastMode, 1);
  EXPECT_EQ(f.mPlatenHeightSet, 1);
  EXPECT_EQ(f.mPlatenHeightIndex, 5);
  EXPECT_EQ(f.mWithRoll, 2);
  EXPECT_EQ(f.mQuality, 1);
  EXPECT_EQ(f.mPrintMethod, 2);
  EXPECT_EQ(f.mRollType, 1);
  // Driver settings.
  EXPECT_EQ(f.mSaturation, 11);
  EXPECT_EQ(f.mContrast, 12);
  EXPECT_EQ(f.mColorVolume, 7);
  EXPECT_EQ(f.mDrv9Is1, 0);
  EXPECT_EQ(f.mDrv9Is2, 1);
  EXPECT_EQ(f.mUniDirection, 1);
  EXPECT_EQ(f.mBlackInk, 0);
  EXPECT_EQ(f.mDrv12Bit0, 1);
  EXPECT_EQ(f.mBlackOnly, 1);
  EXPECT_EQ(f.mMask, 4);
  EXPECT_EQ(f.mPrintTimeBase, 30);
  EXPECT_EQ(f.mHighlight, 9);
  EXPECT_EQ(f.mTransparent, 1);
  EXPECT_EQ(f.mTransparentColor, 0x332211u);
  EXPECT_EQ(f.mTolerance, 15);
  EXPECT_EQ(f.mChoke, 5);
  EXPECT_EQ(f.mDrvByte22, 2);
  EXPECT_EQ(f.mWhiteMax, 400);
  EXPECT_EQ(f.mCyanBalance, -2);
  EXPECT_EQ(f.mMagentaBalance, 3);
  EXPECT_EQ(f.mYellowBalance, -1);
  EXPECT_EQ(f.mBrightness, 22);
  EXPECT_EQ(f.mWhiteMin, 6);
  EXPECT_EQ(f.mWhiteFactorSel, 1);
  EXPECT_EQ(f.mEco, 1);
  EXPECT_EQ(f.mBlackBalance, -5);
  EXPECT_TRUE(f.mJobDateSet);
  EXPECT_EQ(f.mJobDate.tm_year, 123);
  EXPECT_EQ(f.mJobDate.tm_mon, 10);
  EXPECT_EQ(f.mJobDate.tm_mday, 14);
  EXPECT_EQ(f.mJobDate.tm_hour, 22);
  EXPECT_EQ(f.mJobDate.tm_min, 13);
  // Graphic starts: multi-pass and pause from the colour graphic, divide from
  // the white one after it, the rest from the last graphic.
  EXPECT_EQ(f.mMultiPass, 2);
  EXPECT_EQ(f.mPause, 1);
  EXPECT_EQ(f.mPauseSpan, 30);
  EXPECT_EQ(f.mDivide, 1);
  EXPECT_EQ(f.mDivideSpan, 40);
  EXPECT_EQ(f.mEnhanceBlack, 2);
  EXPECT_EQ(f.mWhiteKind, '<');
  EXPECT_EQ(f.mWhitePass, 1);
  EXPECT_EQ(f.mWhiteDensity, 0);
  EXPECT_EQ(f.mDpiX, 1200);
  EXPECT_EQ(f.mDpiY, 1200);
  EXPECT_EQ(f.mResolution, 1);
  EXPECT_EQ(f.mColorDotMode, 0);
  EXPECT_EQ(f.mWhiteDotMode, 0);
  EXPECT_EQ(f.mWhiteInk, 33);
  EXPECT_EQ(f.mColorInk, 44);
  // The transparent colour is reported for a job with white.
  EXPECT_EQ(loaded.colour, 0x332211u);
  // k = 14 ("<"), multi-pass: 14 x (30 - 8) + 80, doubled for one direction, x 2.5.
  EXPECT_EQ(f.GetPrintTime(), 1940);
}

TEST(ReaderMembers, LayersPlaneSetsAndTheTotal) {
  const auto loaded = loadBytes(threeGraphics());
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  const CQopFile& f = *loaded.file;
  // White, colour twice (two passes, one plane set), white, and the total.
  EXPECT_EQ(f.GetLayerCount(), 4);
  EXPECT_EQ(f.mLayerCount, 5);
  EXPECT_EQ(f.mPlaneCount, 4);
  EXPECT_EQ(f.mLayerPlane, (std::vector<int>{0, 1, 1, 2, 3}));
  const std::vector<int> codes = {2, 0x11, 0x11, 2, 3};
  for (int i = 0; i <= f.GetLayerCount(); ++i) EXPECT_EQ(f.GetLayerInfo(i), codes[static_cast<std::size_t>(i)]);
  EXPECT_EQ(f.GetLayerInfo(5), CQopFile::kNoSuchLayer);
  EXPECT_EQ(f.GetLayerInfo(-1), CQopFile::kNoSuchLayer);

  // A 2-inch line of 600 bytes gives a plane 300 pixels wide in dot mode 0;
  // 3 inches are 450 rows.
  EXPECT_EQ(f.mWidth, 300);
  EXPECT_EQ(f.mHeight, 450);
  const int top = f.mHeight - 1;
  const auto& white0 = f.mWhitePlanes[0];
  ASSERT_TRUE(white0.present());
  EXPECT_FALSE(f.mWhitePlanes[1].present());
  // Slot 0 drawn, slot 3 not, the always-drawn plane drawn; then the white
  // factor 1.0526315789473684 of driver-settings byte 30.
  EXPECT_EQ(white0.row(top)[0], 2155);
  EXPECT_EQ(white0.row(top)[1], 2155);
  EXPECT_EQ(white0.row(top)[2], 0);
  EXPECT_EQ(white0.row(top)[4], 1077);
  // The colour graphic: cyan of 0x03 (two one-bit dots, 512) in line 8.
  const auto& colour1 = f.mColorPlanes[1];
  EXPECT_EQ(colour1.row(top - 1)[0 * 4 + 0], 512);
  EXPECT_EQ(colour1.row(top - 1)[127 * 4 + 0], 512);
  EXPECT_EQ(colour1.row(top - 1)[128 * 4 + 0], 0);
  EXPECT_EQ(colour1.row(top - 1)[0 * 4 + 1], 0);
  // The total adds the shared plane set once per layer.
  const auto& total = f.mColorPlanes[3];
  EXPECT_EQ(total.row(top - 1)[0], 1024);
  EXPECT_EQ(f.mWhitePlanes[3].row(top)[0], 2155);
  EXPECT_EQ(f.mWhitePlanes[3].row(top - 2)[0], 269);  // the second white layer: one dot, 256 x 1.0526
}

TEST(ReaderMembers, NamesAreCutToTheirFieldsAndEndWithAZero) {
  const std::string longName(200, 'n'), longPlaten(40, 'p'), longComment(150, 'c');
  auto b = PrintFileBuilder().header();
  b.jobName(longName).platenName(longPlaten);
  b.record(0x06, std::vector<std::uint8_t>(longComment.begin(), longComment.end()));
  const auto loaded = loadBytes(b.finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  EXPECT_EQ(std::string(loaded.file->mJobName), longName.substr(0, 127));
  EXPECT_EQ(std::string(loaded.file->mPlatenName), longPlaten.substr(0, 32));
  EXPECT_EQ(std::string(loaded.file->mJobComment), longComment.substr(0, 128));
  // A full 32-byte platen name, as the pipeline may write it, is kept whole.
  auto full = PrintFileBuilder().header().platenName(longPlaten.substr(0, 32)).finish().bytes;
  EXPECT_EQ(std::string(loadBytes(full).file->mPlatenName), longPlaten.substr(0, 32));
}

TEST(ReaderMembers, AFileWithoutGraphicsHasOnlyItsTotalLayer) {
  const auto loaded = loadBytes(PrintFileBuilder().header().finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  EXPECT_EQ(loaded.file->GetLayerCount(), 0);
  EXPECT_EQ(loaded.file->GetLayerInfo(0), 2);  // the total of a job without white
  EXPECT_EQ(loaded.file->GetLayerInfo(1), CQopFile::kNoSuchLayer);
  EXPECT_FALSE(loaded.file->ReShow(0, false, 0));  // nothing was drawn: no bitmap
  EXPECT_EQ(loaded.colour, 0xFFFFFFu);             // no white: the colour output is white
}

TEST(ReaderMembers, ChecksumRecordsWithTheirShortHeadAreSkipped) {
  auto b = PrintFileBuilder().header();
  b.raw({'#', '#', 0x00, 0x31, 0x00, 0x08, 0, 0, 0, 1, 0x12, 0x34, 0x56, 0x78, 0, 0});
  b.jobName("after the checksum");
  const auto loaded = loadBytes(b.finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  EXPECT_STREQ(loaded.file->mJobName, "after the checksum");
}

TEST(ReaderMembers, TheQualityByteSelectsTheHighQualityClass) {
  // 0 is the high-quality mode; so is 0xFE, the not-set value our writer
  // leaves for it; 1 is the plain 1200 x 1200 class.
  for (const auto& [quality, expected] : {std::pair{0, 4}, std::pair{0xFE, 4}, std::pair{1, 1}}) {
    auto b = PrintFileBuilder().header();
    b.sized(0x2C, 32, {{6, static_cast<std::uint8_t>(quality)}});
    b.graphicStart({}).compression(0).graphicEnd();
    const auto loaded = loadBytes(b.finish().bytes);
    ASSERT_EQ(loaded.code, 0) << loaded.message;
    EXPECT_EQ(loaded.file->mResolution, expected) << quality;
  }
}

TEST(ReaderMembers, ASecondLoadStartsAfresh) {
  testing::ScratchFile file;
  file.write(threeGraphics());
  CQopFile reader(file.string().c_str());
  char message[64];
  unsigned colour = 0;
  ASSERT_EQ(reader.LoadData(message, 0, &colour, false, false, false, 0), 0);
  ASSERT_EQ(reader.LoadData(message, 0, &colour, false, false, false, 0), 0);
  EXPECT_EQ(reader.mLayerCount, 5);
  EXPECT_EQ(reader.mPlaneCount, 4);
  EXPECT_EQ(reader.mColorPlanes[3].row(reader.mHeight - 2)[0], 1024);
}

TEST(ReaderPreview, RendersOnTheCallersThreadWhenNoOtherCanBeStarted) {
  const auto loaded = loadBytes(threeGraphics());
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  CQopFile& f = *loaded.file;
  const int total = f.GetLayerCount();
  ASSERT_TRUE(f.ReShow(total, false, 0x808080));
  ASSERT_GE(f.mHeight, 4 * 64) << "a picture whose rows a worker would share";
  const std::vector<std::uint8_t> rendered(f.mBitmap.get(), f.mBitmap.get() + f.mBitmap.size());

  // A child process that may start no thread (no process of its user may;
  // root's processes pay no heed to that limit) renders it again.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(3);
    }
    const struct rlimit none {};
    ::setrlimit(RLIMIT_NPROC, &none);
    try {
      std::thread([] {}).join();
      ::_exit(3);  // threads can still be had here
    } catch (const std::system_error&) {
    }
    std::fill_n(f.mBitmap.get(), f.mBitmap.size(), std::uint8_t{0});
    const bool shown = f.ReShow(total, false, 0x808080);
    ::_exit(!shown ? 2 : std::equal(rendered.begin(), rendered.end(), f.mBitmap.get()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the render ended with signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no process here is kept from starting threads";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another picture, 2: nothing rendered";
}

}  // namespace
}  // namespace vemra::printfile
