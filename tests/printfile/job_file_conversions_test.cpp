// The plane conversions on print files that the job functions wrote: the
// raster bodies come through unchanged under their new opcodes, and the
// special-ink file they make merges back with a colour file.
#include <gtest/gtest.h>

#include "printfile/edit_fixture.h"
#include "printfile/job_files.h"
#include "printfile/merging.h"
#include "printfile/plane_conversions.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

using JobFileConversions = EditFolder;

// Each file goes through three conversions, and the expected raster lists are worked out here from
// the source file, so a lost, added, reordered or altered body shows up as a difference between
// lists.
TEST_F(JobFileConversions, RasterBodiesComeThroughUnchangedUnderTheirNewPlanes) {
  for (const auto& file : jobFiles()) {
    if (file.ink == VEMRA_INK_WHITE_ONLY) continue;
    ASSERT_EQ(makeJobFile(path(file.name), file), 0) << file.name;
    const auto before = rastersOf(checked(file.name));
    // A result of 0 or more counts as success for the conversions, unlike makeJobFile, which must
    // return exactly 0.
    ASSERT_GE(convert<pf::CConvOCUA>(path(file.name), path("ocua")), 0) << file.name;
    ASSERT_GE(convert<pf::CConvSpecial>(path(file.name), path("special0"), 0), 0) << file.name;
    ASSERT_GE(convert<pf::CConvSpecial>(path(file.name), path("special1"), 1), 0) << file.name;
    const auto ocua = rastersOf(checked("ocua")), special0 = rastersOf(checked("special0")),
               special1 = rastersOf(checked("special1"));
    std::vector<Raster> expectOcua, expect0, expect1;
    for (const auto& [code, body] : before) {
      const bool colour = code >= 0x57 && code <= 0x5A;
      // The four colour opcodes move up by 0x3C, so 0x59 becomes 0x95; other rasters keep their
      // code.
      expectOcua.emplace_back(colour ? code - 0x57 + 0x93 : code, body);
      if (code == 0x57) expect0.emplace_back(0xAB, body);
      if (code == 0x58) expect0.emplace_back(0xAC, body);
      // With selector 0 the planes 0x59 and 0x5A vanish from the output, while rasters outside
      // 0x57 to 0x5A pass through.
      if (code != 0x59 && code != 0x5A && !colour) expect0.emplace_back(code, body);
      // Selector 1 drops nothing: 0x57 and 0x59 become 0xAB and 0xAC, and 0x58 and 0x5A keep their
      // codes.
      expect1.emplace_back(code == 0x57 ? 0xAB : code == 0x59 ? 0xAC : code, body);
    }
    EXPECT_EQ(ocua, expectOcua) << file.name;
    EXPECT_EQ(special0, expect0) << file.name;
    EXPECT_EQ(special1, expect1) << file.name;
  }
}

TEST_F(JobFileConversions, ASpecialInkFileMadeFromAJobMergesWithAColourJob) {
  const auto& files = jobFiles();
  ASSERT_EQ(makeJobFile(path("square"), files[0]), 0);
  ASSERT_EQ(makeJobFile(path("gradient"), files[1]), 0);
  ASSERT_GE(convert<pf::CConvSpecial>(path("gradient"), path("special"), 0), 0);
  pf::CMergeSpecialQop merge;
  ASSERT_EQ(merge.Open(path("special").c_str(), path("square").c_str(), path("out").c_str()), 0);
  ASSERT_GE(merge.Process(), 0);
  // The merge is closed before its output is read back.
  merge.Close();
  const auto out = checked("out");
  auto isSpecial = [](int code) { return code >= 0xAB && code <= 0xAE; };
  // Filtering the merged rasters by opcode range separates the two sources again, so each must
  // match its input in content and order however the lines were interleaved.
  EXPECT_EQ(only(rastersOf(out), isSpecial), rastersOf(checked("special")));
  EXPECT_EQ(only(rastersOf(out), isColourPlane), rastersOf(checked("square")));
}

}  // namespace
