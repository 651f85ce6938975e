// The filter's option reading: job options over PPD defaults, and the option
// record built from them.
#include "filter/filter_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pipeline/system_print_path.h"

namespace vemra::filter {
namespace {

// Each test gets its own freshly opened PPD, and it outlives the options and settings made in the
// test body, which are handed only the raw pointer. Tests that want no defaults pass nullptr
// instead.
class FilterOptionsTest : public ::testing::Test {
 protected:
  PpdFile ppd_{ppdOpenFile(VEMRA_PPD)};
};

TEST_F(FilterOptionsTest, JobValuesWinOverPpdDefaults) {
  ASSERT_TRUE(ppd_);
  FilterOptions options("QoInk=WhiteColor QoChoke=7", ppd_.get());
  EXPECT_EQ(options.get("QoInk"), "WhiteColor");
  EXPECT_EQ(options.get("QoResolution"), "1212dpi");  // the PPD default
  EXPECT_EQ(options.get("QoPlatenHeight"), "");       // default "None" reads as empty
  // An option found neither in the job nor in the PPD is nullopt, which differs from the empty
  // text given for a "None" default or a null name. As an integer it reads as 0.
  EXPECT_EQ(options.get("NoSuchOption"), std::nullopt);
  EXPECT_EQ(options.get(nullptr), "");
  EXPECT_EQ(options.integer("QoChoke", 0, 255), 7);
  EXPECT_EQ(options.integer("NoSuchOption", 0, 255), 0);
}

TEST_F(FilterOptionsTest, BooleansAreFalseOnlyForOffNoFalseOrAbsent) {
  // Without a PPD only the job's own words count, so "absent" has no default to fall back on.
  FilterOptions options("a=off b=No c=FALSE d=True e=0 f=yes", nullptr);
  EXPECT_FALSE(options.boolean("a"));
  EXPECT_FALSE(options.boolean("b"));
  EXPECT_FALSE(options.boolean("c"));
  EXPECT_FALSE(options.boolean("absent"));
  EXPECT_TRUE(options.boolean("d"));
  EXPECT_TRUE(options.boolean("e"));  // any other text, even "0", is true
  EXPECT_TRUE(options.boolean("f"));
}

TEST_F(FilterOptionsTest, MatchingIsCaseSensitiveWithAbsentAndUnknownApart) {
  FilterOptions options("QoInk=whiteonly PageSize=7x8", nullptr);
  // A match is the zero-based place in the choice table. A value that is present but not in the
  // table, here "whiteonly" in the wrong case, gives -2, and an option that is absent gives -1.
  // The record keeps these as bytes, 0xFE and 0xFF.
  EXPECT_EQ(options.match("PageSize", kPageSizeChoices), 4);
  EXPECT_EQ(options.match("QoInk", kInkChoices), -2);
  EXPECT_EQ(options.match("QoPlatenHeight", kPlatenHeightChoices), -1);
  // matchOr puts the given fallback in place of the -2 that match returns for the same text.
  EXPECT_EQ(options.matchOr("QoInk", 5, kInkChoices), 5);
}

TEST_F(FilterOptionsTest, RasterJobRecordFromArgumentsAndDefaults) {
  FilterOptions options("PageSize=10x12 QoPlatenHeight=C QoTransparent=16777215 QoCyanBalance=-3", ppd_.get());
  const std::string longTitle(200, 't');
  const JobSettings s = makeJobSettings("1000", longTitle.c_str(), options);
  const _VEMRA_OPTION& o = s.option;
  EXPECT_FALSE(s.apiMode);
  // 1000 copies are held down to 999. The unary plus hands the check a promoted copy of the value
  // instead of a reference to the field.
  EXPECT_EQ(+o.copies, 999);
  // The 200-character title is cut to 128 and fills the field to its last byte, leaving no
  // terminator, so the name has to be read by its size and not as a C string.
  EXPECT_EQ(std::string(o.jobName, sizeof o.jobName), longTitle.substr(0, 128));
  EXPECT_EQ(o.printMethod, 0);
  EXPECT_EQ(o.pageSize, 3);
  EXPECT_EQ(o.platenHeightGiven, 1);
  EXPECT_EQ(o.platenHeightIndex, 2);
  EXPECT_EQ(o.ink, 0);
  // The job names no resolution, so this is the PPD's 1212dpi.
  EXPECT_EQ(o.resolution, 1);
  // One option fills two fields: a colour number turns the switch on and is also stored, 16777215
  // being 0xFFFFFF.
  EXPECT_EQ(o.transparentColorOn, 1);
  EXPECT_EQ(+o.transparentColor, 0xFFFFFF);
  EXPECT_EQ(+o.cyanBalance, -3);
  EXPECT_EQ(o.mask, 3);
  EXPECT_EQ(o.inkVolume, 10);
  EXPECT_EQ(o.saturation, 20);
  // The job gives neither reserved value; these two are what a raster job's record holds then.
  EXPECT_EQ(+o.reserved1, 3);
  EXPECT_EQ(+o.reserved2, -1);
  EXPECT_EQ(Vemra_CheckOption(0, o), 0);
}

TEST_F(FilterOptionsTest, CopiesAndChoicesOutsideTheirTables) {
  struct Case {
    const char* copies;
    const char* options;
    int expectedCopies;
    int pageSize;
    int ink;
    int resolution;
  };
  // A negative copy count also becomes 999, while 998 passes unchanged. An unknown page size or
  // ink stays visible as 0xFE (-2 as a byte), but an unknown resolution quietly becomes 1, the
  // same as the default.
  const Case cases[] = {
      {"-1", "", 999, 2, 0, 1},
      {"998", "PageSize=A4", 998, 0xFE, 0, 1},
      {"1", "QoInk=Silver", 1, 2, 0xFE, 1},
      {"2", "QoResolution=9999dpi", 2, 2, 0, 1},
      {"3", "QoResolution=12HQdpi", 3, 2, 0, 4},
  };
  for (const Case& c : cases) {
    FilterOptions options(c.options, ppd_.get());
    const _VEMRA_OPTION o = makeJobSettings(c.copies, "t", options).option;
    EXPECT_EQ(+o.copies, c.expectedCopies) << c.options;
    EXPECT_EQ(o.pageSize, c.pageSize) << c.options;
    EXPECT_EQ(o.ink, c.ink) << c.options;
    EXPECT_EQ(o.resolution, c.resolution) << c.options;
  }
  FilterOptions noPpd("", nullptr);
  const _VEMRA_OPTION bare = makeJobSettings("1", "t", noPpd).option;
  EXPECT_EQ(bare.pageSize, 0xFF);  // absent: -1 as a byte
  // The 0xFF is left in the record for validation to refuse, and the code returned names the page
  // size.
  EXPECT_EQ(Vemra_CheckOption(0, bare), VEMRA_OPTION_PAGE_SIZE);
}

// A number that its byte or int field cannot hold would wrap into another
// value that validation may take (a choke of 260 would print as 4): refused,
// with the option's name.
TEST_F(FilterOptionsTest, NumbersTheRecordCannotHoldAreRefusedByName) {
  struct Case {
    const char* options;
    const char* named;  // nullptr: taken
  };
  // The rows sit at the edges of the fields: 255 fits a byte and 260 does not, -2147483648 is the
  // lowest int, 4294967297 would wrap to 1, and 16777216 is one above the highest colour. Text
  // that is not wholly a number is refused too, even for a leading space. QoTransparent takes
  // "False" but not "True".
  const Case cases[] = {
      {"QoChoke=260", "QoChoke=260"},
      {"QoHighlight=-1", "QoHighlight=-1"},
      {"QoSaturation=1e3", "QoSaturation=1e3"},
      {"QoMask=three", "QoMask=three"},
      {"QoTolerance=' 5'", "QoTolerance= 5"},
      {"QoCyanBalance=4294967297", "QoCyanBalance=4294967297"},
      {"QoTransparent=True", "QoTransparent=True"},
      {"QoTransparent=16777216", "QoTransparent=16777216"},
      {"QoResolution=1212api QoJobID=-5", "QoJobID=-5"},
      {"QoChoke=255 QoCyanBalance=-2147483648 QoTransparent=False", nullptr},
      {"QoTransparent=16777215", nullptr},
  };
  for (const Case& c : cases) {
    FilterOptions options(c.options, ppd_.get());
    const JobSettings s = makeJobSettings("1", "t", options);
    if (c.named == nullptr) {
      EXPECT_EQ(s.error, "") << c.options;
    } else {
      EXPECT_NE(s.error.find(c.named), std::string::npos) << c.options << ": " << s.error;
    }
  }
}

TEST_F(FilterOptionsTest, ApiChoiceReadsTheReservedValuesAndSpoolNumber) {
  // The "api" ending of the resolution is what separates this job from the "dpi" ones, for which
  // apiMode is false.
  FilterOptions options("QoResolution=1209api QoReserved1=196612 QoReserved2=7 QoJobID=1700000001", ppd_.get());
  const JobSettings s = makeJobSettings("1", "t", options);
  EXPECT_TRUE(s.apiMode);
  EXPECT_EQ(s.option.resolution, 2);
  EXPECT_EQ(+s.option.reserved1, 196612);
  EXPECT_EQ(+s.option.reserved2, 7);
  EXPECT_EQ(s.spoolNumber, 1700000001);
}

// What an API-mode job sends as job options comes back, through the filter's
// decoder, as the record the job was opened with.
TEST_F(FilterOptionsTest, ApiJobOptionsComeBackAsTheSameRecord) {
  // Starting from a zeroed record matters because the final comparison is by bytes: fields not set
  // here must be zero on both sides.
  auto base = [] {
    _VEMRA_OPTION o{};
    o.copies = 7;
    o.pageSize = 4;
    o.highlight = 1;
    o.mask = 2;
    o.inkVolume = 10;
    o.minimumWhite = 3;
    o.transparentColor = 0xFFFFFF;
    o.reserved1 = 0x20004;
    o.reserved2 = -1;
    return o;
  };
  std::vector<_VEMRA_OPTION> records;
  for (int ink = 0; ink < 4; ++ink) {
    for (int resolution = 1; resolution < 5; ++resolution) {
      _VEMRA_OPTION o = base();
      o.ink = static_cast<std::uint8_t>(ink);
      o.resolution = static_cast<std::uint8_t>(resolution);
      records.push_back(o);
    }
  }
  // Nearly every field differs from the base record, so one that is dropped or swapped on the way
  // shows up. Resolution stays 0, the value the loops above leave out.
  _VEMRA_OPTION full = base();
  full.printMethod = VEMRA_METHOD_CUTSHEET;
  full.pageSize = 6;
  full.platenHeightGiven = 1;
  full.platenHeightIndex = 7;
  full.ink = VEMRA_INK_WHITE_COLOR;
  full.ecoMode = 1;
  full.highlight = 13;
  full.doublePrint = 3;
  full.divide = full.pause = full.materialBlack = full.multiplePass = full.unidirectional = 1;
  full.divideSpan = 60;
  full.pauseSpan = 17;
  full.transparentColorOn = 1;
  full.transparentColor = 0x123456;
  full.tolerance = 50;
  full.choke = 14;
  full.saturation = 40;
  full.brightness = 1;
  full.contrast = 39;
  full.cyanBalance = -5;
  full.magentaBalance = 5;
  full.yellowBalance = -1;
  full.blackBalance = 2;
  full.reserved1 = 0x30003;
  full.reserved2 = 0x01020304;
  records.push_back(full);

  for (const _VEMRA_OPTION& sent : records) {
    std::string text, copies;
    // The copies go to makeJobSettings as an argument of their own, so they are kept out of the
    // option text.
    for (const auto& [name, value] : vemra::apiJobOptions(sent, 1700000042)) {
      if (name == "copies") copies = value;
      else text += name + "=" + value + " ";
    }
    FilterOptions options(text.c_str(), ppd_.get());
    const JobSettings s = makeJobSettings(copies.c_str(), "shirt", options);
    ASSERT_EQ(s.error, "") << text;
    EXPECT_TRUE(s.apiMode);
    EXPECT_EQ(s.spoolNumber, 1700000042);
    _VEMRA_OPTION expected = sent;
    // The sent record has no job name; the decoded one takes it from the title, so the expected
    // record needs the same.
    std::strcpy(expected.jobName, "shirt");
    if (!expected.transparentColorOn) expected.transparentColor = 0;  // "False" carries no colour
    // Comparing whole records also covers fields added later, and the bytes after the name's
    // terminator, which must be zero.
    EXPECT_EQ(std::memcmp(&s.option, &expected, sizeof expected), 0) << text;
  }
}

}  // namespace
}  // namespace vemra::filter
