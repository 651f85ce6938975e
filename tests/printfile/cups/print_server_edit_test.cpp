// Print files that our filter wrote through the private print server (small
// designs printed to a file-output queue) go through every edit function of
// the library's C interface, and every output is a sound print file.
#include <cups/cups.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "cups/wait_for_job.h"
#include "pipeline/stream_walker.h"
#include "printfile/edit_fixture.h"
#include "printfile/job_files.h"
#include "vemra/print_file_tools.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vemra::testing;

// Prints six small designs once for the whole suite, moves each print file the server leaves in
// the cache folder into a private folder, and then runs the library's edit functions on them. The
// test finds those inputs by name through input(), so the suite set-up has to finish first. Some
// edits read what earlier edits wrote, which makes their order part of the test. Each output is
// then checked for soundness, and a merge followed by a split is compared with the files it
// started from. Without VEMRA_CUPSD_ROOT nothing is printed and the test is skipped.
constexpr const char* kQueue = "Vemra_FileOutput";

// An RGB PNG of one of the test designs, 300 pixels wide.
void writeDesignPng(const fs::path& path, Design design) {
  constexpr int kWidth = 300;
  const auto rgb = designLines(design, kWidth);
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kJobLines, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed at 3 bytes a pixel, so row y starts at y * 900: row 2 begins at byte 1800.
  for (int y = 0; y < kJobLines; ++y) png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * kWidth * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, which has to happen before the caller hands the path to
  // cupsPrintFile.
  std::fclose(file);
}

ipp_jstate_t waitForJob(int jobId) { return vemra::test::waitForJob(kQueue, jobId); }

// The name serves three times: as the stem of the PNG, as the job title and as the key for
// input(). The options come on top of the page size and resolution that the jobs share.
struct ServerJob {
  const char* name;
  Design design;
  std::vector<std::pair<const char*, const char*>> options;
};

class PrintServerEdits : public ::testing::Test {
 protected:
  // A failed ASSERT returns from here at once, so the remaining jobs are not printed. The early
  // return without a server leaves folder_ empty, which TearDownTestSuite relies on.
  static void SetUpTestSuite() {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) return;
    // The process id keeps simultaneous runs apart, and the removal clears what an earlier process
    // with the same id may have left.
    folder_ = fs::temp_directory_path() / ("vemra-server-edits-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const ServerJob jobs[] = {
        {"square", Design::ColourSquare, {{"QoInk", "ColorOnly"}}},
        {"gradient", Design::Gradient, {{"QoInk", "ColorOnly"}}},
        {"white", Design::ColourSquare, {{"QoInk", "WhiteOnly"}}},
        {"whitecolour", Design::Gradient, {{"QoInk", "WhiteColor"}}},
        {"black", Design::DarkGradient, {{"QoInk", "BlackOnly"}}},
        {"sheetwhite", Design::Gradient, {{"QoInk", "WhiteOnly"}, {"QoPrintMethod", "CutSheet"}, {"QoHighlight", "5"}}},
    };
    for (const auto& job : jobs) {
      const fs::path image = folder_ / (std::string(job.name) + ".png");
      writeDesignPng(image, job.design);
      cups_option_t* options = nullptr;
      int count = cupsAddOption("PageSize", "7x8", 0, &options);
      // cupsAddOption may reallocate the array and returns the new count, so both are carried from
      // call to call.
      count = cupsAddOption("QoResolution", "1212dpi", count, &options);
      for (const auto& [name, value] : job.options) count = cupsAddOption(name, value, count, &options);
      const int id = cupsPrintFile(kQueue, image.c_str(), job.name, count, options);
      cupsFreeOptions(count, options);
      ASSERT_GT(id, 0) << cupsLastErrorString();
      // cupsPrintFile returns once the job is queued, so the file can be looked for only after the
      // job has completed. The job id names it: job 12 leaves 12.qovm.
      ASSERT_EQ(waitForJob(id), IPP_JSTATE_COMPLETED) << job.name;
      const fs::path made = fs::path(std::getenv("VEMRA_CACHE_DIR")) / (std::to_string(id) + ".qovm");
      ASSERT_TRUE(fs::exists(made)) << job.name;
      // A rename works only within one filesystem and throws otherwise, so the cache and temporary
      // folders must share one.
      fs::rename(made, input(job.name));
    }
  }
  static void TearDownTestSuite() {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
  }

  // The prefix keeps inputs apart from edit outputs, which lie in the same folder.
  static std::string input(const std::string& name) { return (folder_ / ("in-" + name)).string(); }
  static std::string output(const std::string& name) { return (folder_ / name).string(); }

  static inline fs::path folder_;
};

TEST_F(PrintServerEdits, EveryEditOfTheFiltersPrintFilesGivesASoundFile) {
  // Gathers the first body byte of each 0x0B record. Both values must turn up among the inputs, or
  // the edits below would be tried on one line coding only.
  std::set<int> codings;
  for (const auto* name : {"square", "gradient", "white", "whitecolour", "black", "sheetwhite"}) {
    const auto file = checkPrintFile(readFile(input(name)));
    ASSERT_EQ(file.error, "") << name;
    for (const auto& layer : file.layers) {
      for (const auto& r : layer.records) {
        if (r.code == 0x0B) codings.insert(r.body[0]);
      }
    }
  }
  EXPECT_EQ(codings, (std::set<int>{0, 1})) << "raw and PackBits lines";

  const auto in = [](const char* name) { return input(name); };
  const auto out = [](const char* name) { return output(name); };
  // The edits run while this table is being initialised, from top to bottom, as braced
  // initialisers are evaluated in order. "ws" must therefore stand before the reversal and the
  // divide, and "merged" before its split.
  const struct {
    const char* name;
    int result;
    std::vector<std::string> outputs;
  } edits[] = {
      {"stack", QZStackData(in("white").c_str(), in("square").c_str(), 15, out("ws").c_str()), {out("ws")}},
      {"stack of two", QZStackData(in("gradient").c_str(), in("black").c_str(), -1, out("gb").c_str()), {out("gb")}},
      {"one-layer stack", QZStackData_MMB(in("square").c_str(), in("whitecolour").c_str(), 5, 6, out("mmb").c_str()),
       {out("mmb")}},
      {"merge", QZMergeData(in("white").c_str(), in("gradient").c_str(), out("merged").c_str()), {out("merged")}},
      {"split", QZSplitData(in("whitecolour").c_str(), out("sw").c_str(), out("sc").c_str()), {out("sw"), out("sc")}},
      {"split of a merge", QZSplitData(out("merged").c_str(), out("mw").c_str(), out("mc").c_str()),
       {out("mw"), out("mc")}},
      {"reversal", QZReversalData(out("ws").c_str(), out("reversed").c_str(), 2), {out("reversed")}},
      {"divide", QZModifyDivide2(out("ws").c_str(), out("divided").c_str(), 2, 6), {out("divided")}},
      {"PolyE", QZPolyEData(in("sheetwhite").c_str(), out("polye").c_str(), 3), {out("polye")}},
      {"print time", QZPrintTime(in("whitecolour").c_str(), out("time").c_str()), {}},
  };
  for (const auto& edit : edits) {
    EXPECT_EQ(edit.result, 0) << edit.name;
    for (const auto& path : edit.outputs) {
      const auto bytes = readFile(path);
      const auto checked = checkPrintFile(bytes);
      EXPECT_EQ(checked.error, "") << edit.name;
      // What the viewer and the extraction read must take every output.
      EXTRACT_INFO info;
      EXPECT_EQ(QZExtractData(path.c_str(), &info, nullptr, 0), 0) << edit.name << ": " << path;
      // Outputs holding a 0xA6 record are not put through walkStream; the checker and the
      // extraction still cover them.
      if (checked.find(0xA6) == nullptr) {
        EXPECT_EQ(walkStream(bytes).error, "") << edit.name;
      }
    }
  }
  // Splitting the merged file must give back the planes of the two files merged: "mw" those of the
  // white input and "mc" those of the gradient.
  EXPECT_EQ(rastersOf(checkPrintFile(readFile(out("mw")))), rastersOf(checkPrintFile(readFile(in("white")))));
  EXPECT_EQ(rastersOf(checkPrintFile(readFile(out("mc")))), rastersOf(checkPrintFile(readFile(in("gradient")))));
  const auto time = readFile(out("time"));
  // The time file holds a number as text; std::stoi throws if it does not start with one.
  EXPECT_GT(std::stoi(std::string(time.begin(), time.end())), 0);
}

}  // namespace
