// White layer table and the layer plan of a page: row choice by white key,
// resolution, divide and pause flags, whiteness and white pass; the white
// fractions written back for white generation; and the layer entries.
#include "pipeline/page/layer_plan.h"

#include <algorithm>

namespace vemra::pipeline {
namespace {

constexpr std::int32_t kW1 = 4, kW2 = 5, kW3 = 6, kNone = -1;
constexpr std::int32_t kNoWhiteCapacity = 9999;
constexpr std::int32_t kFullWhite = 65280;  // 255 x 256, the scale of white limits

struct Layer {
  std::int32_t first, second, repeat, level;
};
constexpr Layer kUnused{kNone, kNone, 0, 0};

constexpr WhiteLayerRow row(std::int32_t key, std::int32_t vertical, std::int32_t flags, std::int32_t capacity,
                            std::int32_t pass, std::int32_t steps, std::initializer_list<Layer> layers) {
  WhiteLayerRow r{key, vertical, flags, capacity, pass, steps, static_cast<std::int32_t>(layers.size())};
  int i = 0;
  for (int slot = 0; slot < 3; ++slot) {
    const Layer l = slot < static_cast<int>(layers.size()) ? layers.begin()[slot] : kUnused;
    r[static_cast<std::size_t>(kColFirstLayer + i++)] = l.first;
    r[static_cast<std::size_t>(kColFirstLayer + i++)] = l.second;
    r[static_cast<std::size_t>(kColFirstLayer + i++)] = l.repeat;
    r[static_cast<std::size_t>(kColFirstLayer + i++)] = l.level;
  }
  return r;
}

constexpr std::int32_t kVerticalCodes[] = {0, 3, 4};
constexpr std::int32_t kFlagValues[] = {0, 1, 256, 257};  // divide (low byte), pause or white only (second)
constexpr std::int32_t kJobWhitePasses[] = {2, 4};          // the white pass values a job can have

// Rows a white job reaches, per resolution, flags and pass, in rising capacity:
// the first row whose capacity holds the whiteness wins. Without divide the
// heavier whites print W1 and then W2 with W3; with divide they print W1 in
// several layers.
constexpr int kTiers = 3;
constexpr WhiteLayerRow tierRow(std::int32_t v, std::int32_t flags, std::int32_t pass, int tier) {
  const bool divide = (flags & 0xFF) != 0;
  switch (tier) {
    case 0:
      return divide ? row(1, v, flags, 300, pass, 1, {{kW1, kNone, 1, 0}, {kW1, kNone, 1, 0}})
                    : row(1, v, flags, 300, pass, 1, {{kW1, kNone, 1, 0}});
    case 1:
      return divide ? row(1, v, flags, 600, pass, 3, {{kW1, kNone, 1, 0}, {kW1, kNone, 2, 0}})
                    : row(1, v, flags, 600, pass, 3, {{kW1, kNone, 1, 0}, {kW2, kW3, 1, 0}});
    default:
      return divide ? row(1, v, flags, 900, pass, 4, {{kW1, kNone, 1, 0}, {kW1, kNone, 1, 0}, {kW1, kNone, 1, 0}})
                    : row(1, v, flags, 900, pass, 4, {{kW1, kNone, 1, 1}, {kW2, kW3, 1, 1}});
  }
}

// Rows named in the printer's documentation, kept as they are and placed first.
constexpr WhiteLayerRow kTellingRows[] = {
    row(1, 0, 0, 200, 0, 1, {{kW1, kNone, 1, 0}}),
    row(1, 0, 0, 600, 0, 3, {{kW1, kNone, 1, 0}, {kW2, kW3, 1, 0}}),
    row(1, 4, 1, 900, 0, 3, {{kW1, kNone, 1, 0}, {kW1, kNone, 1, 0}, {kW1, kNone, 1, 0}}),
    row(1, 0, 1, 800, 0, 4, {{kW1, kNone, 1, 0}, {kW1, kNone, 3, 0}}),
    row(1, 3, 0, 450, 3, 1, {{kW1, kNone, 1, 1}}),
    row(1, 3, 0, 500, 3, 1, {{kW1, kNone, 1, 2}}),
    row(1, 3, 0, 550, 3, 1, {{kW1, kNone, 1, 3}}),
    row(1, 3, 0, 600, 3, 1, {{kW1, kNone, 1, 4}}),
};
constexpr std::size_t kTellingCount = std::size(kTellingRows);
constexpr std::size_t kWhiteCount = std::size(kVerticalCodes) * std::size(kFlagValues) * std::size(kJobWhitePasses) * kTiers;
// The last rows: no white, one layer without a white channel, one row for each
// vertical code, flag byte and white pass key 0 .. 4.
constexpr std::size_t kNoWhiteCount = std::size(kVerticalCodes) * 2 * 5;
constexpr std::size_t kRowCount = kTellingCount + kWhiteCount + kNoWhiteCount + 1;

constexpr std::array<WhiteLayerRow, kRowCount> buildTable() {
  std::array<WhiteLayerRow, kRowCount> table{};
  std::size_t n = 0;
  for (const WhiteLayerRow& r : kTellingRows) table[n++] = r;
  for (const std::int32_t v : kVerticalCodes) {
    for (const std::int32_t flags : kFlagValues) {
      for (const std::int32_t pass : kJobWhitePasses) {
        for (int tier = 0; tier < kTiers; ++tier) table[n++] = tierRow(v, flags, pass, tier);
      }
    }
  }
  for (const std::int32_t v : kVerticalCodes) {
    for (const std::int32_t flags : {0, 1}) {
      for (std::int32_t pass = 0; pass <= 4; ++pass) {
        table[n++] = row(0, v, flags, kNoWhiteCapacity, pass, 0, {{kNone, kNone, 1, 0}});
      }
    }
  }
  table[n] = WhiteLayerRow{};
  table[n][0] = -1;
  return table;
}

constexpr std::array<WhiteLayerRow, kRowCount> kWhiteLayerTable = buildTable();
static_assert(kWhiteLayerTable.back()[0] == -1);

// Volume steps by minimum white: for print methods other than DTG and for DTG.
constexpr std::array<std::int32_t, 3> kStepsNotDtg{50, 100, 150};
constexpr std::array<std::int32_t, 7> kStepsDtg{100, 150, 200, 250, 300, 350, 400};

std::int32_t volumeStep(bool notDtg, std::int32_t minimumWhite) {
  // White-only jobs may ask for more minimum white than the table has steps:
  // they get its last step rather than a read past its end.
  const std::span<const std::int32_t> steps = notDtg ? std::span<const std::int32_t>(kStepsNotDtg)
                                                     : std::span<const std::int32_t>(kStepsDtg);
  const auto index = static_cast<std::size_t>(std::clamp<std::int32_t>(minimumWhite, 0, static_cast<std::int32_t>(steps.size()) - 1));
  return steps[index];
}

bool whiteInk(std::int32_t ink) { return ink == 1 || ink == 2; }

}  // namespace

std::span<const WhiteLayerRow> whiteLayerTable() { return kWhiteLayerTable; }

LayerQuery layerQuery(const PRINT_INFO& print, const OUTPUT_INFO& output) {
  LayerQuery q;
  q.ink = print.ink;
  q.whiteKey = static_cast<std::int32_t>(print.whiteWanted);
  q.vertical = output.resolution.vertical;
  q.divide = output.divide != 0;
  q.pause = output.pause != 0;
  q.whiteness = output.whiteness;
  q.whitePass = output.whitePass;
  return q;
}

int chooseWhiteLayerRow(const LayerQuery& q) {
  const std::int32_t key = (q.ink == 0 || q.ink == 3) ? 0 : q.whiteKey;
  const std::int32_t low = (q.divide && whiteInk(q.ink) && key != 0) ? 1 : 0;
  const std::int32_t high = ((q.pause || q.ink == 1) && key != 0) ? 1 : 0;
  const auto table = whiteLayerTable();
  for (std::size_t i = 0; i < table.size() && table[i][0] != -1; ++i) {
    const WhiteLayerRow& r = table[i];
    if (r[kColWhiteKey] == key && r[kColVertical] == q.vertical && (r[kColFlags] & 0xFF) == low &&
        ((r[kColFlags] >> 8) & 0xFF) == high && r[kColCapacity] >= q.whiteness && r[kColWhitePass] == q.whitePass) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int planLayers(const PRINT_INFO& print, OUTPUT_INFO& output, LayerPlan& plan) {
  const LayerQuery q = layerQuery(print, output);
  const int index = chooseWhiteLayerRow(q);
  if (index < 0) return kNoWhiteLayerRow;
  const WhiteLayerRow& r = whiteLayerTable()[static_cast<std::size_t>(index)];

  const std::int32_t capacity = r[kColCapacity];
  const std::int32_t capped = std::min(volumeStep(output.notDtg != 0, output.minimumWhite), output.whiteness);
  output.whiteMaximum = static_cast<std::int32_t>(static_cast<std::int64_t>(output.whiteness) * kFullWhite / capacity);
  output.whiteMinimum = static_cast<std::int32_t>(static_cast<std::int64_t>(capped) * kFullWhite / capacity);
  output.whiteStepCount = r[kColStepCount];
  output.whiteCapacity = capacity;

  plan = LayerPlan{};
  plan.stepCount = r[kColStepCount];
  plan.capacity = capacity;
  const bool withWhite = r[kColWhiteKey] != 0;
  plan.layers = std::clamp(r[kColLayers], 1, 3);
  for (int i = 0; i < plan.layers; ++i) {
    const auto at = [&](int k) { return r[static_cast<std::size_t>(kColFirstLayer + i * kLayerColumns + k)]; };
    LAYER_INFO& e = plan.entries[static_cast<std::size_t>(i)];
    e.colorLayer = 0;
    e.firstWhiteChannel = withWhite ? at(0) : kNone;
    e.secondWhiteChannel = withWhite ? at(1) : kNone;
    e.whiteMode = e.secondWhiteChannel >= 0 ? 2 : 0;
    if (e.whiteMode == 2 && e.secondWhiteChannel == e.firstWhiteChannel) e.secondWhiteChannel = kNone;
    e.repeatCount = at(2);
    e.whiteLevel = at(3);
  }
  if (q.ink == 1 && withWhite) {
    // White only: no layer prints colour.
  } else if (q.pause && q.ink == 2 && withWhite) {
    // A pause between white and colour: the colour gets a layer of its own.
    plan.entries[static_cast<std::size_t>(plan.layers)] = LAYER_INFO{1, kNone, kNone, 0, 1, 0};
    ++plan.layers;
  } else if (q.ink != 1) {
    plan.entries[static_cast<std::size_t>(plan.layers - 1)].colorLayer = 1;
  }
  for (int i = 0; i < plan.layers; ++i) plan.totalRepeat += plan.entries[static_cast<std::size_t>(i)].repeatCount;
  return 0;
}

}  // namespace vemra::pipeline
