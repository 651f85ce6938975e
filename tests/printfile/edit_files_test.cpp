// The files every editor names, judged before anything is read or written:
// outputs that are one file (or an input) and outputs that are not files are
// refused with codes of their own, inputs that are not regular files are
// refused at once, and each refusal leaves the folder as it was. Then how
// outputs are put in place where the file system cannot swap two names, and
// what a replaced file keeps.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/extract.h"
#include "printfile/hand_built_files.h"
#include "printfile/layer_rewrites.h"
#include "printfile/merging.h"
#include "printfile/plane_conversions.h"
#include "printfile/splitting.h"
#include "printfile/staged_output.h"

namespace {

namespace fs = std::filesystem;
namespace pf = vemra::printfile;
using namespace vemra::testing;

// One editor as its caller runs it: the inputs it takes (files the fixture
// makes), its outputs, and its codes for the refusals.
struct Editor {
  const char* name;
  std::vector<const char*> inputs;
  int outputs;
  const char* extension;  // of every file in its folder (the preview must end in .png)
  std::function<int(const std::vector<std::string>& paths)> run;  // inputs, then outputs
  int sameFile, notAFile;
  std::vector<int> inputRefused;  // by input
};

template <typename Editor2, typename... Args>
int twoInputs(const std::vector<std::string>& p, Args... args) {
  Editor2 editor;
  int r = editor.Open(p[0].c_str(), p[1].c_str(), p[2].c_str());
  if (r >= 0) r = editor.Process(args...);
  const int closed = editor.Close();
  return r < 0 ? r : closed;
}

const std::vector<Editor>& editors() {
  static const std::vector<Editor> list = {
      {"stack", {"white", "colour"}, 1, ".qovm",
       [](auto& p) { return pf::StackData(p[0].c_str(), p[1].c_str(), -1, p[2].c_str()); }, -2811, -2812,
       {-2801, -2802}},
      {"one-layer stack", {"white", "both"}, 1, ".qovm",
       [](auto& p) { return pf::StackDataMMB(p[0].c_str(), p[1].c_str(), 20, 3, p[2].c_str()); }, -2811, -2812,
       {-2801, -2802}},
      {"merge", {"white", "colour"}, 1, ".qovm",
       [](auto& p) { return pf::MergeData(p[0].c_str(), p[1].c_str(), p[2].c_str()); }, -2811, -2812,
       {-2801, -2802}},
      {"special-ink merge", {"special", "colour"}, 1, ".qovm", [](auto& p) { return twoInputs<pf::CMergeSpecialQop>(p); },
       -104, -106, {-101, -102}},
      {"split", {"both"}, 2, ".qovm",
       [](auto& p) { return pf::SplitData(p[0].c_str(), p[1].c_str(), p[2].c_str()); }, -2906, -2907, {-2901}},
      {"divide", {"stack"}, 1, ".qovm",
       [](auto& p) { return pf::ModifyDivide2(p[0].c_str(), p[1].c_str(), 3, 4); }, -3006, -3007, {-3001}},
      {"PolyE", {"white"}, 1, ".qovm", [](auto& p) { return pf::PolyEData(p[0].c_str(), p[1].c_str(), 2); }, -3106,
       -3107, {-3101}},
      {"reversal", {"stack"}, 1, ".qovm", [](auto& p) { return pf::ReversalData(p[0].c_str(), p[1].c_str(), 1); },
       -3406, -3407, {-3401}},
      {"alternative planes", {"colour"}, 1, ".qovm", [](auto& p) { return convert<pf::CConvOCUA>(p[0], p[1]); },
       -104, -106, {-101}},
      {"special-ink planes", {"colour"}, 1, ".qovm", [](auto& p) { return convert<pf::CConvSpecial>(p[0], p[1], 0); },
       -104, -106, {-101}},
      {"print time", {"stack"}, 1, ".txt", [](auto& p) { return pf::PrintTime(p[0].c_str(), p[1].c_str()); }, -104,
       -106, {-101}},
      {"extraction", {"three graphics"}, 1, ".png",
       [](auto& p) { return pf::extractData(p[0].c_str(), nullptr, p[1].c_str(), 0); }, QZ_EXTRACT_PNG_IS_INPUT,
       QZ_EXTRACT_PNG_NOT_A_FILE, {QZ_EXTRACT_UNREADABLE}},
  };
  return list;
}

FileSpec fileOf(std::uint8_t flags, std::vector<LayerSpec> layers) {
  FileSpec spec;
  spec.layerFlags = flags;
  spec.layers = std::move(layers);
  return spec;
}

class EditFiles : public EditFolder {
 protected:
  void SetUp() override {
    EditFolder::SetUp();
    sources_ = folder_ / "sources";
    fs::create_directories(sources_);
    auto source = [&](const char* name, const FileSpec& spec) { writeFile((sources_ / name).string(), buildPrintFile(spec)); };
    source("white", fileOf(0x04, {layerOf(false, true, 0, 3, 1)}));
    source("colour", fileOf(0x10, {layerOf(true, false, 0, 3, 2)}));
    source("both", fileOf(0x14, {layerOf(true, true, 0, 3, 3)}));
    source("stack", fileOf(0x14, {layerOf(false, true, 0, 3, 4), layerOf(true, false, 0, 3, 5)}));
    ASSERT_EQ(convert<pf::CConvSpecial>((sources_ / "colour").string(), (sources_ / "special").string(), 0), 0);
    writeFile((sources_ / "three graphics").string(), pf::testing::threeGraphics());
  }

  // A folder of the editor's own holding copies of its inputs, in1 and in2.
  std::vector<std::string> inputsFor(const Editor& e, const std::string& folderName) {
    const fs::path folder = folder_ / folderName;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < e.inputs.size(); ++i) {
      paths.push_back((folder / ("in" + std::to_string(i + 1) + e.extension)).string());
      fs::copy_file(sources_ / e.inputs[i], paths.back());
    }
    return paths;
  }
  static std::string in(const std::vector<std::string>& paths, const Editor& e, const std::string& name) {
    return (fs::path(paths[0]).parent_path() / (name + e.extension)).string();
  }

  fs::path sources_;
};

TEST_F(EditFiles, OutputsThatNameOneFileOrAnInputAreRefusedBeforeAnythingIsWritten) {
  for (const Editor& e : editors()) {
    struct Case {
      std::string what;
      std::function<std::vector<std::string>(const std::vector<std::string>& inputs)> outputs;
    };
    std::vector<Case> cases = {
        {"the first input's path", [&](auto& ins) { return std::vector{ins[0], in(ins, e, "out2")}; }},
        {"the first input spelt another way",
         [&](auto& ins) { return std::vector{(fs::path(ins[0]).parent_path() / "." / fs::path(ins[0]).filename()).string(), in(ins, e, "out2")}; }},
        {"a hard link of the first input",
         [&](auto& ins) {
           fs::create_hard_link(ins[0], in(ins, e, "alias"));
           return std::vector{in(ins, e, "alias"), in(ins, e, "out2")};
         }},
        {"a link to the first input",
         [&](auto& ins) {
           fs::create_symlink(ins[0], in(ins, e, "alias"));
           return std::vector{in(ins, e, "alias"), in(ins, e, "out2")};
         }},
    };
    if (e.inputs.size() == 2) {
      cases.push_back({"the second input's path", [&](auto& ins) { return std::vector{ins[1], in(ins, e, "out2")}; }});
    }
    if (e.outputs == 2) {
      cases.push_back({"both outputs one path", [&](auto& ins) { return std::vector{in(ins, e, "o"), in(ins, e, "o")}; }});
      cases.push_back({"both outputs one path where a file stands", [&](auto& ins) {
                         writeFile(in(ins, e, "o"), Bytes{'o', 'l', 'd'});
                         return std::vector{in(ins, e, "o"), in(ins, e, "o")};
                       }});
      cases.push_back({"both outputs one entry spelt two ways", [&](auto& ins) {
                         const auto folder = fs::path(ins[0]).parent_path();
                         return std::vector{(folder / ("o" + std::string(e.extension))).string(),
                                            (folder / "." / ("o" + std::string(e.extension))).string()};
                       }});
      cases.push_back({"both outputs one entry through a link to its folder", [&](auto& ins) {
                         const auto folder = fs::path(ins[0]).parent_path();
                         fs::create_directory_symlink(folder, folder / "here");
                         return std::vector{(folder / ("o" + std::string(e.extension))).string(),
                                            (folder / "here" / ("o" + std::string(e.extension))).string()};
                       }});
      cases.push_back({"the second output a hard link of the first", [&](auto& ins) {
                         writeFile(in(ins, e, "o"), Bytes{'o', 'l', 'd'});
                         fs::create_hard_link(in(ins, e, "o"), in(ins, e, "alias"));
                         return std::vector{in(ins, e, "o"), in(ins, e, "alias")};
                       }});
      cases.push_back({"the second output a link to the first", [&](auto& ins) {
                         writeFile(in(ins, e, "o"), Bytes{'o', 'l', 'd'});
                         fs::create_symlink(in(ins, e, "o"), in(ins, e, "alias"));
                         return std::vector{in(ins, e, "o"), in(ins, e, "alias")};
                       }});
    }
    for (const Case& c : cases) {
      auto paths = inputsFor(e, "case");
      auto outputs = c.outputs(paths);
      outputs.resize(static_cast<std::size_t>(e.outputs));
      paths.insert(paths.end(), outputs.begin(), outputs.end());
      const auto before = snapshot(folder_ / "case");
      EXPECT_EQ(e.run(paths), e.sameFile) << e.name << ": " << c.what;
      EXPECT_EQ(snapshot(folder_ / "case"), before) << e.name << ": " << c.what;
    }
  }
}

TEST_F(EditFiles, AnOutputReplacesOnlyAFileOrALink) {
  for (const Editor& e : editors()) {
    for (const NotAFile& k : notAFileKinds()) {
      auto paths = inputsFor(e, "k");
      for (int o = 1; o <= e.outputs; ++o) paths.push_back(in(paths, e, "out" + std::to_string(o)));
      k.make(paths.back());
      const auto before = snapshot(folder_ / "k");
      EXPECT_EQ(runBounded([&] { return e.run(paths); }), e.notAFile) << e.name << ": " << k.what;
      EXPECT_EQ(snapshot(folder_ / "k"), before) << e.name << ": " << k.what;
    }
    // A link at an output's name is replaced, not written through.
    auto paths = inputsFor(e, "k");
    std::vector<std::string> victims;
    for (int o = 1; o <= e.outputs; ++o) {
      victims.push_back(in(paths, e, "victim" + std::to_string(o)));
      writeFile(victims.back(), Bytes{'k', 'e', 'e', 'p'});
      paths.push_back(in(paths, e, "out" + std::to_string(o)));
      fs::create_symlink(victims.back(), paths.back());
    }
    ASSERT_EQ(e.run(paths), 0) << e.name;
    for (int o = 1; o <= e.outputs; ++o) {
      EXPECT_EQ(readFile(victims[static_cast<std::size_t>(o - 1)]), (Bytes{'k', 'e', 'e', 'p'})) << e.name;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(paths[e.inputs.size() + static_cast<std::size_t>(o - 1)])))
          << e.name;
    }
  }
}

TEST_F(EditFiles, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
  for (const Editor& e : editors()) {
    for (std::size_t input = 0; input < e.inputs.size(); ++input) {
      for (const char* kind : {"a FIFO", "/dev/zero", "a folder"}) {
        auto paths = inputsFor(e, "i");
        const std::string there = in(paths, e, "there");
        for (int o = 1; o <= e.outputs; ++o) paths.push_back(in(paths, e, "out" + std::to_string(o)));
        if (kind == std::string("a FIFO")) {
          ASSERT_EQ(::mkfifo(there.c_str(), 0666), 0);
          paths[input] = there;
        } else if (kind == std::string("a folder")) {
          fs::create_directory(there);
          paths[input] = there;
        } else {
          paths[input] = kind;
        }
        const auto before = snapshot(folder_ / "i");
        EXPECT_EQ(runBounded([&] { return e.run(paths); }), e.inputRefused[input])
            << e.name << ", input " << input + 1 << ": " << kind;
        EXPECT_EQ(snapshot(folder_ / "i"), before) << e.name << ", input " << input + 1 << ": " << kind;
      }
    }
  }
}

TEST_F(EditFiles, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  for (const Editor& e : editors()) {
    auto paths = inputsFor(e, "owner");
    for (int o = 1; o <= e.outputs; ++o) {
      paths.push_back(in(paths, e, "out" + std::to_string(o)));
      writeFile(paths.back(), Bytes{'o', 'l', 'd'});
      ASSERT_EQ(::chown(paths.back().c_str(), 4242, 4343), 0);
      ASSERT_EQ(::chmod(paths.back().c_str(), 0640), 0);
      // A second name of the file that stood: it keeps the old bytes when a
      // new file takes the path, as it would not if the file were written
      // into (which keeps owner, group and mode trivially).
      fs::create_hard_link(paths.back(), paths.back() + ".second");
    }
    ASSERT_EQ(e.run(paths), 0) << e.name;
    for (int o = 1; o <= e.outputs; ++o) {
      struct stat st {};
      ASSERT_EQ(::stat(paths[paths.size() - static_cast<std::size_t>(o)].c_str(), &st), 0);
      EXPECT_NE(readFile(paths[paths.size() - static_cast<std::size_t>(o)]), (Bytes{'o', 'l', 'd'})) << e.name;
      EXPECT_EQ(readFile(paths[paths.size() - static_cast<std::size_t>(o)] + ".second"), (Bytes{'o', 'l', 'd'}))
          << e.name;
      EXPECT_EQ(st.st_uid, 4242u) << e.name;
      EXPECT_EQ(st.st_gid, 4343u) << e.name;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << e.name;
    }
  }
}

// The renames of a file system as a test wants them: without `swaps`,
// renames with RENAME_EXCHANGE or RENAME_NOREPLACE fail with EINVAL (NFS,
// SMB, FUSE file systems); without `links`, hard links fail with EPERM (FAT
// file systems); putting a new file at `failing` fails as a full or broken
// disk would.
class TestNames : public pf::FileNames {
 public:
  int Exchange(const char* a, const char* b) const override {
    if (!swaps) return fail(EINVAL);
    return failsAt(a, b) ? fail(EIO) : FileNames::Exchange(a, b);
  }
  int RenameNoReplace(const char* from, const char* to) const override {
    if (!swaps) return fail(EINVAL);
    return failsAt(from, to) ? fail(EIO) : FileNames::RenameNoReplace(from, to);
  }
  int Link(const char* from, const char* to) const override { return links ? FileNames::Link(from, to) : fail(EPERM); }
  int Rename(const char* from, const char* to) const override {
    return failsAt(from, to) ? fail(EIO) : FileNames::Rename(from, to);
  }

  bool swaps = true;
  bool links = true;
  std::string failing;

 private:
  bool failsAt(const char* from, const char* to) const {
    return failing == to && std::string(from).find(".part") != std::string::npos;
  }
  static int fail(int error) {
    errno = error;
    return -1;
  }
};

TEST_F(EditFiles, TheFilesThatStoodStayUntilEveryOutputIsInPlaceWithOrWithoutNameSwaps) {
  const auto input = (sources_ / "stack").string();
  const Bytes oldWhite = {'o', 'l', 'd', 'w'}, oldColour = {'o', 'l', 'd', 'c'};
  const struct {
    const char* what;
    bool swaps, links;
  } systems[] = {{"name swaps", true, true}, {"no name swaps", false, true}, {"neither swaps nor links", false, false}};
  for (const auto& system : systems) {
    for (const bool colourFails : {false, true}) {
      for (const bool whiteStood : {true, false}) {
        const std::string what = std::string(system.what) + (colourFails ? ", the colour output fails" : "") +
                                 (whiteStood ? ", a white file stood" : "");
        const fs::path folder = folder_ / "names";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto white = (folder / "white").string(), colour = (folder / "colour").string();
        if (whiteStood) writeFile(white, oldWhite);
        writeFile(colour, oldColour);
        const auto before = snapshot(folder);
        TestNames names;
        names.swaps = system.swaps;
        names.links = system.links;
        if (colourFails) names.failing = colour;
        pf::CSplitQop editor;
        editor.SetFileNames(names);
        ASSERT_EQ(editor.Open(input.c_str(), white.c_str(), colour.c_str()), 0) << what;
        ASSERT_GE(editor.Process(), 0) << what;
        const int closed = editor.Close();
        if (colourFails) {
          EXPECT_EQ(closed, pf::kWriteFailed) << what;
          EXPECT_FALSE(editor.Placed()) << what;
          EXPECT_EQ(snapshot(folder), before) << what << ": the white file put back, nothing left beside";
        } else {
          EXPECT_EQ(closed, 0) << what;
          EXPECT_TRUE(editor.Placed()) << what;
          EXPECT_EQ(checked("names/white").layers.size(), 1u) << what;
          EXPECT_EQ(checked("names/colour").layers.size(), 1u) << what;
          std::vector<std::string> left;
          for (const auto& f : fs::directory_iterator(folder)) left.push_back(f.path().filename().string());
          std::sort(left.begin(), left.end());
          EXPECT_EQ(left, (std::vector<std::string>{"colour", "white"})) << what;
        }
      }
    }
  }
}

TEST_F(EditFiles, AnOutputWhosePlaceIsTakenByAFifoMeanwhileIsNotPutThere) {
  const auto out = path("out");
  writeFile(out, Bytes{'o', 'l', 'd'});
  pf::StagedOutput staged(out.c_str());
  ASSERT_GE(staged.Descriptor().fd, 0);
  ASSERT_EQ(::write(staged.Descriptor().fd, "new", 3), 3);
  fs::remove(out);
  ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
  EXPECT_FALSE(staged.Commit());
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out)));
}

}  // namespace
