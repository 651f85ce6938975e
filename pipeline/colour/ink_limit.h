// Ink limit: holds the total of K, Y, C and M of a pixel under the job's
// limit, taking the excess out of Y, C and M (black counts less when a black
// divisor above 1 is set).
#pragma once

#include <cstdint>
#include <memory>

namespace vemra::pipeline {

inline constexpr int kInkLimitCloseNull = -120;
inline constexpr int kInkLimit8Null = -121;
inline constexpr int kInkLimit16Null = -123;
inline constexpr int kInkLimitBadArgument = -124;

struct InkLimitParam {
  std::int32_t limit = 0;  // on the plane scale: percent x 65280 / 100 (8-bit: x 255 / 100)
  float blackDivisor = 1;
};
using InkLimitHandle = std::unique_ptr<InkLimitParam>;

InkLimitHandle OpenQOINKLimitParam(std::int32_t percent, int* error, bool sixteenBit, float blackDivisor);
int CloseQOINKLimitParam(InkLimitHandle& handle);
// Planes K, Y, C, M, count pixels from sample start.
int QOINKLimit16(const InkLimitParam* handle, std::uint16_t* const* planes, int count, int start);
int QOINKLimit(const InkLimitParam* handle, std::uint8_t* const* planes, int count, int start);

}  // namespace vemra::pipeline
