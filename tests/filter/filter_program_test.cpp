// VemraFilter run by hand, as the print system runs it: exit statuses and
// diagnostics for bad arguments, PPDs, options, raster and spool input, and a
// good page that comes out as a sound print-data stream.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "filter/test_images.h"
#include "pipeline/stream_walker.h"

namespace {

namespace fs = std::filesystem;

struct FilterRun {
  int status = -1;  // exit status, 8 bits
  std::string errors;
  std::vector<std::uint8_t> output;
};

class FilterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vemra-filter-run-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cache");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the filter with the given arguments after the program name; stdin
  // is the input file, or empty.
  FilterRun run(const std::string& arguments, const std::string& ppd = VEMRA_PPD, const std::string& stdinFile = "/dev/null",
          const std::string& queue = "Vemra") {
    const fs::path out = dir_ / "out", err = dir_ / "err";
    const std::string command = "PPD='" + ppd + "' VEMRA_CACHE_DIR='" + (dir_ / "cache").string() + "/' exec -a '" +
                                queue + "' '" VEMRA_FILTER_PROGRAM "' " + arguments + " < '" + stdinFile + "' > '" +
                                out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(("bash -c \"" + escape(command) + "\"").c_str());
    FilterRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err), o(out, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(e), {});
    result.output.assign(std::istreambuf_iterator<char>(o), {});
    return result;
  }
  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\' || c == '$') out += '\\';
      out += c;
    }
    return out;
  }
  fs::path raster(const vemra::testing::RasterSpec& spec) {
    const fs::path path = dir_ / "page.ras";
    vemra::testing::writeTestRaster(path, spec);
    return path;
  }
  static int low8(int code) { return code & 0xFF; }

  fs::path dir_;
};

constexpr const char* kPage = "'PageSize=7x8 QoResolution=1206dpi'";

TEST_F(FilterProgram, AGoodPageBecomesASoundStream) {
  const fs::path page = raster({});
  const FilterRun r = run(std::string("7 user 'shirt job' 2 ") + kPage + " '" + page.string() + "'");
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto walked = vemra::testing::walkStream(r.output);
  EXPECT_EQ(walked.error, "");
  ASSERT_NE(walked.find(0x22), nullptr);
  EXPECT_EQ(std::string(walked.find(0x22)->body.begin(), walked.find(0x22)->body.begin() + 9), "shirt job");
  ASSERT_NE(walked.find(0x05), nullptr);
  EXPECT_EQ(walked.find(0x05)->body[1], 2);
}

TEST_F(FilterProgram, BadInputsGiveTheirExitStatuses) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string ppd;
    int status;
    const char* message;
  };
  const std::string good = raster({}).string();
  const std::string grey = (dir_ / "grey.ras").string();
  vemra::testing::writeTestRaster(grey, {4200, 300, CUPS_CSPACE_K, 8});
  const std::string wide = (dir_ / "wide.ras").string();
  vemra::testing::writeTestRaster(wide, {4201, 300});
  const std::string cut = (dir_ / "cut.ras").string();
  vemra::testing::writeTestRaster(cut, {4200, 1300, CUPS_CSPACE_RGB, 24, 700});
  const Case cases[] = {
      {"too few arguments", "1 user title 1", VEMRA_PPD, 1, "usage"},
      {"missing PPD", std::string("1 user title 1 ") + kPage + " " + good, "/nonexistent.ppd", 1, "PPD"},
      {"page size not offered", "1 user title 1 'PageSize=A4' " + good, VEMRA_PPD, low8(-1105), "-1105"},
      {"grey raster", std::string("1 user title 1 ") + kPage + " " + grey, VEMRA_PPD, 1, "RGB"},
      {"raster wider than the platen", std::string("1 user title 1 ") + kPage + " " + wide, VEMRA_PPD, 1, "wide"},
      {"cut raster", std::string("1 user title 1 ") + kPage + " " + cut, VEMRA_PPD, 1, "ends at line"},
      {"missing raster file", std::string("1 user title 1 ") + kPage + " /nonexistent.ras", VEMRA_PPD, 1,
       "Unable to open raster file"},
  };
  for (const Case& c : cases) {
    const FilterRun r = run(c.arguments, c.ppd);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << "\n" << r.errors;
  }
}

TEST_F(FilterProgram, NoSideImagedMeansNoOutput) {
  const FilterRun r = run(std::string("1 user title 1 'com.apple.print.PrintSettings.PMTotalSidesImaged..n.=0 "
                                "PageSize=7x8' ") + raster({}).string());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.output.empty());
}

TEST_F(FilterProgram, AFileOutputQueueWritesAPublishedPrintFileOnlyWhenTheJobSucceeds) {
  FilterRun r = run(std::string("41 user title 1 ") + kPage + " " + raster({}).string(), VEMRA_PPD, "/dev/null",
              "Vemra_FileOutput");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(r.output.empty());
  const fs::path file = dir_ / "cache" / "41.qovm";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::all);

  r = run(std::string("42 user title 1 ") + kPage + " " + raster({4200, 1300, CUPS_CSPACE_RGB, 24, 700}).string(),
          VEMRA_PPD, "/dev/null", "Vemra_FileOutput");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "42.qovm"));
}

TEST_F(FilterProgram, ASpoolFileCutShortFails) {
  // One record header of 10 lines with only half its pixels, readable, and no end.
  const fs::path spool = dir_ / "cache" / "555.tmp";
  {
    std::ofstream out(spool, std::ios::binary);
    const std::int32_t head[4] = {4200, 10, 4, 0};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    const std::vector<char> pixels(4200 * 5 * 4, 0x40);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  }
  fs::permissions(spool, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const FilterRun r = run("1 user title 1 'PageSize=7x8 QoResolution=1206api QoJobID=555 QoReserved1=3 QoReserved2=-1'");
  EXPECT_EQ(r.status, low8(-998)) << r.errors;
  EXPECT_NE(r.errors.find("-998"), std::string::npos);
  EXPECT_TRUE(fs::exists(spool));  // kept: it was not read completely
}

}  // namespace
