// The exported edit functions' side of the frame: every editor code in each
// function's band, and what a failed or successful edit leaves at its output
// paths.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/layer_rewrites.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;
using F = pf::EditFunction;

// A code of zero or above comes out as 0 from all eight functions, and print time passes a
// negative code on unchanged. The other functions move it into their own hundred, which the first
// three share: -103 becomes -2803 for stack and -3403 for reversal. A code with no entry of its
// own there, such as -412, falls back to the round number, -2800 or -3400.
TEST(EditCodes, EachEditorCodeFallsInEachFunctionsBand) {
  // Columns: stack, merge, one-layer stack, split, divide, PolyE, reversal, print time.
  const struct {
    int editor;
    // The rows probe the ranges at both edges. For the first three columns -201 to -250 gives
    // -2804 and -251 to -300 gives -2805, which tells a bad first input from a bad second one. The
    // later functions have a single input and give one code for both halves, such as -2904 for
    // split.
    std::array<int, 8> exported;
  } rows[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {17, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-101, {-2801, -2801, -2801, -2901, -3001, -3101, -3401, -101}},
      {-102, {-2802, -2802, -2802, -2902, -3002, -3102, -3402, -102}},
      {-103, {-2803, -2803, -2803, -2903, -3003, -3103, -3403, -103}},
      {-105, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -105}},
      {-201, {-2804, -2804, -2804, -2904, -3004, -3104, -3404, -201}},
      {-207, {-2804, -2804, -2804, -2904, -3004, -3104, -3404, -207}},
      {-250, {-2804, -2804, -2804, -2904, -3004, -3104, -3404, -250}},
      {-251, {-2805, -2805, -2805, -2904, -3004, -3104, -3404, -251}},
      {-257, {-2805, -2805, -2805, -2904, -3004, -3104, -3404, -257}},
      {-300, {-2805, -2805, -2805, -2904, -3004, -3104, -3404, -300}},
      {-301, {-2806, -2806, -2806, -2905, -3005, -3105, -3405, -301}},
      {-307, {-2806, -2806, -2806, -2905, -3005, -3105, -3405, -307}},
      {-350, {-2806, -2806, -2806, -2905, -3005, -3105, -3405, -350}},
      {-351, {-2807, -2807, -2807, -2905, -3005, -3105, -3405, -351}},
      {-355, {-2807, -2807, -2807, -2905, -3005, -3105, -3405, -355}},
      {-400, {-2807, -2807, -2807, -2905, -3005, -3105, -3405, -400}},
      {-401, {-2808, -2800, -2808, -2900, -3000, -3100, -3400, -401}},
      {-402, {-2809, -2809, -2809, -2900, -3000, -3100, -3400, -402}},
      {-403, {-2810, -2810, -2800, -2900, -3000, -3100, -3400, -403}},
      {-404, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -404}},
      {-409, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -409}},
      {-412, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -412}},
      {-414, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -414}},
      {-1, {-2800, -2800, -2800, -2900, -3000, -3100, -3400, -1}},
  };
  // Must stay in the order of the table's columns, because f indexes both this list and the row's
  // exported codes.
  const F functions[] = {F::Stack, F::Merge, F::StackMMB, F::Split, F::ModifyDivide2, F::PolyE, F::Reversal, F::PrintTime};
  for (const auto& row : rows) {
    for (std::size_t f = 0; f < std::size(functions); ++f) {
      EXPECT_EQ(pf::ExportedCode(functions[f], row.editor), row.exported[f]) << "editor code " << row.editor
                                                                            << ", function " << f;
    }
  }
}

// Two layers make this a valid input for split and reversal, while merge refuses it as the colour
// file. Tests below rely on both.
FileSpec whiteColour() {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(false, true, 0, 3, 1), layerOf(true, false, 0, 3, 2)};
  return spec;
}

using EditOutputs = EditFolder;

// Each edit runs twice, first with old files at the output paths, which must survive byte for
// byte, then with the paths free, which must stay free.
TEST_F(EditOutputs, AFailedEditLeavesNoOutputAndKeepsAFileThatStoodThere) {
  const auto good = write("good", whiteColour());
  writeFile(path("bad"), Bytes{'#', '#', 0, 0x56});
  const Bytes before = {'o', 'l', 'd'};
  const auto bad = path("bad"), out = path("out"), other = path("other");
  const struct {
    const char* name;
    // Kept as a callable so that the loop can run it twice. The lambdas capture the path strings
    // by reference, so those must be declared before the table and outlive it.
    std::function<int()> edit;
    int code;
  } cases[] = {
      {"stack, bad second file", [&] { return pf::StackData(good.c_str(), bad.c_str(), -1, out.c_str()); }, -2805},
      {"stack, no first file", [&] { return pf::StackData("", good.c_str(), -1, out.c_str()); }, -2801},
      {"one-layer stack", [&] { return pf::StackDataMMB(bad.c_str(), good.c_str(), 0, 0, out.c_str()); }, -2804},
      {"merge, a two-layer file as the colour file", [&] { return pf::MergeData(good.c_str(), good.c_str(), out.c_str()); }, -2807},
      {"split, bad input", [&] { return pf::SplitData(bad.c_str(), out.c_str(), other.c_str()); }, -2904},
      {"PolyE level 7", [&] { return pf::PolyEData(good.c_str(), out.c_str(), 7); }, -3100},
      {"reversal, no input", [&] { return pf::ReversalData(path("none").c_str(), out.c_str(), 0); }, -3401},
  };
  for (const auto& c : cases) {
    writeFile(out, before);
    writeFile(other, before);
    EXPECT_EQ(c.edit(), c.code) << c.name;
    EXPECT_EQ(readFile(out), before) << c.name;
    EXPECT_EQ(readFile(other), before) << c.name;
    // The lists are compared in order, so the expected names are alphabetical. A temporary file
    // left in the folder would show up here as an extra name.
    EXPECT_EQ(names(), (std::vector<std::string>{"bad", "good", "other", "out"})) << c.name << ": nothing left behind";
    // Clears the paths for the second run, where a failed edit has nothing to preserve and must
    // create nothing.
    std::filesystem::remove(out);
    std::filesystem::remove(other);
    EXPECT_NE(c.edit(), 0) << c.name;
    EXPECT_EQ(names(), (std::vector<std::string>{"bad", "good"})) << c.name;
  }
}

TEST_F(EditOutputs, AnOutputThatCannotBeCreatedIsTheOutputsOpenCode) {
  const auto good = write("good", whiteColour());
  const auto nowhere = path("no/such/folder/out");
  EXPECT_EQ(pf::StackData(good.c_str(), good.c_str(), -1, nowhere.c_str()), -2803);
  // The first output could be created and only the second cannot, so the folder listing below also
  // shows that no "w" stays behind.
  EXPECT_EQ(pf::SplitData(good.c_str(), path("w").c_str(), nowhere.c_str()), -2903);
  EXPECT_EQ(pf::ReversalData(good.c_str(), nullptr, 0), -3402);
  EXPECT_EQ(names(), (std::vector<std::string>{"good"}));
}

TEST_F(EditOutputs, ASplitPutsBothOutputsInPlaceOrNeither) {
  const auto in = write("in", whiteColour());
  const Bytes before = {'o', 'l', 'd'};
  writeFile(path("white"), before);
  // The colour output cannot take the place of a folder: refused before
  // anything is written (the put-back of a white output already in place is
  // in edit_files_test.cpp).
  std::filesystem::create_directory(path("colour"));
  // -2907 comes from none of the rows in the code table above; it is the split's answer when an
  // output cannot be put in place.
  EXPECT_EQ(pf::SplitData(in.c_str(), path("white").c_str(), path("colour").c_str()), -2907);
  EXPECT_EQ(readFile(path("white")), before) << "the white output was left as it was";
  EXPECT_TRUE(std::filesystem::is_directory(path("colour")));
  EXPECT_EQ(names(), (std::vector<std::string>{"colour", "in", "white"}));
  // With the old white file gone, the same refusal must not leave a new one in its place.
  std::filesystem::remove(path("white"));
  EXPECT_EQ(pf::SplitData(in.c_str(), path("white").c_str(), path("colour").c_str()), -2907);
  EXPECT_EQ(names(), (std::vector<std::string>{"colour", "in"})) << "no white output of its own either";
}

TEST_F(EditOutputs, AnOutputKeepsTheModeOfTheFileItReplaces) {
  const auto in = write("in", whiteColour());
  writeFile(path("out"), Bytes{'o', 'l', 'd'});
  std::filesystem::permissions(path("out"), std::filesystem::perms(0640));
  // Has to stop the test on failure: a failed edit keeps the old file, whose mode is 0640 already,
  // and the check below would then pass without proving anything.
  ASSERT_EQ(pf::ReversalData(in.c_str(), path("out").c_str(), 1), 0);
  EXPECT_EQ(std::filesystem::status(path("out")).permissions(), std::filesystem::perms(0640));
  // A new output has the mode of any new file.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(pf::ReversalData(in.c_str(), path("new").c_str(), 1), 0);
  // The process mask can only be read by setting another, which is why it was set and put back
  // above. With a mask of 022 the expected mode is 0644, which differs from the 0640 kept by the
  // replaced file.
  EXPECT_EQ(std::filesystem::status(path("new")).permissions(), std::filesystem::perms(0666 & ~mask));
}

TEST_F(EditOutputs, AnEditOntoItsOwnInputIsRefusedAndTheInputKept) {
  const auto in = write("in", whiteColour());
  const auto original = readFile(in);
  // The input is a valid file that reverses without error to another path below, so the refusal is
  // due to the shared path alone.
  EXPECT_EQ(pf::ReversalData(in.c_str(), in.c_str(), 1), -3406);
  EXPECT_EQ(readFile(in), original);
  EXPECT_EQ(names(), (std::vector<std::string>{"in"}));
  // Written elsewhere, the edit replaces the file at its path.
  writeFile(path("out"), Bytes{'o', 'l', 'd'});
  ASSERT_EQ(pf::ReversalData(in.c_str(), path("out").c_str(), 1), 0);
  const auto reversed = checked("out");
  // Stops here on a wrong count, since the next check indexes the first layer.
  ASSERT_EQ(reversed.layers.size(), 2u);
  EXPECT_EQ(reversed.layers[0].start[0], 1) << "the colour layer now first";
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

}  // namespace
