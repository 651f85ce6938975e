// The files every editor names, judged before anything is read or written:
// outputs that are one file (or an input) and outputs that are not files are
// refused with codes of their own, inputs that are not regular files are
// refused at once, and each refusal leaves the folder as it was. Then how
// outputs are put in place where the file system cannot swap two names, and
// what a replaced file keeps.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "platform/staging_names.h"

namespace {

namespace fs = std::filesystem;
namespace pf = vemra::printfile;
using namespace vemra::testing;

using Paths = std::vector<std::string>;  // inputs, then outputs
using Names = pf::FileNames;

// One editor as its caller runs it: the inputs it takes (files the fixture
// makes), its outputs, and its codes for the refusals.
struct Editor {
  const char* name;
  std::vector<const char*> inputs;
  int outputs;
  const char* extension;  // of every file in its folder (the preview must end in .png)
  std::function<int(const Paths& paths, const Names& names)> runWith;
  int sameFile, notAFile;
  std::vector<int> inputRefused;  // by input

  int run(const Paths& paths, const Names& names = pf::SystemFileNames()) const { return runWith(paths, names); }
};

template <typename Editor2, typename... Args>
int twoInputs(const Paths& p, const Names& names, Args... args) {
  Editor2 editor;
  editor.SetFileNames(names);
  int r = editor.Open(p[0].c_str(), p[1].c_str(), p[2].c_str());
  if (r >= 0) r = editor.Process(args...);
  const int closed = editor.Close();
  return r < 0 ? r : closed;
}

const std::vector<Editor>& editors() {
  static const std::vector<Editor> list = {
      {"stack", {"white", "colour"}, 1, ".qovm",
       [](auto& p, auto& n) { return pf::StackData(p[0].c_str(), p[1].c_str(), -1, p[2].c_str(), n); }, -2811, -2812,
       {-2801, -2802}},
      {"one-layer stack", {"white", "both"}, 1, ".qovm",
       [](auto& p, auto& n) { return pf::StackDataMMB(p[0].c_str(), p[1].c_str(), 20, 3, p[2].c_str(), n); }, -2811,
       -2812, {-2801, -2802}},
      {"merge", {"white", "colour"}, 1, ".qovm",
       [](auto& p, auto& n) { return pf::MergeData(p[0].c_str(), p[1].c_str(), p[2].c_str(), n); }, -2811, -2812,
       {-2801, -2802}},
      {"special-ink merge", {"special", "colour"}, 1, ".qovm",
       [](auto& p, auto& n) { return twoInputs<pf::CMergeSpecialQop>(p, n); }, -104, -106, {-101, -102}},
      {"split", {"both"}, 2, ".qovm",
       [](auto& p, auto& n) { return pf::SplitData(p[0].c_str(), p[1].c_str(), p[2].c_str(), n); }, -2906, -2907,
       {-2901}},
      {"divide", {"stack"}, 1, ".qovm",
       [](auto& p, auto& n) { return pf::ModifyDivide2(p[0].c_str(), p[1].c_str(), 3, 4, n); }, -3006, -3007,
       {-3001}},
      {"PolyE", {"white"}, 1, ".qovm", [](auto& p, auto& n) { return pf::PolyEData(p[0].c_str(), p[1].c_str(), 2, n); },
       -3106, -3107, {-3101}},
      {"reversal", {"stack"}, 1, ".qovm",
       [](auto& p, auto& n) { return pf::ReversalData(p[0].c_str(), p[1].c_str(), 1, n); }, -3406, -3407, {-3401}},
      {"alternative planes", {"colour"}, 1, ".qovm",
       [](auto& p, auto& n) { return convertWith<pf::CConvOCUA>(n, p[0], p[1]); }, -104, -106, {-101}},
      {"special-ink planes", {"colour"}, 1, ".qovm",
       [](auto& p, auto& n) { return convertWith<pf::CConvSpecial>(n, p[0], p[1], 0); }, -104, -106, {-101}},
      {"print time", {"stack"}, 1, ".txt", [](auto& p, auto& n) { return pf::PrintTime(p[0].c_str(), p[1].c_str(), n); },
       -104, -106, {-101}},
      {"extraction", {"three graphics"}, 1, ".png",
       [](auto& p, auto& n) { return pf::extractData(p[0].c_str(), nullptr, p[1].c_str(), 0, n); },
       QZ_EXTRACT_PNG_IS_INPUT, QZ_EXTRACT_PNG_NOT_A_FILE, {QZ_EXTRACT_UNREADABLE}},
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

TEST_F(EditFiles, TheFilesThatStoodStayUntilEveryOutputIsInPlaceWithOrWithoutNameSwaps) {
  const auto input = (sources_ / "stack").string();
  const Bytes oldWhite = {'o', 'l', 'd', 'w'}, oldColour = {'o', 'l', 'd', 'c'};
  const struct {
    const char* what;
    bool unnamed, swaps, links;
  } systems[] = {{"name swaps", true, true, true},
                 {"no unnamed files", false, true, true},
                 {"no name swaps", true, false, true},
                 {"neither swaps nor links (nor unnamed files)", false, false, false}};
  enum class Failing { kNothing, kColourOutput, kFolderSync };
  for (const auto& system : systems) {
    for (const Failing failing : {Failing::kNothing, Failing::kColourOutput, Failing::kFolderSync}) {
      for (const bool whiteStood : {true, false}) {
        const bool fails = failing != Failing::kNothing;
        const std::string what = std::string(system.what) +
                                 (failing == Failing::kColourOutput ? ", the colour output fails"
                                  : failing == Failing::kFolderSync ? ", the folder cannot be synced"
                                                                    : "") +
                                 (whiteStood ? ", a white file stood" : "");
        const fs::path folder = folder_ / "names";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto white = (folder / "white").string(), colour = (folder / "colour").string();
        if (whiteStood) writeFile(white, oldWhite);
        writeFile(colour, oldColour);
        const auto before = snapshot(folder);
        StagingNames names;
        names.unnamed = system.unnamed;
        names.swaps = system.swaps;
        names.links = system.links;
        if (failing == Failing::kColourOutput) names.failing = "colour";
        names.syncFails = failing == Failing::kFolderSync;
        pf::CSplitQop editor;
        editor.SetFileNames(names);
        ASSERT_EQ(editor.Open(input.c_str(), white.c_str(), colour.c_str()), 0) << what;
        ASSERT_GE(editor.Process(), 0) << what;
        const int closed = editor.Close();
        if (fails) {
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


// A name of `bytes` bytes in the output folder, ending in the editor's extension.
std::string nameOf(const Editor& e, std::size_t bytes, char fill) {
  const std::string extension = e.extension;
  return std::string(bytes - extension.size(), fill) + extension;
}

// The names in a folder.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every name a folder takes (ext4 and most others: 255 bytes) is an output's,
// with a file standing at it or not, with unnamed files or without; a longer
// one is refused before anything is written.
TEST_F(EditFiles, OutputsTakeEveryNameLengthTheFolderTakes) {
  for (const Editor& e : editors()) {
    auto tooLong = inputsFor(e, "too long");
    const auto before = snapshot(folder_ / "too long");
    for (int o = 0; o < e.outputs; ++o) {
      tooLong.push_back((folder_ / "too long" / nameOf(e, 256, o == 0 ? 'o' : 'c')).string());
    }
    EXPECT_LT(e.run(tooLong), 0) << e.name;
    EXPECT_EQ(snapshot(folder_ / "too long"), before) << e.name;

    for (const std::size_t bytes : {240u, 250u, 255u}) {
      for (const bool stood : {false, true}) {
        for (const bool unnamed : {true, false}) {
          // Over a file, the new one has a short name in the commit; without
          // unnamed files, from the start (tried with one editor: the
          // staging is the same for all).
          if ((stood || !unnamed) && bytes != 255) continue;
          if (!unnamed && e.outputs != 2) continue;
          const std::string what = std::string(e.name) + ", " + std::to_string(bytes) + " bytes" +
                                   (stood ? ", over a file" : "") + (unnamed ? "" : ", no unnamed files");
          auto paths = inputsFor(e, "long");
          std::vector<std::string> expected = namesIn(folder_ / "long");
          for (int o = 0; o < e.outputs; ++o) {
            paths.push_back((folder_ / "long" / nameOf(e, bytes, o == 0 ? 'o' : 'c')).string());
            expected.push_back(fs::path(paths.back()).filename().string());
            if (stood) writeFile(paths.back(), Bytes{'o', 'l', 'd'});
          }
          std::sort(expected.begin(), expected.end());
          StagingNames names;
          names.unnamed = unnamed;
          EXPECT_EQ(e.run(paths, names), 0) << what;
          for (int o = 0; o < e.outputs; ++o) {
            const auto written = readFile(paths[e.inputs.size() + static_cast<std::size_t>(o)]);
            EXPECT_FALSE(written.empty() || written == (Bytes{'o', 'l', 'd'})) << what;
          }
          EXPECT_EQ(namesIn(folder_ / "long"), expected) << what;
        }
      }
    }
  }
}

// A process killed while it writes an output, while the outputs take their
// names, after the folder is synced, and after the edit returns: each output
// path holds the file that stood there or the whole new one. Beside them
// nothing is left but in the commit itself, where a short name may hold a
// new file or a replaced one. Every edit is killed at its first write over
// old files; the split, with two outputs, at every moment.
TEST_F(EditFiles, AKilledEditLeavesTheOldFileOrTheNewOneAndNothingElse) {
  using Moment = StagingNames::Moment;
  enum class Kill { kWrite, kNamed, kSwapped, kSynced, kReturned };
  const struct {
    Kill kill;
    const char* what;
  } kills[] = {{Kill::kWrite, "while writing"},
               {Kill::kNamed, "once the new file has a name"},
               {Kill::kSwapped, "once it swapped names with the old one"},
               {Kill::kSynced, "once the folder is synced"},
               {Kill::kReturned, "after the edit returned"}};
  const Bytes old = {'o', 'l', 'd'};
  for (const Editor& e : editors()) {
    const bool everyMoment = e.outputs == 2;
    // What the edit writes when nothing stops it.
    std::vector<Bytes> whole;
    if (everyMoment) {
      auto reference = inputsFor(e, "reference");
      for (int o = 1; o <= e.outputs; ++o) reference.push_back(in(reference, e, "out" + std::to_string(o)));
      ASSERT_EQ(e.run(reference), 0) << e.name;
      for (int o = 0; o < e.outputs; ++o) {
        whole.push_back(readFile(reference[e.inputs.size() + static_cast<std::size_t>(o)]));
      }
    }

    for (const bool stood : {true, false}) {
      for (const auto& k : kills) {
        if (k.kill == Kill::kSwapped && !stood) continue;  // nothing to swap with
        if (!everyMoment && (k.kill != Kill::kWrite || !stood)) continue;
        const std::string what = std::string(e.name) + ", killed " + k.what + (stood ? ", over old files" : "");
        auto paths = inputsFor(e, "killed");
        for (int o = 1; o <= e.outputs; ++o) {
          paths.push_back(in(paths, e, "out" + std::to_string(o)));
          if (stood) writeFile(paths.back(), old);
        }
        const auto inputs = namesIn(folder_ / "killed");
        StagingNames names;
        names.stopAt = k.kill == Kill::kNamed     ? Moment::kNamed
                       : k.kill == Kill::kSwapped ? Moment::kSwapped
                       : k.kill == Kill::kSynced  ? Moment::kSynced
                                                  : Moment::kNone;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          ::alarm(10);
          if (k.kill == Kill::kWrite) {
            // Killed by the first write past the file's first byte.
            ::signal(SIGXFSZ, [](int) { ::raise(SIGKILL); });
            const rlimit size{1, 1};
            ::setrlimit(RLIMIT_FSIZE, &size);
          }
          e.run(paths, names);
          if (k.kill == Kill::kReturned) ::raise(SIGKILL);
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;

        std::size_t shortNames = 0;
        for (const std::string& name : namesIn(folder_ / "killed")) {
          if (std::binary_search(inputs.begin(), inputs.end(), name)) continue;
          const fs::path file = folder_ / "killed" / name;
          bool output = false;
          for (int o = 0; o < e.outputs; ++o) {
            if (file != paths[e.inputs.size() + static_cast<std::size_t>(o)]) continue;
            output = true;
            const Bytes now = readFile(file.string());
            const bool isOld = stood && now == old;
            const bool isNew = everyMoment && now == whole[static_cast<std::size_t>(o)];
            if (k.kill == Kill::kWrite) {
              EXPECT_TRUE(isOld) << what << ": " << name;
            } else if (k.kill == Kill::kReturned) {
              EXPECT_TRUE(isNew) << what << ": " << name;
            } else {
              EXPECT_TRUE(isOld || isNew) << what << ": " << name;
            }
          }
          if (output) continue;
          // In the commit's instant only: a short name of its own.
          ++shortNames;
          EXPECT_TRUE(k.kill != Kill::kWrite && k.kill != Kill::kReturned) << what << ": " << name << " left";
          EXPECT_TRUE(name.size() == 15 && name.starts_with(".vemra-")) << what << ": " << name;
        }
        EXPECT_LE(shortNames, static_cast<std::size_t>(e.outputs)) << what;
        for (int o = 0; o < e.outputs && k.kill == Kill::kReturned; ++o) {
          EXPECT_TRUE(fs::exists(paths[e.inputs.size() + static_cast<std::size_t>(o)])) << what;
        }
        // Where nothing stood, the new file takes the path itself.
        if (k.kill == Kill::kNamed && !stood) {
          EXPECT_EQ(shortNames, 0u) << what;
        }
      }
    }
  }
}

}  // namespace
