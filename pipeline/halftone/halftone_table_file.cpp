// Reading of the BH13 level tables. A table file is text: five plane lines of
// eight comma-separated integers (K, C, M, Y, W), then an optional line of four
// noise parameters; a line starting with "#" or ":" is a comment that still
// takes its line's place.
#include "pipeline/halftone/halftone_table_file.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/folders.h"

namespace vemra::pipeline {
namespace {

bool isComment(std::string_view line) { return !line.empty() && (line[0] == '#' || line[0] == ':'); }

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Reads `count` integers written as "%d,%d,...": blanks may precede a number,
// the comma must follow it directly; text after the last number is ignored.
std::optional<std::vector<long>> parseIntegers(std::string_view line, std::size_t count) {
  std::vector<long> values;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (at >= line.size() || line[at] != ',') return std::nullopt;
      ++at;
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == '+') ++at;
    long value = 0;
    const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), value);
    if (ec != std::errc()) return std::nullopt;
    at = static_cast<std::size_t>(end - line.data());
    values.push_back(value);
  }
  return values;
}

bool fitsInt16(long v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

std::optional<HalftoneTable> parseHalftoneTable(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < 6) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxTableLine) return std::nullopt;
    lines.push_back(line);
  }
  if (lines.size() < 5) return std::nullopt;

  HalftoneTable table;
  for (std::size_t plane = 0; plane < 5; ++plane) {
    if (isComment(lines[plane])) continue;  // the plane keeps zeros
    const auto values = parseIntegers(lines[plane], 8);
    if (!values) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i) {
      if (!fitsInt16((*values)[i])) return std::nullopt;
      table.planes[plane][i] = static_cast<std::int16_t>((*values)[i]);
    }
  }
  if (lines.size() > 5 && !isComment(lines[5]) && !isBlank(lines[5])) {
    const auto values = parseIntegers(lines[5], 4);
    // The shifts apply to 16-bit noise values; larger ones would be undefined.
    if (!values || !fitsInt16((*values)[0]) || !fitsInt16((*values)[1]) || (*values)[2] < 0 ||
        (*values)[2] > 15 || (*values)[3] < 0 || (*values)[3] > 15) {
      return std::nullopt;
    }
    table.noise = {static_cast<std::int16_t>((*values)[0]), static_cast<std::int16_t>((*values)[1]),
                   static_cast<std::uint8_t>((*values)[2]), static_cast<std::uint8_t>((*values)[3])};
  }
  return table;
}

std::optional<HalftoneTable> readhalftone(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Only the first six lines matter; read no more than they can hold.
  constexpr std::size_t kLimit = 6 * (kMaxTableLine + 2) + 1;
  std::string text(kLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(kLimit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() == kLimit) {
    // Cut after the sixth line end, if there is one; otherwise a line is too long.
    std::size_t ends = 0, at = 0;
    for (; at < text.size() && ends < 6; ++at) ends += text[at] == '\n';
    if (ends < 6) return std::nullopt;
    text.resize(at);
  }
  return parseHalftoneTable(text);
}

std::optional<HalftoneTable> sethalftone(int key) {
  for (const auto& entry : kBuiltInTables) {
    if (entry.key != key) continue;
    HalftoneTable table;
    table.planes.fill(entry.levels);
    table.noise = entry.noise;
    return table;
  }
  return std::nullopt;
}

std::optional<HalftoneTable> sethalftonerun(int key, bool tableFileFlag, const std::string& path) {
  for (const auto& file : kTableFiles) {
    if (file.key == key) return readhalftone(platform::driverFolder() + file.name);
  }
  if (tableFileFlag) return readhalftone(path);
  return sethalftone(key);
}

}  // namespace vemra::pipeline
