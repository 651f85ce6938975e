// The viewer's Print through the private print server, as a window sends:
// the bytes it loaded, read through its descriptor, with the records the
// transfer inserts after the job name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/viewer/cache_folder.h"
#include "apps/viewer/printer_choice.h"
#include "cups/raw_queue.h"
#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

namespace fs = std::filesystem;
using vemra::test::kRawQueue;

// Another file put in the name during the transfer is not what is sent; a
// file written to since it was loaded is given up, its job cancelled, never
// printed.
TEST(ViewerSend, TheBytesLoadedAreSentAndAFileChangedSinceIsNotPrinted) {
  vemra::test::RawQueue queue;
  if (!queue.available()) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
  testing::TempFolder folder("send");
  const PrintDelivery delivery = libraryDelivery();

  const auto path = testing::writePrintFile(testing::Kind::WhiteOnly, folder.path(), "shirt.qovm", 1);
  const std::string loaded = testing::contents(path);
  const auto file = CacheFile::open(path.string());
  ASSERT_TRUE(file);
  std::ofstream(folder.path() / "planted", std::ios::binary) << std::string(loaded.size(), 'p');
  fs::rename(folder.path() / "planted", path);
  ASSERT_EQ(delivery.send(kRawQueue, path.string(), file->loadedBytes().get()), 0);
  const auto job = queue.nextJob();
  ASSERT_TRUE(job.has_value());
  std::string sent(job->begin(), job->end());
  // Without the file-name record ("##", 0x0021, length 10, the name and two
  // bytes to a multiple of four) and the 72-byte computer record after it,
  // the job is the file loaded, its zero fill made up to the transfer's.
  const std::string nameRecord("##\x00\x21\x00\x00\x00\x0Ashirt.qovm\x00\x00", 20);
  const auto at = sent.find(nameRecord);
  ASSERT_NE(at, std::string::npos);
  sent.erase(at, nameRecord.size() + 72);
  const std::string data = loaded.substr(0, loaded.find_last_not_of('\0') + 1);
  EXPECT_TRUE(sent.compare(0, data.size(), data) == 0) << "the job is not the file loaded";
  EXPECT_EQ(sent.find_first_not_of('\0', data.size()), std::string::npos);

  const auto changed = testing::writePrintFile(testing::Kind::WhiteOnly, folder.path(), "changed.qovm", 1);
  const auto opened = CacheFile::open(changed.string());
  ASSERT_TRUE(opened);
  std::ofstream(changed, std::ios::binary | std::ios::app) << "more";
  EXPECT_LT(delivery.send(kRawQueue, changed.string(), opened->loadedBytes().get()), 0);
  EXPECT_EQ(vemra::test::newestJobState(kRawQueue), IPP_JSTATE_CANCELED);
}

}  // namespace
}  // namespace vemra::viewer
