// White tables: a factor in percent for the white amount of each source colour,
// from its lightness, chroma and hue, read from the driver folder's text table
// of the job's white-table index. Factors are cached per RGB value in the
// handle; every thread of a band's colour runs shares the cache without locks
// (each entry is read and written whole, and a value computed twice is the same).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/colour/white_table_names.h"

namespace vemra::pipeline {

inline constexpr int kWhiteTableCloseNull = -551;
inline constexpr int kWhiteTableNull = -552;
inline constexpr int kWhiteTableOpenFailed = -553;
inline constexpr std::size_t kWhiteTableMaxRows = 64;

// One row: lightness breakpoint, grey value, hue values of the sectors from 45
// degrees in steps of 30 (the 13th is the first again, closing the circle).
struct WhiteTableRow {
  std::int32_t lightness = 0;
  std::int32_t grey = 0;
  std::array<std::int32_t, 13> hue{};
};

struct W400Param {
  std::int32_t width = 0, start = 0;
  std::vector<WhiteTableRow> rows;
  // Every row is 100 for grey and every hue: the factor is 100 for every
  // colour, and the table only holds the white at full scale.
  bool neutral = false;
  // Per 24-bit RGB value: bit 15 set once computed, bits 0 .. 14 the factor.
  std::unique_ptr<std::uint16_t[], decltype(&std::free)> cache{nullptr, &std::free};
};
using W400Handle = std::unique_ptr<W400Param>;

// Parses the text of a white table; false when it holds no usable row.
bool parseWhiteTable(std::string_view text, std::vector<WhiteTableRow>& rows);
// The table of index (1 .. 13) for the horizontal resolution code and eco mode.
W400Handle OpenQOW400Param(std::int32_t width, std::int32_t start, std::int32_t index, std::int32_t horizontal,
                           bool eco, int* error);
// The same from a table file at path.
W400Handle OpenQOW400ParamAt(const std::string& path, std::int32_t width, std::int32_t start, int* error);
int CloseQOW400Param(W400Handle& handle);
// The factor (percent) of one colour.
std::int32_t whiteFactor(const std::vector<WhiteTableRow>& rows, int r, int g, int b);
// W := factor x W / 100 (at most 65280) for count pixels of rgb.
int QOW400(W400Param* handle, const std::uint8_t* rgb, std::uint16_t* white, int count);

// The older white table: one file per resolution ("Vemra.qow", and
// "Vemra_HR.qow" at 1200 dpi across), the same scheme.
W400Handle OpenQOW800Param(std::int32_t width, std::int32_t start, std::int32_t horizontal, int* error);
int QOW800(W400Param* handle, const std::uint8_t* rgb, std::uint16_t* white, int count);
int CloseQOW800Param(W400Handle& handle);

}  // namespace vemra::pipeline
