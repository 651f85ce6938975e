// PRINT_INFO and OUTPUT_INFO inside the pipeline, with the platen table that
// page sizes index. Stages include this header, not the public one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vemra/print_info.h"

namespace vemra::pipeline {

// The 76-byte environment block and the 64-byte detail, field by field.
static_assert(sizeof(environment) == 76);
static_assert(offsetof(environment, kind) == 0);
static_assert(offsetof(environment, versions) == 4);
static_assert(offsetof(environment, osVersion) == 16);
static_assert(offsetof(environment, processorName) == 20);
static_assert(offsetof(environment, physicalMemory) == 68);
static_assert(offsetof(environment, freeMemory) == 70);
static_assert(offsetof(environment, usedPlusFreeMemory) == 72);
static_assert(sizeof(detail) == 64);
static_assert(offsetof(detail, processorName) == 4);
static_assert(offsetof(detail, physicalMemory) == 52);
static_assert(offsetof(detail, freeMemory) == 54);
static_assert(offsetof(detail, usedPlusFreeMemory) == 56);
static_assert(offsetof(detail, marker) == 58);
static_assert(sizeof(PLATEN_INFO) == 52);

// One row of the platen table (lengths in 600-dpi pixels).
struct PlatenRow {
  std::string_view name;
  std::int32_t width;
  std::int32_t height;
  std::int32_t xOffset;
  std::int32_t yOffset;
};

// The platens in page-size order (option values 0-6).
inline constexpr std::array<PlatenRow, 7> kPlatenTable{{
    {"16x21", 9600, 12600, -600, -591},
    {"16x18", 9600, 10800, -600, -600},
    {"14x16", 8400, 9600, 0, 0},
    {"10x12", 6000, 7200, 1200, 1200},
    {"7 x 8", 4200, 4800, 2100, 1800},
    {"24x24", 14400, 14400, -3000, -1169},
    {"18x22", 10800, 13200, -1200, -694},
}};

// The table entry of a page size as PRINT_INFO holds it; none when the page
// size is outside the table.
std::optional<PLATEN_INFO> platenEntry(unsigned pageSize);

}  // namespace vemra::pipeline
