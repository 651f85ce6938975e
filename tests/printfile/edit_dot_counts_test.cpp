// Every edit of print files that the job functions wrote, of every ink set,
// and of the alternative-plane and special-ink files the plane conversions
// make of them: an edit either gives a sound file whose dot-count records
// hold the dots of its planes (counted here from the decoded planes) and
// every plane of its inputs, or a code other than 0 with its destination as
// it was. Small pages (64 lines) and one set of inputs for all the edits keep
// it quick.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/job_files.h"
#include "printfile/merging.h"
#include "printfile/plane_conversions.h"
#include "printfile/plane_dots.h"

namespace {

namespace fs = std::filesystem;
namespace pf = vemra::printfile;
using namespace vemra::testing;

const Bytes kStood = {'o', 'l', 'd'};

// What an edit's outputs are held against.
struct Check {
  std::vector<std::string> sources;  // the outputs together hold every raster record of these
  bool whiteBlended = false;         // white counts are blended, not the planes'
  bool staged = true;                // an exported function: a failure leaves the destination as it was

  Check& blended() {
    whiteBlended = true;
    return *this;
  }
  Check& unstaged() {
    staged = false;
    return *this;
  }
};
Check planesOf(std::vector<std::string> sources) {
  Check check;
  check.sources = std::move(sources);
  return check;
}

class EveryEdit : public EditFolder {
 protected:
  void SetUp() override {
    EditFolder::SetUp();
    // The job files of every ink set (the gradient is left out: its planes
    // are those of the square, only busier).
    for (const auto& file : jobFiles()) {
      if (std::string(file.name) == "gradient") continue;
      ASSERT_EQ(makeJobFile(path(file.name), file), 0) << file.name;
      inputs_.push_back(file.name);
    }
    // Files of the other plane kinds, and a two-layer file (white, then colour).
    const struct {
      const char* name;
      std::function<int(const std::string&)> make;
    } derived[] = {
        {"ocua-whitecolour", [&](const std::string& out) { return convert<pf::CConvOCUA>(path("whitecolour"), out); }},
        {"ocua-square", [&](const std::string& out) { return convert<pf::CConvOCUA>(path("square"), out); }},
        {"special0-square", [&](const std::string& out) { return convert<pf::CConvSpecial>(path("square"), out, 0); }},
        {"special1-black", [&](const std::string& out) { return convert<pf::CConvSpecial>(path("black"), out, 1); }},
        {"special0-whitecolour",
         [&](const std::string& out) { return convert<pf::CConvSpecial>(path("whitecolour"), out, 0); }},
        {"white-square",
         [&](const std::string& out) {
           return pf::StackData(path("white").c_str(), path("square").c_str(), -1, out.c_str());
         }},
    };
    for (const auto& d : derived) {
      ASSERT_GE(d.make(path(d.name)), 0) << d.name;
      inputs_.push_back(d.name);
    }
    for (const auto& name : inputs_) {
      const auto file = checked(name);
      ASSERT_EQ(dotsDisagree(file), "") << name << ": the inputs hold the dots of their planes";
      rasters_[name] = rastersOf(file);
    }
    inputNames_ = inputs_;
    std::sort(inputNames_.begin(), inputNames_.end());
  }

  // The raster records of inputs together, in one order.
  std::vector<Raster> rastersOfInputs(const std::vector<std::string>& inputs) const {
    std::vector<Raster> all;
    for (const auto& name : inputs) all.insert(all.end(), rasters_.at(name).begin(), rasters_.at(name).end());
    std::sort(all.begin(), all.end());
    return all;
  }

  // Runs an edit into outputs (each first holding kStood) and checks each
  // output: sound, with the dots of its planes; or, when the edit fails, as
  // it was. A public editor class (no exported function) may leave what it
  // wrote when it fails, which is not looked at.
  void expectCountsMatch(const std::string& name, const std::vector<std::string>& outputs,
                         const std::function<int()>& edit, const Check& check = Check()) {
    for (const auto& out : outputs) writeFile(path(out), kStood);
    const int r = edit();
    std::vector<Raster> written;
    for (const auto& out : outputs) {
      if (r != 0) {
        if (check.staged) {
          EXPECT_EQ(readFile(path(out)), kStood) << name << " (" << r << "): " << out << " changed";
        }
        continue;
      }
      ++made_;
      const auto file = checkPrintFile(readFile(path(out)));
      if (!file.error.empty()) {
        ADD_FAILURE() << name << ": " << out << ": " << file.error;
        continue;
      }
      EXPECT_EQ(dotsDisagree(file, !check.whiteBlended), "") << name << ": " << out;
      const auto rasters = rastersOf(file);
      written.insert(written.end(), rasters.begin(), rasters.end());
    }
    if (r == 0 && !check.sources.empty()) {
      std::sort(written.begin(), written.end());
      EXPECT_TRUE(written == rastersOfInputs(check.sources)) << name << ": planes lost or changed";
    }
    for (const auto& out : outputs) fs::remove(path(out));
    EXPECT_EQ(names(), inputNames_) << name << ": something left behind";
  }

  // A public editor class of two inputs, as 0 or its code.
  template <typename Editor>
  int runEditor(const std::string& first, const std::string& second, const std::string& out) {
    Editor editor;
    int r = editor.Open(path(first).c_str(), path(second).c_str(), path(out).c_str());
    if (r >= 0) r = editor.Process();
    editor.Close();
    if (r >= 0 && editor.OutputFailed()) r = pf::kWriteFailed;
    return std::min(r, 0);
  }

  std::vector<std::string> inputs_, inputNames_;
  std::map<std::string, std::vector<Raster>> rasters_;
  int made_ = 0;  // outputs made and checked
};

TEST_F(EveryEdit, KeepsTheCountsOfItsPlanesOrFailsAndLeavesItsDestination) {
  // One input.
  for (const auto& in : inputs_) {
    const auto input = path(in);
    expectCountsMatch(
        "split " + in, {"out-white", "out-colour"},
        [&] { return pf::SplitData(input.c_str(), path("out-white").c_str(), path("out-colour").c_str()); },
        planesOf({in}));
    expectCountsMatch(
        "divide " + in, {"out"}, [&] { return pf::ModifyDivide2(input.c_str(), path("out").c_str(), 1, 2); },
        planesOf({in}));
    expectCountsMatch(
        "reversal " + in, {"out"}, [&] { return pf::ReversalData(input.c_str(), path("out").c_str(), 1); },
        planesOf({in}));
    expectCountsMatch(
        "PolyE " + in, {"out"}, [&] { return pf::PolyEData(input.c_str(), path("out").c_str(), 2); },
        planesOf({in}));
    // The conversions are public classes, which give a byte count when they succeed.
    expectCountsMatch(
        "OCUA " + in, {"out"}, [&] { return std::min(convert<pf::CConvOCUA>(input, path("out")), 0); },
        Check().unstaged());
    for (const int mode : {0, 1}) {
      expectCountsMatch(
          "special " + std::to_string(mode) + " " + in, {"out"},
          [&] { return std::min(convert<pf::CConvSpecial>(input, path("out"), mode), 0); }, Check().unstaged());
    }
  }

  // Two inputs: each file stacked on itself and under a two-layer file, and
  // under the one-layer white-and-colour file in the one-layer stack; each
  // merged with every file that has one layer of colour or converted planes.
  const std::vector<std::string> oneLayerColour = {"square", "black", "ocua-square", "special0-square",
                                                   "special1-black"};
  for (const auto& first : inputs_) {
    for (const auto& second : {first, std::string("white-square")}) {
      expectCountsMatch(
          "stack " + first + " " + second, {"out"},
          [&] { return pf::StackData(path(first).c_str(), path(second).c_str(), 20, path("out").c_str()); },
          planesOf({first, second}));
    }
    // The one-layer stack blends the white counts by its mode (how much
    // white each layer now lays): only its other counts are the planes'.
    expectCountsMatch(
        "one-layer stack " + first, {"out"},
        [&] { return pf::StackDataMMB(path(first).c_str(), path("whitecolour").c_str(), 10, 6, path("out").c_str()); },
        planesOf({first, "whitecolour"}).blended());
    for (const auto& second : oneLayerColour) {
      expectCountsMatch(
          "merge " + first + " " + second, {"out"},
          [&] { return pf::MergeData(path(first).c_str(), path(second).c_str(), path("out").c_str()); },
          planesOf({first, second}));
      expectCountsMatch(
          "special merge " + first + " " + second, {"out"},
          [&] { return runEditor<pf::CMergeSpecialQop>(first, second, "out"); },
          planesOf({first, second}).unstaged());
    }
  }
  EXPECT_GE(made_, 80);
}

}  // namespace
