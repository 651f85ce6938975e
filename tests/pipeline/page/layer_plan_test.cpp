// Layer plan: the telling rows of the white layer table, row choice, the white
// fractions written back and the layer entries, including the appended colour layer.
#include "pipeline/page/layer_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vemra::pipeline {
namespace {

// Checks how planLayers turns a job's ink, vertical resolution code, whiteness and pass setting
// into printed layers. The job helper fills the two input records, and planLayers picks a row of
// the white layer table, fills a LayerPlan and writes the white step count, capacity and fractions
// back into the output record. The output record is therefore both input and result, so each call
// here starts from a fresh one. The first test pins rows of the table itself, the middle ones pin
// single settings, and the last sweeps option combinations through validation and conversion to
// show that the ones accepted find a row.
struct PlanJob {
  PRINT_INFO print{};
  OUTPUT_INFO output{};
};

// Sets whiteWanted for every ink, so a plan without white in these tests comes from the ink code
// and not from this field. Divide, pause, notDtg and minimumWhite stay 0 until a test sets them.
PlanJob job(int ink, int vertical, int whiteness, int whitePass) {
  PlanJob j;
  j.print.ink = ink;
  j.print.whiteWanted = 1;
  j.output.resolution.vertical = vertical;
  j.output.whiteness = whiteness;
  j.output.whitePass = whitePass;
  return j;
}

TEST(WhiteLayerTable, HoldsTheTellingRowsAndEndsWithMinusOne) {
  const auto table = whiteLayerTable();
  // The trailing columns are groups of four, one per layer: first white channel, second white
  // channel, repeat count, level. Here 4, -1, 1, 0 is the one layer, and the groups of -1, -1, 0,
  // 0 are unused. The comparison takes in the whole row, so a change to any column fails the find.
  const WhiteLayerRow oneLayer{1, 0, 0, 200, 0, 1, 1, 4, -1, 1, 0, -1, -1, 0, 0, -1, -1, 0, 0};
  const WhiteLayerRow threeW1{1, 4, 1, 900, 0, 3, 3, 4, -1, 1, 0, 4, -1, 1, 0, 4, -1, 1, 0};
  EXPECT_NE(std::find(table.begin(), table.end(), oneLayer), table.end());
  EXPECT_NE(std::find(table.begin(), table.end(), threeW1), table.end());
  // The -1 in column 0 marks the end of the table, so rows must be added before it.
  EXPECT_EQ(table.back()[0], -1);
  // The last 30 rows before the end: no white, capacity 9999, one layer, no channel.
  for (std::size_t i = table.size() - 31; i < table.size() - 1; ++i) {
    // With N rows the loop runs from N - 31 to N - 2, which is 30 rows and leaves out the end
    // marker at N - 1.
    EXPECT_EQ(table[i][kColWhiteKey], 0);
    EXPECT_EQ(table[i][kColCapacity], 9999);
    EXPECT_EQ(table[i][kColLayers], 1);
    EXPECT_EQ(table[i][kColFirstLayer], -1);
  }
}

TEST(LayerPlan, TellingRowsGiveTheirLayers) {
  // Only the first `layers` elements of each array are compared; the rest are zero from the
  // initialiser and mean nothing.
  struct Case {
    int ink, vertical, whiteness, pass;
    bool divide;
    int layers;
    std::array<int, 4> first, second, repeat, level, colour;
  };
  const Case cases[] = {
      // W1 alone; the last (only) layer prints colour for white and colour.
      {2, 0, 200, 0, false, 1, {4}, {-1}, {1}, {0}, {1}},
      // W1, then W2 with W3 (white mode 2).
      {2, 0, 600, 0, false, 2, {4, 5}, {-1, 6}, {1, 1}, {0, 0}, {0, 1}},
      // Three W1 layers with divide at 900 dpi.
      {2, 4, 900, 0, true, 3, {4, 4, 4}, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
      // Second layer repeated three times.
      {2, 0, 800, 0, true, 2, {4, 4}, {-1, -1}, {1, 3}, {0, 0}, {0, 1}},
      // One layer whose level grows with the capacity.
      {2, 3, 460, 3, false, 1, {4}, {-1}, {1}, {2}, {1}},
  };
  for (const Case& c : cases) {
    PlanJob j = job(c.ink, c.vertical, c.whiteness, c.pass);
    j.output.divide = c.divide;
    LayerPlan plan;
    ASSERT_EQ(planLayers(j.print, j.output, plan), 0) << c.whiteness;
    // Has to be fatal: the loop below indexes the plan and the expected arrays by this count.
    ASSERT_EQ(plan.layers, c.layers) << c.whiteness;
    for (int i = 0; i < c.layers; ++i) {
      const LAYER_INFO& e = plan.entries[static_cast<std::size_t>(i)];
      EXPECT_EQ(e.firstWhiteChannel, c.first[i]) << c.whiteness << " layer " << i;
      EXPECT_EQ(e.secondWhiteChannel, c.second[i]) << c.whiteness << " layer " << i;
      // The white mode is not listed per case because it follows from the second channel: 2 when a
      // layer has one, otherwise 0.
      EXPECT_EQ(e.whiteMode, c.second[i] >= 0 ? 2 : 0);
      EXPECT_EQ(e.repeatCount, c.repeat[i]);
      EXPECT_EQ(e.whiteLevel, c.level[i]);
      EXPECT_EQ(e.colorLayer, c.colour[i]) << c.whiteness << " layer " << i;
    }
  }
}

TEST(LayerPlan, WritesWhiteFractionsStepCountAndCapacity) {
  // No row fits 450 exactly, so the next capacity up is taken, and the fractions below are scaled
  // by 600 and not by 450.
  PlanJob j = job(2, 0, 450, 0);  // picks the 600 row
  j.output.minimumWhite = 3;  // DTG step 250
  LayerPlan plan;
  ASSERT_EQ(planLayers(j.print, j.output, plan), 0);
  EXPECT_EQ(j.output.whiteCapacity, 600);
  EXPECT_EQ(j.output.whiteStepCount, 3);
  // 450 * 65280 / 600 = 48960, and the minimum on the next line is 250 * 65280 / 600 = 27200. Both
  // are shares of the row's capacity, so a heavier row lowers them for the same whiteness.
  EXPECT_EQ(j.output.whiteMaximum, 450 * 65280 / 600);
  EXPECT_EQ(j.output.whiteMinimum, 250 * 65280 / 600);
  // Not DTG: steps 50, 100, 150; a minimum white past the table takes its last step.
  j = job(1, 3, 300, 4);
  j.output.notDtg = 1;
  j.output.minimumWhite = 9;
  ASSERT_EQ(planLayers(j.print, j.output, plan), 0);
  // The capacity is read back from the plan, so this checks the step of 150 without fixing which
  // row a whiteness of 300 picks.
  EXPECT_EQ(j.output.whiteMinimum, 150 * 65280 / j.output.whiteCapacity);
}

TEST(LayerPlan, PauseGivesColourALayerOfItsOwn) {
  PlanJob j = job(2, 3, 500, 4);
  j.output.pause = 1;
  LayerPlan plan;
  ASSERT_EQ(planLayers(j.print, j.output, plan), 0);
  ASSERT_EQ(plan.layers, 3);
  // Without the pause the last white layer would also carry the colour; here both white layers
  // must give it up to the appended one.
  EXPECT_EQ(plan.entries[0].colorLayer, 0);
  EXPECT_EQ(plan.entries[1].colorLayer, 0);
  const LAYER_INFO& colour = plan.entries[2];
  EXPECT_EQ(colour.colorLayer, 1);
  EXPECT_EQ(colour.firstWhiteChannel, -1);
  EXPECT_EQ(colour.repeatCount, 1);
  EXPECT_EQ(plan.totalRepeat, 3);
}

TEST(LayerPlan, InksWithoutWhiteUseOneColourLayerWithoutChannels) {
  for (const int ink : {0, 3}) {
    for (const int vertical : {0, 3, 4}) {
      PlanJob j = job(ink, vertical, 0, 2);
      j.output.divide = 1;  // ignored without white
      // Pause appends nothing here: the only layer already prints colour alone, so the count stays
      // at 1.
      j.output.pause = 1;
      LayerPlan plan;
      ASSERT_EQ(planLayers(j.print, j.output, plan), 0);
      EXPECT_EQ(plan.layers, 1);
      EXPECT_EQ(plan.entries[0].colorLayer, 1);
      EXPECT_EQ(plan.entries[0].firstWhiteChannel, -1);
      EXPECT_EQ(plan.entries[0].secondWhiteChannel, -1);
      EXPECT_EQ(j.output.whiteStepCount, 0);
      // The capacity of the no-white rows at the end of the table, which shows that these inks go
      // through the table as well.
      EXPECT_EQ(j.output.whiteCapacity, 9999);
    }
  }
}

TEST(LayerPlan, WhiteOnlyPrintsNoColourAndUnknownRowsFail) {
  PlanJob j = job(1, 0, 200, 4);
  LayerPlan plan;
  ASSERT_EQ(planLayers(j.print, j.output, plan), 0);
  for (int i = 0; i < plan.layers; ++i) EXPECT_EQ(plan.entries[static_cast<std::size_t>(i)].colorLayer, 0);
  j = job(2, 2, 200, 4);  // no vertical code 2
  // A job without a matching row is refused, not moved to a near one: below, 950 does not fall
  // back to a row of 900.
  EXPECT_EQ(planLayers(j.print, j.output, plan), -26);
  j = job(2, 0, 950, 4);  // whiter than any row
  EXPECT_EQ(planLayers(j.print, j.output, plan), -26);
}

}  // namespace
}  // namespace vemra::pipeline

#include "vemra/job_options.h"

namespace vemra::pipeline {
namespace {

// Every job that option validation lets through finds a row of the table.
TEST(LayerPlan, EveryValidJobFindsARow) {
  // Counts the combinations that pass validation. Of the 2 x 4 x 5 x 8 x 15 x 2 = 9600 tried, many
  // are skipped, and the final check keeps the test from passing with hardly any planned.
  int valid = 0;
  for (const std::uint8_t method : {VEMRA_METHOD_DTG, VEMRA_METHOD_CUTSHEET}) {
    for (std::uint8_t ink = 0; ink <= 3; ++ink) {
      for (std::uint8_t resolution = 0; resolution <= 4; ++resolution) {
        for (int flags = 0; flags < 8; ++flags) {
          for (std::uint8_t minimumWhite = 0; minimumWhite <= 14; ++minimumWhite) {
            for (const std::int32_t reserved : {0, VEMRA_RESERVED1_ALTERNATE_MODE}) {
              _VEMRA_OPTION o{};
              o.copies = 1;
              o.printMethod = method;
              o.pageSize = 2;
              o.ink = ink;
              o.resolution = resolution;
              o.highlight = 1;
              o.mask = 1;
              o.inkVolume = 10;
              // The three low bits of flags are the three switches: flags 5 gives divide 1, pause
              // 0 and multiplePass 1.
              o.divide = flags & 1;
              o.pause = (flags >> 1) & 1;
              o.multiplePass = (flags >> 2) & 1;
              o.transparentColor = 0xFFFFFF;
              o.minimumWhite = minimumWhite;
              o.reserved1 = reserved;
              if (Vemra_CheckOption(1, o) != 0) continue;
              ++valid;
              // Normalises the accepted record in place, so it must run before both conversions;
              // otherwise the plan would be made from settings a real job never has.
              Vemra_ModifyOption(&o);
              const PRINT_INFO print = Vemra_OptionToPrintInfo(o);
              OUTPUT_INFO output = Vemra_OptionToOutputInfo(o, false);
              LayerPlan plan;
              // The int casts in the message make the 8-bit values print as numbers and not as
              // characters.
              ASSERT_EQ(planLayers(print, output, plan), 0)
                  << "method " << int(method) << " ink " << int(ink) << " resolution " << int(resolution) << " flags "
                  << flags << " minimum white " << int(minimumWhite) << " reserved " << reserved;
              EXPECT_GE(plan.layers, 1);
              EXPECT_LE(plan.layers, kMaxLayers);
              // The white maximum is whiteness * 65280 / capacity, so a capacity below the
              // whiteness would push it past 65280.
              EXPECT_GE(output.whiteCapacity, output.whiteness);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(valid, 1000);
}

}  // namespace
}  // namespace vemra::pipeline
