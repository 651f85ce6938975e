// Layer plan of a page: the white layer table decides how many layers a job
// prints and which white channels each layer uses; the chosen row also sets the
// white fractions, step count and capacity that white generation reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vemra/layer_info.h"
#include "vemra/print_info.h"

namespace vemra::pipeline {

inline constexpr int kNoWhiteLayerRow = -26;
inline constexpr int kMaxLayers = 4;

// One row of the white layer table: 19 values (see the column names below).
using WhiteLayerRow = std::array<std::int32_t, 19>;

enum WhiteLayerColumn {
  kColWhiteKey = 0,      // 0 for inks without white, else the PRINT_INFO white key
  kColVertical = 1,      // vertical resolution code
  kColFlags = 2,         // low byte: divide with white; second byte: pause or white only
  kColCapacity = 3,      // largest whiteness the row serves (9999 without white)
  kColWhitePass = 4,     // white pass value of OUTPUT_INFO
  kColStepCount = 5,     // white step count (above 0: the white table is used)
  kColLayers = 6,        // 1 .. 3
  kColFirstLayer = 7,    // per layer: first channel, second channel, repeat, level
};
inline constexpr int kLayerColumns = 4;

// The table, ended by a row whose first value is -1.
std::span<const WhiteLayerRow> whiteLayerTable();

// What the row choice and the layer entries look at.
struct LayerQuery {
  std::int32_t ink = 0;          // ink set (PRINT_INFO)
  std::int32_t whiteKey = 1;     // PRINT_INFO white key, used for white inks
  std::int32_t vertical = 0;
  bool divide = false;
  bool pause = false;
  std::int32_t whiteness = 0;
  std::int32_t whitePass = 2;
};
LayerQuery layerQuery(const PRINT_INFO& print, const OUTPUT_INFO& output);

// Index of the first matching row, or -1.
int chooseWhiteLayerRow(const LayerQuery& query);

// The layers of a page.
struct LayerPlan {
  int layers = 0;
  std::array<LAYER_INFO, kMaxLayers> entries{};
  int totalRepeat = 0;  // all layers' repeat counts, for the start records
  int stepCount = 0;
  int capacity = 0;
};

// Chooses the row, writes the white maximum and minimum fractions, the step
// count and the capacity into output, and builds the layer entries. 0, or -26
// when no row matches.
int planLayers(const PRINT_INFO& print, OUTPUT_INFO& output, LayerPlan& plan);

}  // namespace vemra::pipeline
