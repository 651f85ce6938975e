// The value scales of the adjustment pages: item i of a value pop-up and mark
// i of the scale printed on the page set's test pattern stand for the same
// value, the one the page sends when the operator picks that item. The
// pop-ups are titled, and the printed scales numbered, with these values, so
// that what the operator reads is what the printer gets.
#pragma once

#include <vector>

namespace vemra::mainte {

struct ValueScale {
  int items;
  int neutral;      // the item of no change: value 0
  bool descending;  // the values fall from the first item (neutral - i), else rise (i - neutral)

  constexpr int value(int item) const { return descending ? neutral - item : item - neutral; }
  // The values of all items, in item order.
  std::vector<int> values() const {
    std::vector<int> out;
    for (int i = 0; i < items; ++i) out.push_back(value(i));
    return out;
  }
  // The patch numbers of a pattern whose patches the items stand for: 1, 2, ...
  std::vector<int> patchNumbers() const {
    std::vector<int> out;
    for (int i = 0; i < items; ++i) out.push_back(i + 1);
    return out;
  }
};

// Colour adjustment: -4 to +4.
inline constexpr ValueScale kColorScale{9, 4, false};
// Head firing: item i is patch i + 1 (patch 5 no change), sent as 4 - i.
inline constexpr ValueScale kFiringScale{9, 4, true};
// Heads alignment: +8 to -8.
inline constexpr ValueScale kAlignmentScale{17, 8, true};
// Platen feeding, round trip and belt pitch alike: +10 to -10.
inline constexpr ValueScale kFeedingScale{21, 10, true};
// Print position: horizontally +6 to -6, vertically -6 to +6.
inline constexpr ValueScale kPositionXScale{13, 6, true};
inline constexpr ValueScale kPositionYScale{13, 6, false};

}  // namespace vemra::mainte
