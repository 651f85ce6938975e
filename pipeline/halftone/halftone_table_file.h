// Level tables of the BH13 halftoning: the text table files (.qobh) of the
// driver folder, the built-in tables, and the choice between them by key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemra::pipeline {

// The eight numbers of one plane's line: t1..t3 threshold offsets of the large,
// medium and small dot, t4..t6 the error each takes away, t7 the threshold
// offset of empty pixels, t8 the error of an extra small dot and of the
// empty-pixel roll-over.
using PlaneLevels = std::array<std::int16_t, 8>;

// Noise parameters shared by all planes (sixth line of a table file).
struct NoiseParams {
  std::int16_t highOffset = 0;  // added to the threshold noise on the high side
  std::int16_t splitLevel = 0;  // noise values below it take the low side
  std::uint8_t highShift = 0;   // shift of the noise on the high side
  std::uint8_t lowShift = 0;    // shift of the noise on the low side
};

// One loaded table: planes in the BH13 order K, C, M, Y, W.
struct HalftoneTable {
  std::array<PlaneLevels, 5> planes{};
  NoiseParams noise{};
};

// Keys of the table sources.
inline constexpr int kKeyBh13v2 = 0x300;
inline constexpr int kKey600NoWhite = 0x4300;
inline constexpr int kKey600White = 0x4400;
inline constexpr int kKey1200NoWhite = 0x4500;
inline constexpr int kKey1200White = 0x4600;

// Table files of the driver folder by key.
struct TableFileName {
  int key;
  const char* name;
};
inline constexpr std::array<TableFileName, 4> kTableFiles = {{
    {kKey600NoWhite, "Vemra_CO.qobh"},
    {kKey600White, "Vemra_WCMYK.qobh"},
    {kKey1200NoWhite, "Vemra_HR_CO.qobh"},
    {kKey1200White, "Vemra_HR_WCMYK.qobh"},
}};

// Built-in tables by key (`sethalftone`).
struct BuiltInTable {
  int key;
  PlaneLevels levels;  // the same for all five planes
  NoiseParams noise;
};
inline constexpr std::array<BuiltInTable, 1> kBuiltInTables = {{
    {kKeyBh13v2, {0, 0, 0, 1023, 1023, 1023, 0, 388}, {128, 80, 3, 5}},
}};

// Longest line of a table file, without its line end.
inline constexpr std::size_t kMaxTableLine = 259;

// Parses the text of a table file; nullopt when it is malformed (a plane line
// that is neither a comment nor eight integers, fewer than five plane lines,
// a value out of range, an over-long line).
std::optional<HalftoneTable> parseHalftoneTable(std::string_view text);

// Reads a table file (`readhalftone`); nullopt when it is missing or malformed.
std::optional<HalftoneTable> readhalftone(const std::string& path);

// The built-in table of a key (`sethalftone`); nullopt for an unknown key.
std::optional<HalftoneTable> sethalftone(int key);

// Chooses and loads the table of a key (`sethalftonerun`): the driver folder's
// file for the four file keys; for any other key the caller's file when the
// table-file flag is set, else the built-in table.
std::optional<HalftoneTable> sethalftonerun(int key, bool tableFileFlag, const std::string& path);

}  // namespace vemra::pipeline
