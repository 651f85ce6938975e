// The print-file edit functions through libVemraApi's C interface, on print
// files that the library's own job functions wrote: every edit gives a sound
// file, the edits keep what they promise (layer order, byte-identical raster
// records), failures fall in each function's band and leave nothing behind,
// and a C client gets the same from the family and the model names.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "printfile/api/edit_client.h"
#include "printfile/edit_fixture.h"
#include "printfile/job_files.h"
#include "pipeline/stream_walker.h"
#include "vemra/print_file_tools.h"

namespace {

namespace fs = std::filesystem;
using namespace vemra::testing;

// Drives the exported edits on real job files in a temporary folder of this process and judges the
// results by return code, by the checker and by comparing raster records or whole files. The tests
// get their inputs through input(), which makes a file on first use under a name starting with
// "in-". That prefix is the contract between the helpers: the clean-up after each test keeps such
// files, and the tests that list leftovers skip them. Files named through output() or stacked()
// must therefore not start with it.
class EditApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("vemra-edit-api-" + std::to_string(::getpid()));
    // A folder of the same name may remain from an earlier process that had this id and never
    // reached its clean-up; its old inputs would otherwise be reused.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  void TearDown() override {
    for (const auto& e : fs::directory_iterator(folder_)) {
      if (e.path().filename().string().rfind("in-", 0) != 0) fs::remove(e.path());
    }
  }

  // A job file, made by the job functions the first time a test asks for it
  // (ctest runs each test in a process of its own).
  static std::string input(const std::string& name) {
    const auto path = (folder_ / ("in-" + name)).string();
    // Inputs are shared by the tests of one process, so no test may write to one; a later test
    // would get the changed file.
    if (fs::exists(path)) return path;
    auto files = jobFiles();
    // Added here and not in jobFiles(), so the tests that loop over jobFiles() do not see it;
    // StackingPutsTheFirstFilesLayersFirstAndRefusesMoreThanTen asks for it by name.
    files.push_back({"wide", VEMRA_INK_COLOR_ONLY, Design::ColourSquare, false, 3});
    for (const auto& file : files) {
      if (file.name == name) {
        EXPECT_EQ(makeJobFile(path, file), 0) << name;
      }
    }
    return path;
  }
  static std::string output(const std::string& name) { return (folder_ / name).string(); }
  static CheckedFile sound(const std::string& path) {
    // A failed check is recorded but the file is still returned, so callers that index its layers
    // first assert how many there are.
    auto file = checkPrintFile(readFile(path));
    EXPECT_EQ(file.error, "") << path;
    return file;
  }
  // Stacks first and second into name; the stacked file's path.
  static std::string stacked(const std::string& first, const std::string& second, const std::string& name) {
    EXPECT_EQ(QZStackData(first.c_str(), second.c_str(), -1, output(name).c_str()), 0) << name;
    return output(name);
  }

  static inline fs::path folder_;
};

TEST_F(EditApi, JobFilesAreSoundAndEveryEditOfThemGivesASoundFile) {
  // The job files hold raw and PackBits lines.
  std::set<int> codings;
  for (const auto& file : jobFiles()) {
    const auto checked = sound(input(file.name));
    ASSERT_EQ(checked.layers.size(), 1u) << file.name;
    for (const auto& r : checked.layers[0].records) {
      // The first body byte of a 0x0B record gives the coding of the lines after it. Collecting
      // the values over all job files shows that the edits below meet both codings.
      if (r.code == 0x0B) codings.insert(r.body[0]);
    }
  }
  EXPECT_EQ(codings, (std::set<int>{0, 1}));

  const auto white = input("white"), square = input("square"), gradient = input("gradient"), black = input("black"),
             whiteColour = input("whitecolour");
  const auto whiteSquare = stacked(white, square, "ws"), whiteGradient = stacked(white, gradient, "wg");
  struct Edit {
    std::string name;
    std::function<int(const std::string& out)> run;
  };
  // The edits are gathered as closures first and run later in one loop, so that each output goes
  // through the same checks.
  std::vector<Edit> edits;
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"square", "gradient"}, {"gradient", "black"}, {"white", "square"}, {"whitecolour", "whitecolour"},
           {"black", "white"}}) {
    // The names are copied into the closure because the list of pairs is gone by the time the edit
    // runs.
    edits.push_back({"stack " + a + " " + b, [first = a, second = b](const std::string& out) {
                       return QZStackData(input(first).c_str(), input(second).c_str(), 20, out.c_str());
                     }});
  }
  for (const auto* first : {"square", "white", "black"}) {
    for (const int mode : {0, 6, 8}) {
      edits.push_back({std::string("one-layer stack ") + first, [first, mode](const std::string& out) {
                         return QZStackData_MMB(input(first).c_str(), input("whitecolour").c_str(), 10, mode, out.c_str());
                       }});
    }
  }
  for (const auto* colour : {"square", "gradient", "black"}) {
    edits.push_back({std::string("merge white ") + colour, [colour](const std::string& out) {
                       return QZMergeData(input("white").c_str(), input(colour).c_str(), out.c_str());
                     }});
  }
  for (const auto& file : {whiteColour, whiteSquare, whiteGradient}) {
    edits.push_back({"split " + file, [file](const std::string& out) {
                       // The second output's name is built from the first's, and the loop that
                       // checks the outputs builds it the same way; the two must change together.
                       return QZSplitData(file.c_str(), out.c_str(), (out + "-colour").c_str());
                     }});
    edits.push_back({"reversal " + file, [file](const std::string& out) {
                       return QZReversalData(file.c_str(), out.c_str(), 1);
                     }});
  }
  // PolyE takes layers without a double or pass setting in their byte 10:
  // cut-sheet white, not DTG layers (whose byte 10 holds their repeat count).
  for (int level = 0; level < 5; ++level) {
    edits.push_back({"PolyE", [level](const std::string& out) {
                       return QZPolyEData(input("sheetwhite").c_str(), out.c_str(), level);
                     }});
  }
  edits.push_back({"PolyE of DTG layers", [whiteSquare](const std::string& out) {
                     return QZPolyEData(whiteSquare.c_str(), out.c_str(), 2);
                   }});
  edits.push_back({"divide", [whiteSquare](const std::string& out) {
                     return QZModifyDivide2(whiteSquare.c_str(), out.c_str(), 3, 4);
                   }});

  for (const auto& edit : edits) {
    const auto out = output("out");
    const int r = edit.run(out);
    // The name holds the input's full path, so this matches the reversal of that one file only. A
    // refused edit has no output to check, hence the continue: the path still holds what an
    // earlier edit wrote.
    if (edit.name == "reversal " + whiteColour) {
      EXPECT_EQ(r, -3405) << "a layer of white and colour cannot be reversed";
      continue;
    }
    if (edit.name == "PolyE of DTG layers") {
      EXPECT_EQ(r, -3100);
      continue;
    }
    ASSERT_EQ(r, 0) << edit.name;
    for (const auto& path : {out, out + "-colour"}) {
      // Only a split writes the second path, so it is absent until the first split has run.
      if (!fs::exists(path)) continue;
      const auto bytes = readFile(path);
      const auto checked = checkPrintFile(bytes);
      EXPECT_EQ(checked.error, "") << edit.name;
      // What the viewer and the extraction read must take every output.
      EXTRACT_INFO info;
      EXPECT_EQ(QZExtractData(path.c_str(), &info, nullptr, 0), 0) << edit.name << ": " << path;
      // The pipeline's own stream walker knows no special-ink record; it
      // takes every other output as it takes the job files.
      if (checked.find(0xA6) == nullptr) {
        EXPECT_EQ(walkStream(bytes).error, "") << edit.name;
      }
    }
  }
}

TEST_F(EditApi, StackingPutsTheFirstFilesLayersFirstAndRefusesMoreThanTen) {
  // The layer counts add up: 1 + 1 = 2, 2 + 2 = 4, 4 + 2 = 6 and 6 + 1 = 7. Four and six then make
  // exactly the ten allowed, while four and seven make eleven, one too many.
  const auto two = stacked(input("square"), input("gradient"), "two");
  const auto four = stacked(two, two, "four");
  const auto six = stacked(four, two, "six");
  const auto seven = stacked(six, input("black"), "seven");
  ASSERT_EQ(QZStackData(four.c_str(), six.c_str(), 30, output("ten").c_str()), 0);
  const auto ten = sound(output("ten"));
  ASSERT_EQ(ten.layers.size(), 10u);
  // The expected list is the first file's raster records followed by the second's, so a wrong
  // layer order fails as surely as a changed byte.
  auto expected = rastersOf(sound(four));
  const auto second = rastersOf(sound(six));
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(rastersOf(ten), expected);
  // Layers 0 to 3 come from the first file, so layer 4 is the first of the second file; the 30
  // passed to the stacking call ends up in byte 12 of its start block.
  EXPECT_EQ(ten.layers[4].start[12], 30);

  writeFile(output("eleven"), {'k', 'e', 'p', 't'});
  EXPECT_EQ(QZStackData(four.c_str(), seven.c_str(), -1, output("eleven").c_str()), -2808);
  EXPECT_EQ(readFile(output("eleven")), (Bytes{'k', 'e', 'p', 't'}));
  // Nothing stood at this output path, so the refusal must leave it absent, where the one above
  // had to leave the old content.
  EXPECT_EQ(QZStackData(input("square").c_str(), input("wide").c_str(), -1, output("platens").c_str()), -2809);
  EXPECT_FALSE(fs::exists(output("platens")));
}

TEST_F(EditApi, SplittingAMergeGivesBackBothFilesRasterRecords) {
  const auto white = sound(input("white"));
  for (const auto* colour : {"square", "gradient", "black"}) {
    ASSERT_EQ(QZMergeData(input("white").c_str(), input(colour).c_str(), output("merged").c_str()), 0) << colour;
    ASSERT_EQ(QZSplitData(output("merged").c_str(), output("w").c_str(), output("c").c_str()), 0) << colour;
    // Only the raster records are compared: the promise is that these come back byte for byte, not
    // that the whole files do.
    EXPECT_EQ(rastersOf(sound(output("w"))), rastersOf(white)) << colour;
    EXPECT_EQ(rastersOf(sound(output("c"))), rastersOf(sound(input(colour)))) << colour;
  }
}

TEST_F(EditApi, ReversalPutsTheColourLayersBeforeTheWhiteOnesInTheirOrder) {
  const auto whiteSquare = stacked(input("white"), input("square"), "ws");
  const auto whiteGradient = stacked(input("white"), input("gradient"), "wg");
  const auto four = stacked(whiteSquare, whiteGradient, "wswg");
  ASSERT_EQ(QZReversalData(four.c_str(), output("reversed").c_str(), 4), 0);
  const auto before = sound(four), after = sound(output("reversed"));
  ASSERT_EQ(after.layers.size(), 4u);
  // The stack is white, square, white, gradient at 0 to 3. The colour layers 1 and 3 move to the
  // front and the white layers 0 and 2 follow, each group in its old order, so new layer 1 must
  // equal old layer 3.
  const std::size_t order[] = {1, 3, 0, 2};  // colour layers, then white layers
  for (std::size_t l = 0; l < 4; ++l) {
    EXPECT_EQ(rastersOf(after.layers[l]), rastersOf(before.layers[order[l]])) << l;
  }
}

TEST_F(EditApi, PrintTimeOfTheWorkedExample) {
  // One colour layer of 1000 lines at 1200 dpi on a 14-inch platen: 9 scans.
  FileSpec spec;
  LayerSpec layer;
  layer.start = graphicStart(true, false, 1200);
  layer.bands = bands(0x57, 0, 1000);
  spec.layers.push_back(layer);
  writeFile(output("example"), buildPrintFile(spec));
  ASSERT_EQ(QZPrintTime(output("example").c_str(), output("time").c_str()), 0);
  // The time is bare digits with no line end, both in the file and on standard output, where the
  // second call puts it.
  EXPECT_EQ(readFile(output("time")), (Bytes{'1', '3'}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(VemraPrintTime(output("example").c_str(), ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "13");
}

TEST_F(EditApi, AFailedEditFallsInItsBandAndLeavesNothingBehind) {
  const auto square = input("square");
  // All the calls below aim at this one file, so a single look at it and at the folder afterwards
  // covers every failure.
  writeFile(output("out"), {'o', 'l', 'd'});
  EXPECT_EQ(QZStackData(square.c_str(), output("missing").c_str(), -1, output("out").c_str()), -2802);
  EXPECT_EQ(QZMergeData(square.c_str(), square.c_str(), output("out").c_str()), -2806);
  EXPECT_EQ(QZSplitData(square.c_str(), output("out").c_str(), output("out2").c_str()), -2905);
  EXPECT_EQ(QZPolyEData(square.c_str(), output("out").c_str(), 0), -3100);
  EXPECT_EQ(QZReversalData(square.c_str(), output("out").c_str(), 9), -3400);
  EXPECT_EQ(QZStackData_MMB(square.c_str(), square.c_str(), 0, 0, output("out").c_str()), -2800);
  EXPECT_EQ(readFile(output("out")), (Bytes{'o', 'l', 'd'}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder_)) {
    if (e.path().filename().string().rfind("in-", 0) != 0) left.push_back(e.path().filename().string());
  }
  // Besides the old file nothing may remain: neither the split's second output nor a temporary
  // file of any of the edits.
  EXPECT_EQ(left, (std::vector<std::string>{"out"}));
}

TEST_F(EditApi, AnEditWhoseOutputsAreOneFileIsRefusedBeforeItWritesAnything) {
  const auto merged = output("merged");
  ASSERT_EQ(QZMergeData(input("white").c_str(), input("square").c_str(), merged.c_str()), 0);
  const auto original = readFile(merged);
  // A split into one file would keep only the colour planes.
  EXPECT_EQ(QZSplitData(merged.c_str(), output("o").c_str(), output("o").c_str()), -2906);
  EXPECT_FALSE(fs::exists(output("o")));
  writeFile(output("o"), {'o', 'l', 'd'});
  // The same file spelled another way, and this time it exists: comparing the two paths as text
  // would miss it.
  EXPECT_EQ(VemraSeparateData(merged.c_str(), output("o").c_str(), (folder_ / "." / "o").c_str()), -2906);
  EXPECT_EQ(readFile(output("o")), (Bytes{'o', 'l', 'd'}));
  // An output that is also the edit's input is refused too, with a code of each function's own,
  // and the merged file must come through unchanged.
  EXPECT_EQ(QZReversalData(merged.c_str(), merged.c_str(), 0), -3406);
  EXPECT_EQ(QZStackData(merged.c_str(), input("square").c_str(), -1, merged.c_str()), -2811);
  EXPECT_EQ(QZPrintTime(merged.c_str(), merged.c_str()), -104);
  EXPECT_EQ(readFile(merged), original);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder_)) {
    if (e.path().filename().string().rfind("in-", 0) != 0) left.push_back(e.path().filename().string());
  }
  // A folder is listed in no particular order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"merged", "o"}));
}

TEST_F(EditApi, ACClientGetsTheSameFilesFromTheFamilyAndTheModelNames) {
  // The two runs differ only in the prefix and the family of names, so their outputs can be
  // compared pair by pair. The white file is the cut-sheet one because the client also hands it to
  // PolyE, which refuses DTG layers.
  const auto family = clientRunEdits(folder_.c_str(), "qz-", input("sheetwhite").c_str(), input("square").c_str(),
                                     input("whitecolour").c_str(), 0);
  const auto model = clientRunEdits(folder_.c_str(), "vemra-", input("sheetwhite").c_str(), input("square").c_str(),
                                    input("whitecolour").c_str(), 1);
  for (int i = 0; i < CLIENT_EDITS; ++i) {
    EXPECT_EQ(family.results[i], 0) << i;
    EXPECT_EQ(model.results[i], 0) << i;
  }
  for (int i = 0; i < clientOutputCount; ++i) {
    const auto qz = readFile(output(std::string("qz-") + clientOutputs[i]));
    // Two empty results would compare equal, so the content is checked before the comparison.
    EXPECT_FALSE(qz.empty()) << clientOutputs[i];
    EXPECT_EQ(qz, readFile(output(std::string("vemra-") + clientOutputs[i]))) << clientOutputs[i];
    if (std::string(clientOutputs[i]).ends_with(".qovm")) {
      EXPECT_EQ(checkPrintFile(qz).error, "") << clientOutputs[i];
    }
  }
}

}  // namespace
