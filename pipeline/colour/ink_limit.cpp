// Ink limit (see ink_limit.h). Sums are 64-bit so that no plane values can
// overflow them.
#include "pipeline/colour/ink_limit.h"

#include <algorithm>
#include <cmath>

namespace vemra::pipeline {
namespace {

// Brings the K, Y, C and M total of each pixel down to a limit fixed when the handle is opened.
// Opening turns a percentage into a total on the plane scale, and the line functions read it from
// the handle and rewrite the planes in place. With a black divisor of 1, both depths share one
// routine that keeps K up to the limit and scales the colours; a larger divisor, used for 16-bit
// data only, lowers K too.
constexpr std::int32_t kDivisorOneMaxLimit = 262139;
constexpr std::int32_t kDivisorMaxLimit = 261119;

template <typename T>
void limitDivisorOne(T& k, T& y, T& c, T& m, std::int64_t limit) {
  if (k > limit) {
    k = static_cast<T>(limit);
    y = c = m = 0;
    return;
  }
  const std::int64_t colour = std::int64_t{y} + c + m;
  if (k + colour <= limit) return;
  // Here k is at most limit and the total is above it, so colour is positive. With limit 510, k
  // 100 and 200 in each colour, f is 410 / 600 and each colour truncates to 136, a total of 508.
  const float f = static_cast<float>(limit - k) / static_cast<float>(colour);
  y = static_cast<T>(y * f);
  c = static_cast<T>(c * f);
  m = static_cast<T>(m * f);
}

}  // namespace

InkLimitHandle OpenQOINKLimitParam(std::int32_t percent, int* error, bool sixteenBit, float blackDivisor) {
  // Writing the divisor range as a negated test also refuses NaN.
  if (percent < 0 || percent > 400 || !(blackDivisor >= 1 && blackDivisor <= 1000)) {
    if (error) *error = kInkLimitBadArgument;
    return nullptr;
  }
  auto h = std::make_unique<InkLimitParam>();
  if (sixteenBit) {
    h->limit = percent * 65280 / 100;
    h->blackDivisor = blackDivisor;
  } else {
    h->limit = percent * 255 / 100;
    h->blackDivisor = 1;
  }
  if (error) *error = 0;
  return h;
}

int CloseQOINKLimitParam(InkLimitHandle& handle) {
  if (!handle) return kInkLimitCloseNull;
  handle.reset();
  return 0;
}

int QOINKLimit16(const InkLimitParam* h, std::uint16_t* const* planes, int count, int start) {
  if (!h) return kInkLimit16Null;
  const std::int64_t limit = h->limit;
  std::uint16_t* K = planes[0] + start;
  std::uint16_t* Y = planes[1] + start;
  std::uint16_t* C = planes[2] + start;
  std::uint16_t* M = planes[3] + start;
  if (h->blackDivisor == 1) {
    if (limit > kDivisorOneMaxLimit) return 0;
    for (int i = 0; i < count; ++i) limitDivisorOne(K[i], Y[i], C[i], M[i], limit);
    return 0;
  }
  if (limit > kDivisorMaxLimit) return 0;
  const double a = h->blackDivisor;
  for (int i = 0; i < count; ++i) {
    const double d = K[i] / a;
    if (static_cast<std::int64_t>(d) > limit) {
      K[i] = static_cast<std::uint16_t>(std::min<std::int64_t>(limit, 0xFFFF));
      Y[i] = C[i] = M[i] = 0;
      continue;
    }
    const std::int64_t sum = std::int64_t{K[i]} + Y[i] + C[i] + M[i];
    if (sum <= limit) continue;
    // With limit 65280, divisor 2, K 40000 and 20000 in each colour, d is 20000 and q is 45280 /
    // 80000 = 0.566. The colours become 11320 and K takes the remainder, 31320.
    const double q = (limit - d) / (sum - d);
    Y[i] = static_cast<std::uint16_t>(Y[i] * q);
    C[i] = static_cast<std::uint16_t>(C[i] * q);
    M[i] = static_cast<std::uint16_t>(M[i] * q);
    const std::int64_t k = limit - (std::int64_t{Y[i]} + C[i] + M[i]);
    K[i] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(k, 0, K[i]));
  }
  return 0;
}

int QOINKLimit(const InkLimitParam* h, std::uint8_t* const* planes, int count, int start) {
  if (!h) return kInkLimit8Null;
  // Four 8-bit planes add up to 1020 at most, so such a limit cannot be exceeded.
  if (h->limit >= 1020) return 0;
  for (int i = 0; i < count; ++i)
    limitDivisorOne(planes[0][start + i], planes[1][start + i], planes[2][start + i], planes[3][start + i],
                    std::int64_t{h->limit});
  return 0;
}

}  // namespace vemra::pipeline
