// The per-layer rewrites: the divide values of a two-layer file, the PolyE
// levels of a white-under-colour file, and the reversal that prints colour
// before white; raster data passes through unchanged.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/layer_rewrites.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// The base file of most tests here: a white-only layer, then a colour-only one. The tests change
// single fields of it, so a new default here can shift what they expect.
FileSpec whiteThenColour() {
  FileSpec spec;
  spec.layerFlags = 0x14;
  spec.layers = {layerOf(false, true, 0, 3, 1), layerOf(true, false, 1, 3, 2)};
  // A value other than 0, so that the divide test can see the rewrite clear this byte.
  spec.layers[0].start[2] = 9;
  spec.fastMode = true;
  return spec;
}

using LayerRewrites = EditFolder;

// The values are stored as single bytes: 0x1F3 keeps its low byte 0xF3 in the first layer, and 7
// goes into the second.
TEST_F(LayerRewrites, TheDivideRewriteSetsOneValueInEachOfTwoLayers) {
  ASSERT_EQ(pf::ModifyDivide2(write("in", whiteThenColour()).c_str(), path("out").c_str(), 0x1F3, 7), 0);
  const auto in = checked("in"), out = checked("out");
  EXPECT_EQ(out.layers[0].start[2], 0);
  EXPECT_EQ(out.layers[0].start[14], 0xF3);
  EXPECT_EQ(out.layers[1].start[14], 7);
  EXPECT_EQ(rastersOf(out), rastersOf(in));
}

// A soft limit on the size of the files this process writes, for as long as
// the object lives; a write past it fails (the signal it raises is ignored).
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops. By default SIGXFSZ ends the process, so the
  // other order would leave a moment in which a long write could kill the test run.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous_);
    // Starting from the saved limits changes the soft limit alone. The hard limit stays as it was,
    // which lets the destructor raise the soft one again without privileges.
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // Restores in the reverse order: the old limit comes back while the signal is still ignored, and
  // the old handler after it.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another object
  // still relies on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  // What the process had before the constructor ran, kept for the destructor to put back.
  struct rlimit saved_ {};
  struct sigaction previous_ {};
};

// Each failing edit runs twice, first over an existing output, which must keep its bytes, then
// with no output, which must not appear. The folder listing also catches a temporary file that an
// edit failed to remove.
TEST_F(LayerRewrites, AFailedDivideRewriteLeavesTheDestinationAsItWas) {
  FileSpec three = whiteThenColour();
  three.layers.push_back(layerOf(true, false, 9, 2));
  const auto threeLayers = write("three", three);
  FileSpec tall = whiteThenColour();
  // Two layers of 600 lines make the file large enough for half its size to be a limit that stops
  // the output partway.
  tall.layers = {layerOf(false, true, 0, 600, 1), layerOf(true, false, 0, 600, 2)};
  const auto big = write("big", tall);
  const auto bigSize = std::filesystem::file_size(big);
  const auto out = path("out");
  const struct {
    const char* name;
    std::function<int()> edit;
    int code;
  } cases[] = {
      {"three layers", [&] { return pf::ModifyDivide2(threeLayers.c_str(), out.c_str(), 1, 2); }, -3000},
      {"no input", [&] { return pf::ModifyDivide2(path("missing").c_str(), out.c_str(), 1, 2); }, -3001},
      {"an output the file-size limit cuts",
       [&] {
         // The limit lives inside the lambda and ends with the call, so the test's own writes of
         // the old output and its comparisons run without it.
         FileSizeLimit limit(bigSize / 2);
         return pf::ModifyDivide2(big.c_str(), out.c_str(), 1, 2);
       },
       -3000},
  };
  const Bytes before = {'o', 'l', 'd'};
  for (const auto& c : cases) {
    writeFile(out, before);
    EXPECT_EQ(c.edit(), c.code) << c.name;
    EXPECT_EQ(readFile(out), before) << c.name;
    EXPECT_EQ(names(), (std::vector<std::string>{"big", "out", "three"})) << c.name << ": nothing left behind";
    std::filesystem::remove(out);
    EXPECT_EQ(c.edit(), c.code) << c.name;
    EXPECT_EQ(names(), (std::vector<std::string>{"big", "three"})) << c.name;
  }
  // Without the limit the big file divides.
  EXPECT_EQ(pf::ModifyDivide2(big.c_str(), out.c_str(), 1, 2), 0);
  // The same input succeeds once the limit is gone, which shows that the limit caused the failure
  // above and not the file.
  EXPECT_EQ(checked("out").layers.size(), 2u);
}

// One white layer with no colour layer behind it is accepted too. Its byte 14 becomes 14 at level
// 2, and the driver settings in record 0x2D are rewritten along with it.
TEST_F(LayerRewrites, PolyELevelTwoOnAWhiteOnlyFile) {
  FileSpec spec;
  spec.layerFlags = 0x04;
  spec.layers = {layerOf(false, true, 0, 4)};
  spec.passTime = 10;
  spec.fastMode = true;
  ASSERT_EQ(pf::PolyEData(write("in", spec).c_str(), path("out").c_str(), 2), 0);
  const auto out = checked("out");
  EXPECT_EQ(out.layers[0].start[14], 14);
  const auto& settings = out.find(0x2D)->body;
  EXPECT_EQ(settings[9], 3);
  EXPECT_EQ(settings[14], 12);
  EXPECT_EQ(settings[15], 9);
  // Bytes 23 and 24 form one big-endian number: 600 is 0x02 followed by 0x58.
  EXPECT_EQ(checker_detail::be(settings, 23, 2), 600u);
  EXPECT_EQ(out.find(0x90), nullptr);
}

// From 20 up, the expected volumes fit 20 + (volume - 20) * (4 + level) / 4: 120 at level 1 gives
// 20 + 125 = 145, and at level 4 it gives 20 + 200 = 220. The rows with 0, 10 and 19 stay
// unchanged, and 20 marks the edge.
TEST_F(LayerRewrites, PolyEScalesTheWhiteInkVolumeByLevel) {
  const struct {
    std::uint32_t volume;
    int level;
    std::uint32_t expected;
  } cases[] = {{120, 0, 120}, {120, 4, 220}, {120, 1, 145}, {0, 4, 0}, {10, 4, 10}, {19, 3, 19}, {20, 4, 20}};
  for (const auto& c : cases) {
    FileSpec spec = whiteThenColour();
    spec.dotCounts = dotCountBody({}, c.volume, 33);
    ASSERT_EQ(pf::PolyEData(write("in", spec).c_str(), path("out").c_str(), c.level), 0);
    const auto out = checked("out");
    // The white volume is the four-byte big-endian number at offset 128 of the dot-count record,
    // behind the per-ink counts.
    EXPECT_EQ(checker_detail::be(out.find(0x53)->body, 128, 4), c.expected) << c.volume << " at level " << c.level;
    EXPECT_EQ(out.layers[1].start[14], 1);
  }
}

// Every file differs from the accepted one in a single respect, and the two level cases leave the
// file as it is, so each code can be tied to one check.
TEST_F(LayerRewrites, PolyERefusesFilesThatAreNotWhiteUnderColour) {
  FileSpec noWhite = whiteThenColour(), badCount = whiteThenColour(), doubleSet = whiteThenColour(),
           otherLevel = whiteThenColour(), colourFirst = whiteThenColour(), whiteDouble = whiteThenColour(),
           whiteSecond = whiteThenColour(), colourDouble = whiteThenColour();
  noWhite.layerFlags = 0x10;
  // The stated layer count is 1 while two layers are written, so the count no longer fits flags
  // that announce both white and colour.
  badCount.layerCount = 1;
  doubleSet.driverDouble = 1;
  otherLevel.driverLevel = 7;
  std::swap(colourFirst.layers[0], colourFirst.layers[1]);
  whiteDouble.layers[0].start[10] = 1;
  whiteSecond.layers[1] = layerOf(false, true, 1, 3);
  colourDouble.layers[1].start[10] = 2;
  const struct {
    const char* name;
    FileSpec spec;
    int level, code;
  } cases[] = {
      {"no white layer", noWhite, 0, pf::kNoWhiteLayer},
      {"layer count", badCount, 0, pf::kLayersDoNotFitFlags},
      {"double print set", doubleSet, 0, pf::kDriverDoubleSet},
      {"driver level not 5", otherLevel, 0, pf::kDriverNotLevelFive},
      {"colour layer first", colourFirst, 0, pf::kFirstNotWhiteOnly},
      {"white layer doubled", whiteDouble, 0, pf::kFirstDoubleSet},
      {"white second layer", whiteSecond, 0, pf::kSecondNotColourOnly},
      {"colour layer doubled", colourDouble, 0, pf::kSecondDoubleSet},
      {"level 5", whiteThenColour(), 5, pf::kArgumentOutside},
      {"level -1", whiteThenColour(), -1, pf::kArgumentOutside},
  };
  for (const auto& c : cases) {
    const auto in = write("in", c.spec);
    pf::CPolyEQop editor;
    // Opening succeeds even for these files; the refusal comes from Process, which gives the
    // detailed code.
    ASSERT_EQ(editor.Open(in.c_str(), path("scratch").c_str()), 0);
    EXPECT_EQ(editor.Process(c.level), c.code) << c.name;
    editor.Close();
    // The exported function reports -3100 for all of these faults, so the editor class has to be
    // driven directly to tell them apart. A refused edit must leave no output either.
    EXPECT_EQ(pf::PolyEData(in.c_str(), path("out").c_str(), c.level), -3100) << c.name;
    EXPECT_FALSE(exists("out")) << c.name;
  }
}

// The layers swap places and the wait changes owner. Index 2 gives the colour layer a wait of 45,
// and the 33 it had before goes to the white layer, which now prints after it.
TEST_F(LayerRewrites, ReversalPrintsColourFirstAndMovesTheWait) {
  FileSpec spec = whiteThenColour();
  spec.layers[1].start[11] = 1;
  spec.layers[1].start[12] = 33;
  spec.previewPlacement = 1;
  ASSERT_EQ(pf::ReversalData(write("in", spec).c_str(), path("out").c_str(), 2), 0);
  const auto in = checked("in"), out = checked("out");
  ASSERT_EQ(out.layers.size(), 2u);
  // Raster data is compared crosswise, since the first output layer is the second input layer.
  EXPECT_EQ(rastersOf(out.layers[0]), rastersOf(in.layers[1]));
  EXPECT_EQ(rastersOf(out.layers[1]), rastersOf(in.layers[0]));
  EXPECT_EQ(out.layers[0].start[11], 1);
  EXPECT_EQ(out.layers[0].start[12], 45);
  EXPECT_EQ(out.layers[0].start[14], 1);
  EXPECT_EQ(out.layers[1].start[11], 1);
  EXPECT_EQ(out.layers[1].start[12], 33) << "the colour layer's former wait";
  EXPECT_EQ(out.find(0x2C)->body[14], 1);
  EXPECT_EQ(out.preview->body, in.preview->body);
}

// Index 0 stands for no wait: the colour layer's flag in byte 11, its value of 20 in byte 12 and
// the pass value in byte 14 all end at 0.
TEST_F(LayerRewrites, ReversalWithIndexZeroClearsTheColourWait) {
  FileSpec spec = whiteThenColour();
  spec.layers[1].start[11] = 1;
  spec.layers[1].start[12] = 20;
  ASSERT_EQ(pf::ReversalData(write("in", spec).c_str(), path("out").c_str(), 0), 0);
  const auto out = checked("out");
  EXPECT_EQ(out.layers[0].start[11], 0);
  EXPECT_EQ(out.layers[0].start[12], 0);
  EXPECT_EQ(out.layers[0].start[14], 0);
}

// A layer with both colour and white cannot be put on either side of the reversal and has a code
// of its own, -3405.
TEST_F(LayerRewrites, ReversalRefusesMixedLayersAndIndicesOutsideItsTable) {
  FileSpec mixed = whiteThenColour();
  mixed.layers[1] = layerOf(true, true, 0, 2);
  const auto in = write("in", whiteThenColour());
  EXPECT_EQ(pf::ReversalData(write("mixed", mixed).c_str(), path("out").c_str(), 1), -3405);
  EXPECT_EQ(pf::ReversalData(in.c_str(), path("out").c_str(), 5), -3400);
  // 256 would turn into the valid index 0 if it were cut to a byte before the range check, so this
  // case guards the order of those two steps.
  EXPECT_EQ(pf::ReversalData(in.c_str(), path("out").c_str(), 256), -3400);
  EXPECT_EQ(pf::ReversalData(in.c_str(), path("out").c_str(), -1), -3400);
  EXPECT_FALSE(exists("out"));
}

TEST_F(LayerRewrites, ReversalCarriesEachLayersInkFlagsWithIt) {
  // Ink flags (0x73) ahead of each layer's graphic start, behind its
  // compression record and between its lines, each with a body of its own.
  auto ink = [](std::uint8_t tag) { return RecordSpec{0x73, {1, 0, 0, 0, tag, 0, 0, 0}}; };
  struct Layer {
    bool colour;
    std::uint8_t wait;  // its graphic start's wait value in the input
    std::vector<std::uint8_t> before;
  };
  // Builds a layer whose ink-flag bodies are all different, so a record that moved to another
  // layer or another place changes the bytes of the output.
  auto layer = [&](const Layer& l, std::uint8_t tag) {
    LayerSpec spec;
    spec.start = graphicStart(l.colour, !l.colour);
    spec.start[11] = l.wait != 0;
    spec.start[12] = l.wait;
    for (const auto t : l.before) spec.before.push_back(ink(t));
    const int op = l.colour ? 0x57 : 0x5B;
    const std::uint8_t line = tag;
    spec.records = std::vector<RecordSpec>{coding(1),           ink(tag),          lineAt(line),
                                           plane(op, line),     ink(tag + 1),      lineAt(line + 1),
                                           plane(op, line + 1), ink(tag + 2)};
    return spec;
  };
  const struct {
    const char* what;
    std::vector<Layer> layers;
    // Colour layers come first in their input order, then the white ones in theirs: colour, white,
    // colour gives 0, 2, 1.
    std::vector<int> order;  // input layers in the order the output prints them
    std::uint8_t preview = 0;
  } cases[] = {
      {"white, colour", {{false, 0, {10, 11}}, {true, 20, {12}}}, {1, 0}},
      {"white, colour, white", {{false, 5, {10}}, {true, 20, {11, 12}}, {false, 0, {13}}}, {1, 0, 2}},
      {"colour, white, colour after the header's preview",
       {{true, 7, {10}}, {false, 0, {11}}, {true, 33, {12, 13}}},
       {0, 2, 1},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSpec in;
    in.layerFlags = 0x14;
    in.previewPlacement = c.preview;
    for (std::size_t l = 0; l < c.layers.size(); ++l) {
      // Steps of 0x20 keep the tags of different layers apart, as a layer uses its tag and the two
      // numbers after it, and the flags ahead of the graphic starts use 10 to 13.
      in.layers.push_back(layer(c.layers[l], static_cast<std::uint8_t>(0x20 * (l + 1))));
    }
    ASSERT_EQ(pf::ReversalData(write("in", in).c_str(), path("out").c_str(), 2), 0);
    // What the reversal gives, written out: the colour layers with wait 45
    // and pass value 1, the first white layer with the last colour layer's
    // former wait; every layer with all its records where they stood.
    FileSpec expected = in;
    expected.reversalFlag = 1;
    expected.layers.clear();
    std::uint8_t colourWait = 0;
    // The loop leaves the wait of the last colour layer: with waits 7 and 33 in the third case the
    // result is 33.
    for (const auto& l : c.layers) colourWait = l.colour ? l.wait : colourWait;
    bool firstWhite = true;
    for (const int l : c.order) {
      LayerSpec spec = in.layers[static_cast<std::size_t>(l)];
      if (c.layers[static_cast<std::size_t>(l)].colour) {
        spec.start[11] = 1;
        spec.start[12] = 45;
        spec.start[14] = 1;
      } else if (firstWhite) {
        // The first white layer loses its own wait, such as the 5 in the second case, which
        // becomes 20. Later white layers keep theirs.
        spec.start[11] = colourWait != 0;
        spec.start[12] = colourWait;
        firstWhite = false;
      }
      expected.layers.push_back(spec);
    }
    EXPECT_EQ(checked("out").error, "");
    const auto got = readFile(path("out")), want = buildPrintFile(expected);
    // This form of mismatch takes both ends and stops at the shorter range, so outputs of unequal
    // length can be compared without reading past either one.
    const auto [at, _] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(got == want) << "the output differs from byte " << (at - got.begin()) << " on, of "
                             << got.size() << " (" << want.size() << " expected)";
  }
}

}  // namespace
