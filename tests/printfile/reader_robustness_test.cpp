// Damaged print files: a sound hand-built file with bytes changed, flipped,
// inserted or cut anywhere in its records loads to a result code (a fault with
// its message, or a file that renders) and never reads or writes outside what
// the reader holds (the sanitizer builds run this too).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "printfile/bounded_run.h"
#include "printfile/hand_built_files.h"
#include "printfile/reader_faults.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

TEST(ReaderRobustness, DamagedFilesEndInAFaultOrARenderableFile) {
  const std::vector<std::uint8_t> sound = testing::threeGraphics("16x18", 1, 1);
  const std::uint8_t endMark[] = {0x1B, '|', '1', '0', '$'};
  const auto end = std::search(sound.begin(), sound.end(), std::begin(endMark), std::end(endMark));
  ASSERT_NE(end, sound.end());
  const std::size_t first = 2432, last = static_cast<std::size_t>(end - sound.begin()) + 16;

  // The platen's size words are left whole: a larger platen is no damage
  // the reader can see, only more memory to clear (its bound has a test).
  const std::uint8_t platenHead[] = {'#', '#', 0x00, 0x04};
  const auto platen = std::search(sound.begin(), sound.end(), std::begin(platenHead), std::end(platenHead));
  ASSERT_NE(platen, sound.end());
  const std::size_t sizeWords = static_cast<std::size_t>(platen - sound.begin()) + 8 + 2;

  std::mt19937 random(20231114);
  std::uniform_int_distribution<std::size_t> where(first, last - 1);
  std::uniform_int_distribution<int> byte(0, 255), bit(0, 7);
  int faults = 0;
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> bytes = sound;
    std::size_t at = where(random);
    if (at >= sizeWords && at < sizeWords + 4) at = sizeWords + 4;
    switch (i % 4) {
      case 0: bytes[at] = static_cast<std::uint8_t>(byte(random)); break;
      case 1: bytes[at] ^= static_cast<std::uint8_t>(1 << bit(random)); break;
      case 2: bytes.resize(at); break;
      default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(byte(random)));
    }
    const auto loaded = testing::loadBytes(bytes);
    if (loaded.code < 0) {
      ++faults;
      EXPECT_FALSE(loaded.message.empty()) << "damage " << i << " at " << at << ": " << loaded.code;
      EXPECT_LE(loaded.message.size(), kLongestReaderMessage);
      continue;
    }
    // Render the first and the total layer (damage that makes the platen huge is left at loading: it is only slow).
    CQopFile& f = *loaded.file;
    if (!f.mBitmap || static_cast<long>(f.mWidth) * f.mHeight > 1000000) continue;
    EXPECT_TRUE(f.ReShow(0, true, 0x808080)) << "damage " << i;
    EXPECT_TRUE(f.ReShow(f.GetLayerCount(), false, 0x808080)) << "damage " << i;
  }
  // Most damage to the records is found.
  EXPECT_GT(faults, 100);
}

// A load reads no further than its limit (the size its caller checked), so
// whatever a file gains while it is read is never read: the file ends there.
TEST(ReaderRobustness, ALoadReadsNoFurtherThanItsLimit) {
  const std::vector<std::uint8_t> sound = testing::threeGraphics("16x18", 1, 1);
  const std::uint8_t endMark[] = {0x1B, '|', '1', '0', '$'};
  const auto end = std::search(sound.begin(), sound.end(), std::begin(endMark), std::end(endMark));
  ASSERT_NE(end, sound.end());
  // Fill before the end command, so that limits fall across the reader's pieces of 16384 bytes.
  std::vector<std::uint8_t> bytes(sound.begin(), end);
  bytes.insert(bytes.end(), 40000, 0x00);
  const std::uint64_t endAt = bytes.size();
  bytes.insert(bytes.end(), end, sound.end());
  const std::uint64_t size = bytes.size();
  const std::uint64_t pieceEnd = ((endAt - 40000) / 16384 + 1) * 16384;
  ASSERT_LT(pieceEnd, endAt);
  struct Case {
    const char* name;
    std::uint64_t limit;
    int code;
  };
  for (const Case& c : {Case{"the whole file", size, 0}, Case{"more than the file", size + 16384, 0},
                        Case{"through the end command (16 bytes)", endAt + 16, 0},
                        Case{"one byte short of its end", endAt + 15, fault::kIncompleteEnd.code},
                        Case{"before the end command", endAt, fault::kNothingJobEnd.code},
                        Case{"at a piece's end inside the fill", pieceEnd, fault::kNothingJobEnd.code},
                        Case{"nothing", 0, fault::kEmptyFile.code}}) {
    testing::LoadSettings settings;
    settings.readLimit = c.limit;
    EXPECT_EQ(testing::loadBytes(bytes, settings).code, c.code) << c.name;
  }
}

// Only a regular file loads: a FIFO (which would wait for a writer), a
// device that never ends and a folder are refused at once.
TEST(ReaderRobustness, OnlyARegularFileLoadsAndNothingElseIsWaitedOn) {
  const auto folder = std::filesystem::temp_directory_path() / ("vemra-reader-kinds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto fifo = (folder / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), folder.string()}) {
    const int code = vemra::testing::runBounded([&] {
      CQopFile file(path.c_str());
      char message[64] = {};
      return file.LoadData(message, 0, nullptr, false, false, false, 0);
    });
    EXPECT_EQ(code, fault::kOpen.code) << path;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vemra::printfile
