// The job-option record: validation codes in their order, normalisation,
// print time, whiteness, the print-time display and the working records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/options/job_options.h"

namespace vemra::pipeline {
namespace {

using Edit = std::function<void(_VEMRA_OPTION&)>;

// A valid DTG job in white plus colour at 1212.
_VEMRA_OPTION validOption() {
  // Fields not set below stay zero: no output path, no pause or divide, side-file mode 0, no
  // reserved1 flags. A case therefore differs from a valid job only in what its edit names.
  _VEMRA_OPTION o{};
  o.copies = 1;
  std::strcpy(o.jobName, "shirt.png");
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 1;
  o.ink = VEMRA_INK_WHITE_COLOR;
  o.resolution = VEMRA_RESOLUTION_1212;
  // 5 lies within 1212's range of 1 to 9 and is also the highest that white at 12HQ accepts. Plain
  // DTG at 1209 stops at 3 and at 1206 refuses 2, so validation cases that move there with white
  // ink set their own highlight.
  o.highlight = 5;
  o.mask = 3;
  // 10 is also what modifyOption forces on plain DTG jobs with white ink, so this default does not
  // change under normalisation.
  o.inkVolume = 10;
  // Valid for DTG but above CutSheet's limit of 2, which is why the cutSheet edit lowers it.
  o.minimumWhite = 3;
  o.choke = 2;
  o.transparentColor = 0xFFFFFF;
  return o;
}

// Starts from a fresh valid record on each call, so edits of one case cannot leak into the next.
// The edit runs last and overrides the defaults.
_VEMRA_OPTION edited(const Edit& edit) {
  _VEMRA_OPTION o = validOption();
  edit(o);
  return o;
}

// Fills a fixed-width field the way the record stores it: text first, zeros behind. Text as long
// as the field or longer is cut at the width and leaves no terminator, so readers must go by the
// width.
void setText(char* field, std::size_t width, const std::string& text) {
  // Clearing first removes the tail of a longer earlier text, such as the default job name.
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Changes the ink alone; the white settings keep their valid values. Cases can then show which of
// them still count without white: highlight 0 passes, while a mask past its table is refused even
// here.
const Edit colourOnly = [](_VEMRA_OPTION& o) { o.ink = VEMRA_INK_COLOR_ONLY; };
// CutSheet allows minimum white up to 2 only.
const Edit cutSheet = [](_VEMRA_OPTION& o) {
  o.printMethod = VEMRA_METHOD_CUTSHEET;
  o.minimumWhite = 2;
};
// Sets one bit and keeps the others, so it can be combined with edits that set other reserved1
// flags before it. An edit that assigns reserved1 outright after it would clear the bit.
const Edit alternate = [](_VEMRA_OPTION& o) { o.reserved1 |= VEMRA_RESERVED1_ALTERNATE_MODE; };

// Chains edits into one, applied from left to right, so a later edit wins. For example, cutSheet
// sets minimum white to 2 and the next edit can raise it to 3 to provoke -1117.
Edit all(std::initializer_list<Edit> edits) {
  // Copied into a vector because the initializer list's elements live only as long as the call's
  // full expression, while the returned edit is run later from the case table.
  std::vector<Edit> list(edits);
  return [list](_VEMRA_OPTION& o) {
    for (const Edit& edit : list) edit(o);
  };
}

// One record edit and the code checkOption must return for it, 0 meaning accepted. The last two
// members have defaults so that ordinary cases can leave them out.
struct CheckCase {
  const char* name;
  Edit edit;
  int expected;
  // Lenient checking accepts two values that are otherwise refused: resolution 0606 for DTG and
  // minimum white 0.
  bool lenient = false;
  // Bit 0 lets DTG use 0606 and bit 1 allows minimum white 0, each without lenient checking.
  int setupMode = 0;
};

// Gives a test its own folder, named after the process and the test, so that test processes
// running side by side do not share side files.
class SideFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("vemra-options-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Returns the full path as text, ready for the record's fixed-width path field. The file is
  // closed by the end of the writing statement, so checkOption sees all of its bytes. An empty
  // vector makes an empty file.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::filesystem::path folder_;
};

// A record can break several rules, but only the first one met is reported, so callers depend on
// the order of the checks. Cases with two wrong fields fix that order: copies before method,
// method before page size, saturation before contrast, yellow before black. The size of a code
// says nothing about its place: a bad method, -1148, is reported ahead of a bad page size, -1105.
TEST(CheckOption, CodesInTheirOrder) {
  // Limits are tested on both sides, as with copies 999 and 1000. Some fields count only when
  // something switches them on: pause span 61 passes while pause is off, and platen height 8
  // passes unless it is marked as given, or when the method is CutSheet. Highlight limits depend
  // on the resolution, divide and the mode: DTG at 1212 takes 9, but 13 with divide. Extended
  // choke moves the range as well as its top, so 14 is accepted and 3 is refused.
  const CheckCase cases[] = {
      {"valid", [](_VEMRA_OPTION&) {}, 0},
      {"output path is a folder", [](_VEMRA_OPTION& o) { setText(o.outputPath, 260, "/tmp"); }, -1101},
      {"output path names a new file",
       [](_VEMRA_OPTION& o) {
         // The process id makes the name one that should not exist yet, in a folder that does. A
         // path to a new file is accepted; only a path that is itself a folder gives -1101.
         static const std::string fresh = (std::filesystem::temp_directory_path() /
                                           ("vemra-new-" + std::to_string(::getpid()) + ".prn")).string();
         setText(o.outputPath, 260, fresh);
       },
       0},
      {"copies 0", [](_VEMRA_OPTION& o) { o.copies = 0; }, -1102},
      {"copies 1000", [](_VEMRA_OPTION& o) { o.copies = 1000; }, -1102},
      {"copies 999", [](_VEMRA_OPTION& o) { o.copies = 999; }, 0},
      {"copies before method", [](_VEMRA_OPTION& o) { o.copies = -1; o.printMethod = 1; }, -1102},
      {"method Roll", [](_VEMRA_OPTION& o) { o.printMethod = VEMRA_METHOD_ROLL; }, -1148},
      {"method 3", [](_VEMRA_OPTION& o) { o.printMethod = 3; }, -1148},
      {"method before page size", [](_VEMRA_OPTION& o) { o.printMethod = 1; o.pageSize = 0; }, -1148},
      {"page size 16x21 refused", [](_VEMRA_OPTION& o) { o.pageSize = 0; }, -1105},
      {"page size 7", [](_VEMRA_OPTION& o) { o.pageSize = 7; }, -1105},
      {"page size 6", [](_VEMRA_OPTION& o) { o.pageSize = 6; }, 0},
      {"platen height H", [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 7; }, 0},
      {"platen height 8", [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 8; }, -1139},
      {"platen height 8 not given", [](_VEMRA_OPTION& o) { o.platenHeightIndex = 8; }, 0},
      {"platen height 8 CutSheet", all({cutSheet, [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 8; }}), 0},
      {"CutSheet colour only", all({cutSheet, colourOnly}), -1106},
      {"CutSheet black only", all({cutSheet, [](_VEMRA_OPTION& o) { o.ink = 3; }}), -1106},
      {"DTG ink 4", [](_VEMRA_OPTION& o) { o.ink = 4; }, -1106},
      {"CutSheet 1209 refused", all({cutSheet, [](_VEMRA_OPTION& o) { o.resolution = 2; }}), -1107},
      {"CutSheet 12HQ", all({cutSheet, [](_VEMRA_OPTION& o) { o.resolution = 4; }}), 0},
      {"DTG 0606", [](_VEMRA_OPTION& o) { o.resolution = 0; o.highlight = 1; }, -1107},
      {"DTG 0606 lenient", [](_VEMRA_OPTION& o) { o.resolution = 0; o.highlight = 1; }, 0, true},
      {"DTG 0606 setup bit 0", [](_VEMRA_OPTION& o) { o.resolution = 0; o.highlight = 1; }, 0, false, 1},
      {"DTG white 12HQ", [](_VEMRA_OPTION& o) { o.resolution = 4; }, 0},
      {"DTG colour 12HQ", all({colourOnly, [](_VEMRA_OPTION& o) { o.resolution = 4; }}), -1107},
      {"DTG resolution 5", [](_VEMRA_OPTION& o) { o.resolution = 5; }, -1107},
      {"white DTG volume unchecked", [](_VEMRA_OPTION& o) { o.inkVolume = 0; o.doublePrint = 9; }, 0},
      {"white DTG alternate volume 0", all({alternate, [](_VEMRA_OPTION& o) { o.inkVolume = 0; }}), -1110},
      {"colour volume 0", all({colourOnly, [](_VEMRA_OPTION& o) { o.inkVolume = 0; }}), -1110},
      {"colour volume 11", all({colourOnly, [](_VEMRA_OPTION& o) { o.inkVolume = 11; }}), -1110},
      {"colour double 3", all({colourOnly, [](_VEMRA_OPTION& o) { o.doublePrint = 3; }}), 0},
      {"colour double 4", all({colourOnly, [](_VEMRA_OPTION& o) { o.doublePrint = 4; }}), -1111},
      {"CutSheet white double unchecked", all({cutSheet, [](_VEMRA_OPTION& o) { o.doublePrint = 4; }}), 0},
      {"CutSheet white alternate double", all({cutSheet, alternate, [](_VEMRA_OPTION& o) { o.doublePrint = 4; }}), -1111},
      {"highlight 0", [](_VEMRA_OPTION& o) { o.highlight = 0; }, -1108},
      {"DTG 1212 highlight 9", [](_VEMRA_OPTION& o) { o.highlight = 9; }, 0},
      {"DTG 1212 highlight 10", [](_VEMRA_OPTION& o) { o.highlight = 10; }, -1108},
      {"DTG 1212 divide highlight 13", [](_VEMRA_OPTION& o) { o.divide = 1; o.highlight = 13; }, 0},
      {"DTG 1212 divide highlight 14", [](_VEMRA_OPTION& o) { o.divide = 1; o.highlight = 14; }, -1108},
      {"DTG 12HQ highlight 6", [](_VEMRA_OPTION& o) { o.resolution = 4; o.highlight = 6; }, -1108},
      {"DTG 1209 highlight 3", [](_VEMRA_OPTION& o) { o.resolution = 2; o.highlight = 3; }, 0},
      {"DTG 1209 highlight 4", [](_VEMRA_OPTION& o) { o.resolution = 2; o.highlight = 4; }, -1108},
      {"DTG 1206 highlight 2", [](_VEMRA_OPTION& o) { o.resolution = 3; o.highlight = 2; }, -1108},
      {"CutSheet 1212 highlight 13", all({cutSheet, [](_VEMRA_OPTION& o) { o.highlight = 13; o.minimumWhite = 2; }}), 0},
      {"CutSheet 1212 highlight 14", all({cutSheet, [](_VEMRA_OPTION& o) { o.highlight = 14; }}), -1108},
      {"alternate 1206 highlight 7", all({alternate, [](_VEMRA_OPTION& o) { o.resolution = 3; o.highlight = 7; }}), 0},
      {"alternate 1206 highlight 8", all({alternate, [](_VEMRA_OPTION& o) { o.resolution = 3; o.highlight = 8; }}), -1108},
      {"alternate 1209 highlight 12", all({alternate, [](_VEMRA_OPTION& o) { o.resolution = 2; o.highlight = 12; }}), -1108},
      {"colour ignores highlight", all({colourOnly, [](_VEMRA_OPTION& o) { o.highlight = 0; }}), 0},
      {"mask 0", [](_VEMRA_OPTION& o) { o.mask = 0; }, -1109},
      {"mask 6", [](_VEMRA_OPTION& o) { o.mask = 6; }, -1109},
      {"colour mask 0", all({colourOnly, [](_VEMRA_OPTION& o) { o.mask = 0; }}), 0},
      {"colour mask past its table", all({colourOnly, [](_VEMRA_OPTION& o) { o.mask = 6; }}), -1109},
      {"pause span 61", [](_VEMRA_OPTION& o) { o.pause = 1; o.pauseSpan = 61; }, -1135},
      {"pause off span 61", [](_VEMRA_OPTION& o) { o.pauseSpan = 61; }, 0},
      {"divide span 61", [](_VEMRA_OPTION& o) { o.divide = 1; o.divideSpan = 61; }, -1137},
      {"colour divide span 61", all({colourOnly, [](_VEMRA_OPTION& o) { o.divide = 1; o.divideSpan = 61; }}), 0},
      {"tolerance 51", [](_VEMRA_OPTION& o) { o.transparentColorOn = 1; o.tolerance = 51; }, -1116},
      {"tolerance 50", [](_VEMRA_OPTION& o) { o.transparentColorOn = 1; o.tolerance = 50; }, 0},
      {"minimum white 0", [](_VEMRA_OPTION& o) { o.minimumWhite = 0; }, -1117},
      {"minimum white 0 lenient", [](_VEMRA_OPTION& o) { o.minimumWhite = 0; }, 0, true},
      {"minimum white 0 setup bit 1", [](_VEMRA_OPTION& o) { o.minimumWhite = 0; }, 0, false, 2},
      {"minimum white 7", [](_VEMRA_OPTION& o) { o.minimumWhite = 7; }, -1117},
      {"CutSheet minimum white 3", all({cutSheet, [](_VEMRA_OPTION& o) { o.minimumWhite = 3; }}), -1117},
      {"white only minimum white 13", [](_VEMRA_OPTION& o) { o.ink = 1; o.minimumWhite = 13; }, 0},
      {"white only minimum white past its table", [](_VEMRA_OPTION& o) { o.ink = 1; o.minimumWhite = 14; }, -1117},
      {"choke 11", [](_VEMRA_OPTION& o) { o.choke = 11; }, -1118},
      {"extended choke 14", [](_VEMRA_OPTION& o) { o.reserved1 = VEMRA_RESERVED1_EXTENDED_CHOKE; o.choke = 14; }, 0},
      {"extended choke 15", [](_VEMRA_OPTION& o) { o.reserved1 = VEMRA_RESERVED1_EXTENDED_CHOKE; o.choke = 15; }, -1118},
      {"extended choke 3", [](_VEMRA_OPTION& o) { o.reserved1 = VEMRA_RESERVED1_EXTENDED_CHOKE; o.choke = 3; }, -1118},
      {"saturation 41", [](_VEMRA_OPTION& o) { o.saturation = 41; }, -1120},
      {"brightness 41", [](_VEMRA_OPTION& o) { o.brightness = 41; }, -1121},
      {"contrast 41", [](_VEMRA_OPTION& o) { o.contrast = 41; }, -1122},
      {"saturation before contrast", [](_VEMRA_OPTION& o) { o.saturation = 41; o.contrast = 41; }, -1120},
      {"cyan 6", [](_VEMRA_OPTION& o) { o.cyanBalance = 6; }, -1123},
      {"magenta -6", [](_VEMRA_OPTION& o) { o.magentaBalance = -6; }, -1124},
      {"yellow 6", [](_VEMRA_OPTION& o) { o.yellowBalance = 6; }, -1125},
      {"black -6", [](_VEMRA_OPTION& o) { o.blackBalance = -6; }, -1133},
      {"yellow before black", [](_VEMRA_OPTION& o) { o.yellowBalance = 6; o.blackBalance = 6; }, -1125},
      {"black only ignores cyan", [](_VEMRA_OPTION& o) { o.ink = 3; o.cyanBalance = 6; }, 0},
      {"black only black 6", [](_VEMRA_OPTION& o) { o.ink = 3; o.blackBalance = 6; }, -1133},
      {"white only no balance", [](_VEMRA_OPTION& o) { o.ink = 1; o.cyanBalance = 9; o.blackBalance = 9; }, 0},
      {"side-file mode 3", [](_VEMRA_OPTION& o) { o.sideFileMode = 3; }, -1127},
      {"side-file mode 1 needs no file", [](_VEMRA_OPTION& o) { o.sideFileMode = 1; }, 0},
      {"side file missing", [](_VEMRA_OPTION& o) { o.sideFileMode = 2; setText(o.sideFilePath, 260, "/nonexistent/x"); }, -1128},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    const _VEMRA_OPTION o = edited(c.edit);
    // Taken before the call. The byte comparison below then catches a change to any field,
    // including those the case does not mention.
    _VEMRA_OPTION copy = o;
    EXPECT_EQ(c.expected, checkOption(o, c.lenient, c.setupMode));
    EXPECT_EQ(0, std::memcmp(&o, &copy, sizeof o)) << "validation changed the record";
  }
}

// Text that fills its field has no terminator. The expected lengths, 260 and 128, are the field
// widths; reading on would take in the bytes of the next field.
TEST(CheckOption, UnterminatedFieldsAreReadWithinTheirWidth) {
  _VEMRA_OPTION o = validOption();
  std::memset(o.outputPath, 'a', sizeof o.outputPath);
  std::memset(o.jobName, 'b', sizeof o.jobName);
  o.sideFileMode = 2;
  std::memset(o.sideFilePath, 'c', sizeof o.sideFilePath);
  EXPECT_EQ(std::string(260, 'a'), outputPathOf(o));
  EXPECT_EQ(std::string(128, 'b'), jobNameOf(o));
  // The code is -1128 and not -1101, so the check got past the overlong output path, which names
  // no folder, and went on to the side file, which does not exist.
  EXPECT_EQ(-1128, checkOption(o, false, 0));
}

TEST_F(SideFile, HeadIsCheckedByteByByte) {
  // The head is 16 bytes long. Changing byte 0 or byte 7 breaks the magic value. Bytes 10 and 11
  // hold 1, the same as the valid record's resolution and page size, and a 2 in either is refused
  // with its own code.
  const std::vector<std::uint8_t> good{0x23, 0x23, 0, 0, 0, 0, 0, 8, 0, 0, 1, 1, 0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
  };
  // Works on a copy of the good head and changes a single byte, so the returned code can be put
  // down to that byte alone.
  auto with = [&](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const Case cases[] = {
      {"good", good, 0},
      {"15 bytes", std::vector<std::uint8_t>(good.begin(), good.end() - 1), -1129},
      {"empty", {}, -1129},
      {"magic byte 0", with(0, 0x24), -1130},
      {"magic byte 7", with(7, 9), -1130},
      {"resolution", with(10, 2), -1131},
      {"page size", with(11, 2), -1132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _VEMRA_OPTION o = validOption();
    o.sideFileMode = 2;
    // A file per case, named after it. The path goes through setText because the record holds it
    // in a fixed-width field.
    setText(o.sideFilePath, 260, write(std::string(c.name) + ".qot", c.bytes));
    EXPECT_EQ(c.expected, checkOption(o, false, 0));
  }
}

TEST(ModifyOption, NormalisesByMethodInkAndResolution) {
  // The expected edit lists only the differences from the input. Fields it does not name must come
  // through unchanged, so a forgotten side effect of normalisation fails the case.
  struct Case {
    const char* name;
    Edit input;
    Edit expected;  // applied to the input to give the result
  };
  // In the first case volume 3 becomes 10 and double print 2 becomes 0, while eco mode and
  // multiple pass stay on. The forced volume belongs to plain DTG with white ink: CutSheet and
  // alternate mode keep their 4. Both of those also come out with platen height given and index
  // 18. Jobs without white have the transparent colour switched off and reset to 0xFFFFFF, and
  // their choke cleared.
  const Case cases[] = {
      {"white plus colour DTG 1212: volume 10, no double",
       [](_VEMRA_OPTION& o) { o.inkVolume = 3; o.doublePrint = 2; o.ecoMode = 1; o.multiplePass = 1; },
       [](_VEMRA_OPTION& o) { o.inkVolume = 10; o.doublePrint = 0; }},
      {"white only DTG: no multiple pass, no choke or eco",
       [](_VEMRA_OPTION& o) { o.ink = 1; o.multiplePass = 1; o.choke = 5; o.ecoMode = 1; o.inkVolume = 2; },
       [](_VEMRA_OPTION& o) { o.multiplePass = 0; o.choke = 0; o.ecoMode = 0; o.inkVolume = 10; }},
      {"colour only DTG: transparency off",
       [](_VEMRA_OPTION& o) { o.ink = 0; o.transparentColorOn = 1; o.transparentColor = 0x123456; o.choke = 3; o.doublePrint = 2; },
       [](_VEMRA_OPTION& o) { o.transparentColorOn = 0; o.transparentColor = 0xFFFFFF; o.choke = 0; }},
      {"CutSheet 1209 becomes 1212 with the fixed platen height",
       [](_VEMRA_OPTION& o) { o.printMethod = 2; o.resolution = 2; o.divide = 1; o.pause = 1; o.materialBlack = 1; o.doublePrint = 1; o.multiplePass = 1; },
       [](_VEMRA_OPTION& o) { o.resolution = 1; o.divide = 0; o.pause = 0; o.materialBlack = 0; o.doublePrint = 0; o.platenHeightGiven = 1; o.platenHeightIndex = 18; }},
      {"CutSheet 12HQ kept",
       [](_VEMRA_OPTION& o) { o.printMethod = 2; o.resolution = 4; o.inkVolume = 4; },
       [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 18; }},
      {"alternate DTG keeps 1209 but clears 1209's options",
       [](_VEMRA_OPTION& o) { o.reserved1 = VEMRA_RESERVED1_ALTERNATE_MODE; o.resolution = 2; o.unidirectional = 1; o.multiplePass = 1; o.inkVolume = 4; },
       [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 18; o.unidirectional = 0; o.multiplePass = 0; }},
      {"alternate black only: transparency off",
       [](_VEMRA_OPTION& o) { o.reserved1 = VEMRA_RESERVED1_ALTERNATE_MODE; o.ink = 3; o.transparentColorOn = 1; o.transparentColor = 5; },
       [](_VEMRA_OPTION& o) { o.platenHeightGiven = 1; o.platenHeightIndex = 18; o.transparentColorOn = 0; o.transparentColor = 0xFFFFFF; o.choke = 0; }},
      {"DTG 1206 clears pass options",
       [](_VEMRA_OPTION& o) { o.resolution = 3; o.pause = 1; o.multiplePass = 1; o.unidirectional = 1; o.divide = 1; },
       [](_VEMRA_OPTION& o) { o.pause = 0; o.multiplePass = 0; o.unidirectional = 0; o.divide = 0; o.inkVolume = 10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _VEMRA_OPTION actual = edited(c.input);
    // Copied before modifyOption runs; the expected edit is then applied to the untouched input
    // and not to the function's own result.
    _VEMRA_OPTION expected = actual;
    c.expected(expected);
    modifyOption(actual);
    // Compares whole records, so no list of fields has to be kept up to date when the record
    // grows.
    EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof actual));
  }
}

// The name is what follows the last slash. A name without a slash stays as it is, and one that
// ends in a slash becomes empty.
TEST(FixJobName, KeepsTheLastPathComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"/Users/op/Designs/shirt.png", "shirt.png"},
      {"shirt.png", "shirt.png"},
      {"folder/", ""},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    _VEMRA_OPTION o{};
    setText(o.jobName, 128, input);
    fixJobName(o);
    EXPECT_EQ(expected, jobNameOf(o)) << input;
  }
  // A full 128-byte name without terminator: the tail after its last slash.
  _VEMRA_OPTION o{};
  // Fills the field to its last byte, so the search for a slash and the move of the tail both have
  // to stay within 128 bytes.
  std::memset(o.jobName, 'x', sizeof o.jobName);
  o.jobName[100] = '/';
  fixJobName(o);
  // The slash is at index 100, so the tail runs from 101 to 127, which is 27 characters.
  EXPECT_EQ(std::string(27, 'x'), jobNameOf(o));
  // The rest must be zeroed. Otherwise parts of the old path would stay in the record behind the
  // shortened name.
  for (std::size_t i = 27; i < sizeof o.jobName; ++i) EXPECT_EQ(0, o.jobName[i]);
}

// The expected number counts passes and is not a time in seconds or minutes; printTimeDisplay
// turns it into the figure that is shown.
struct EstimateCase {
  const char* name;
  Edit edit;
  int printTime;
};

TEST(PrintTime, PassesByMethodInkAndResolution) {
  // White plus colour normally takes the larger of its two counts: at 1212 with highlight 9, white
  // needs 6 and colour 4, giving 6. With multiple pass and highlight 1 colour is larger, giving 8.
  // Pause makes them run one after the other, so they add up: 6 + 4 = 10. With divide as well the
  // total is 12, the colour's 4 and 8 for the white, the same 8 that white only with divide shows
  // at highlight 7.
  const EstimateCase cases[] = {
      {"CutSheet 1212", cutSheet, 4},
      {"CutSheet 12HQ", all({cutSheet, [](_VEMRA_OPTION& o) { o.resolution = 4; }}), 8},
      {"CutSheet multiple pass", all({cutSheet, [](_VEMRA_OPTION& o) { o.multiplePass = 1; }}), 16},
      {"colour 1212", colourOnly, 4},
      {"colour 1209 multiple pass", all({colourOnly, [](_VEMRA_OPTION& o) { o.resolution = 2; o.multiplePass = 1; }}), 6},
      {"black only 0606", [](_VEMRA_OPTION& o) { o.ink = 3; o.resolution = 0; }, 2},
      {"white only 1212 highlight 7", [](_VEMRA_OPTION& o) { o.ink = 1; o.highlight = 7; }, 5},
      {"white only 1212 divide", [](_VEMRA_OPTION& o) { o.ink = 1; o.highlight = 7; o.divide = 1; }, 8},
      {"white only 1206 highlight 13", [](_VEMRA_OPTION& o) { o.ink = 1; o.resolution = 3; o.highlight = 13; }, 8},
      {"white plus colour: larger of white and colour", [](_VEMRA_OPTION& o) { o.highlight = 9; }, 6},
      {"white plus colour: colour larger", [](_VEMRA_OPTION& o) { o.highlight = 1; o.multiplePass = 1; }, 8},
      {"white plus colour with pause", [](_VEMRA_OPTION& o) { o.highlight = 9; o.pause = 1; }, 10},
      {"white plus colour with divide and pause", [](_VEMRA_OPTION& o) { o.highlight = 9; o.pause = 1; o.divide = 1; }, 12},
      {"alternate white only 12HQ multiple pass", all({alternate, [](_VEMRA_OPTION& o) { o.ink = 1; o.resolution = 4; o.multiplePass = 1; }}), 8},
      {"alternate white plus colour 1209", all({alternate, [](_VEMRA_OPTION& o) { o.resolution = 2; o.highlight = 11; }}), 3},
  };
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.printTime, printTime(edited(c.edit)));
  }
}

TEST(PrintTime, HighlightPastTheTableReadsNothing) {
  // A record that skipped validation must not read past the pass table.
  EXPECT_EQ(4, printTime(edited([](_VEMRA_OPTION& o) { o.highlight = 200; })));
  // White only has no other count to fall back on, so a highlight without a table entry gives 0.
  // White plus colour, just above, still gets the colour's 4.
  EXPECT_EQ(0, printTime(edited([](_VEMRA_OPTION& o) { o.ink = 1; o.highlight = 200; })));
  // An unknown resolution gives 0 for colour as well, so a result of 0 means that no table entry
  // was found.
  EXPECT_EQ(0, printTime(edited([](_VEMRA_OPTION& o) { o.resolution = 9; o.ink = 0; })));
}

TEST(Whiteness, ByMinimumWhiteAndMethod) {
  struct Case {
    const char* name;
    Edit edit;
    int whiteness;
  };
  // Minimum white picks the value, and the method and mode decide the scale: step 2 is 250 for DTG
  // but 75 for CutSheet, and step 13 is 800 for DTG white only but 350 in alternate mode. Colour
  // only gives 0 although the record still holds minimum white 3. Step 14 lies past the table and
  // also gives 0.
  const Case cases[] = {
      {"colour only", colourOnly, 0},
      {"DTG m0", [](_VEMRA_OPTION& o) { o.minimumWhite = 0; }, 0},
      {"DTG m1", [](_VEMRA_OPTION& o) { o.minimumWhite = 1; }, 200},
      {"DTG m2", [](_VEMRA_OPTION& o) { o.minimumWhite = 2; }, 250},
      {"DTG white only m13", [](_VEMRA_OPTION& o) { o.ink = 1; o.minimumWhite = 13; }, 800},
      {"CutSheet m1", all({cutSheet, [](_VEMRA_OPTION& o) { o.minimumWhite = 1; }}), 50},
      {"CutSheet m2", all({cutSheet, [](_VEMRA_OPTION& o) { o.minimumWhite = 2; }}), 75},
      {"alternate m13", all({alternate, [](_VEMRA_OPTION& o) { o.minimumWhite = 13; }}), 350},
      {"past the table", [](_VEMRA_OPTION& o) { o.minimumWhite = 14; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.whiteness, whiteness(edited(c.edit)));
  }
}

TEST(PrintTimeDisplay, FactorsAndMultiplePass) {
  struct Case {
    const char* name;
    Edit edit;
    // Bit 2, value 4, raises the factor for white only at 12HQ from 14 to 15.
    int setupMode;
    int shown;
  };
  // The plain cases fit 25 per pass times a factor in tenths. CutSheet at 1212 has 4 passes: 4 x
  // 25 x 1.5 = 150, and unidirectional printing doubles that to 300. With multiple pass it has 16
  // passes and factor 10: 16 x 25 x 1.0 = 400. DTG colour at 1212 goes from 4 x 25 = 100 to 8 x 25
  // = 200. The two cases marked as below 200 pin the separate handling of small multiple-pass
  // results.
  const Case cases[] = {
      {"DTG colour 1212: 4 passes", colourOnly, 0, 100},
      {"DTG colour 1206 multiple pass: below 200", all({colourOnly, [](_VEMRA_OPTION& o) { o.resolution = 3; o.multiplePass = 1; }}), 0, 100},
      {"DTG colour 1212 multiple pass", all({colourOnly, [](_VEMRA_OPTION& o) { o.multiplePass = 1; }}), 0, 200},
      {"CutSheet 1212: factor 15", cutSheet, 0, 150},
      {"CutSheet 1212 unidirectional", all({cutSheet, [](_VEMRA_OPTION& o) { o.unidirectional = 1; }}), 0, 300},
      {"CutSheet 1212 multiple pass: factor 10", all({cutSheet, [](_VEMRA_OPTION& o) { o.multiplePass = 1; }}), 0, 400},
      {"DTG 12HQ white only: factor 14", [](_VEMRA_OPTION& o) { o.ink = 1; o.resolution = 4; o.highlight = 1; }, 0, 140},
      {"DTG 12HQ white only, setup bit 2: factor 15", [](_VEMRA_OPTION& o) { o.ink = 1; o.resolution = 4; o.highlight = 1; }, 4, 150},
      {"DTG 12HQ multiple pass below 200", [](_VEMRA_OPTION& o) { o.ink = 1; o.resolution = 4; o.highlight = 1; o.multiplePass = 1; }, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, printTimeDisplay(edited(c.edit), c.setupMode));
  }
}

TEST(PrintInfo, MadeFieldByField) {
  _VEMRA_OPTION o = validOption();
  // Page size 4 selects the platen entry named "7 x 8", from which the width and the offset
  // checked below are taken.
  o.pageSize = 4;
  o.platenHeightGiven = 1;
  o.platenHeightIndex = 3;
  o.copies = 12;
  o.unidirectional = 1;
  o.materialBlack = 1;
  o.multiplePass = 1;
  o.doublePrint = 2;
  const PRINT_INFO info = toPrintInfo(o);
  EXPECT_EQ(2, info.ink);
  EXPECT_STREQ("7 x 8", info.platen.name);
  EXPECT_EQ(4200, info.platen.width);
  EXPECT_EQ(1800, info.platen.yOffset);
  EXPECT_EQ(1u, info.platenHeightGiven);
  EXPECT_EQ(3u, info.platenHeightIndex);
  // Compression type and threshold, like headFastMove further down, are set by no line of this
  // test; toPrintInfo supplies them itself.
  EXPECT_EQ(1, info.compressionType);
  EXPECT_EQ(99, info.packBitsThreshold);
  EXPECT_EQ(12, info.copies);
  EXPECT_STREQ("shirt.png", info.jobName);
  EXPECT_EQ(1, info.headFastMove);
  EXPECT_EQ(1, info.unidirectional);
  EXPECT_EQ(0, info.checksumMode);
  EXPECT_EQ(0, info.writerFlag);
  EXPECT_EQ(0u, info.reservedAfterWriterFlag);
  // Follows from the ink: the valid record prints white plus colour.
  EXPECT_EQ(1u, info.whiteWanted);
  EXPECT_EQ(1, info.materialBlack);
  EXPECT_EQ(1, info.multiplePass);
  EXPECT_EQ(2u, info.doublePrint);
  EXPECT_EQ(0, info.overrideFlag);
  EXPECT_EQ(0u, info.printMethodCode);
  // Needs a second record because the first is a DTG job with code 0. CutSheet must give 2, which
  // shows that the code follows the method and is not a constant.
  EXPECT_EQ(2u, toPrintInfo(edited(cutSheet)).printMethodCode);
}

}  // namespace
}  // namespace vemra::pipeline
