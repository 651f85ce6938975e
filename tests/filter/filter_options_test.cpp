// The filter's option reading: job options over PPD defaults, and the option
// record built from them.
#include "filter/filter_options.h"

#include <gtest/gtest.h>

namespace vemra::filter {
namespace {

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
  EXPECT_EQ(options.get("NoSuchOption"), std::nullopt);
  EXPECT_EQ(options.get(nullptr), "");
  EXPECT_EQ(options.integer("QoChoke"), 7);
  EXPECT_EQ(options.integer("NoSuchOption"), 0);
}

TEST_F(FilterOptionsTest, BooleansAreFalseOnlyForOffNoFalseOrAbsent) {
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
  EXPECT_EQ(options.match("PageSize", {"14x16", "7x8"}), 1);
  EXPECT_EQ(options.match("QoInk", {"ColorOnly", "WhiteOnly"}), -2);
  EXPECT_EQ(options.match("QoMask", {"1"}), -1);
  EXPECT_EQ(options.matchOr("QoInk", 5, {"WhiteOnly"}), 5);
}

TEST_F(FilterOptionsTest, RasterJobRecordFromArgumentsAndDefaults) {
  FilterOptions options("PageSize=10x12 QoPlatenHeight=C QoTransparent=16777215 QoCyanBalance=-3", ppd_.get());
  const std::string longTitle(200, 't');
  const JobSettings s = makeJobSettings("1000", longTitle.c_str(), options);
  const _VEMRA_OPTION& o = s.option;
  EXPECT_FALSE(s.apiMode);
  EXPECT_EQ(+o.copies, 999);
  EXPECT_EQ(std::string(o.jobName, sizeof o.jobName), longTitle.substr(0, 128));
  EXPECT_EQ(o.printMethod, 0);
  EXPECT_EQ(o.pageSize, 3);
  EXPECT_EQ(o.platenHeightGiven, 1);
  EXPECT_EQ(o.platenHeightIndex, 2);
  EXPECT_EQ(o.ink, 0);
  EXPECT_EQ(o.resolution, 1);
  EXPECT_EQ(o.transparentColorOn, 1);
  EXPECT_EQ(+o.transparentColor, 0xFFFFFF);
  EXPECT_EQ(+o.cyanBalance, -3);
  EXPECT_EQ(o.mask, 3);
  EXPECT_EQ(o.inkVolume, 10);
  EXPECT_EQ(o.saturation, 20);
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
  EXPECT_EQ(Vemra_CheckOption(0, bare), VEMRA_OPTION_PAGE_SIZE);
}

TEST_F(FilterOptionsTest, ApiChoiceReadsTheReservedValuesAndSpoolNumber) {
  FilterOptions options("QoResolution=1209api QoReserved1=196612 QoReserved2=7 QoJobID=1700000001", ppd_.get());
  const JobSettings s = makeJobSettings("1", "t", options);
  EXPECT_TRUE(s.apiMode);
  EXPECT_EQ(s.option.resolution, 2);
  EXPECT_EQ(+s.option.reserved1, 196612);
  EXPECT_EQ(+s.option.reserved2, 7);
  EXPECT_EQ(s.spoolNumber, 1700000001);
}

}  // namespace
}  // namespace vemra::filter
