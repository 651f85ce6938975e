// The QzBidi::Error code an action throws, or 0 when it returns: lets a table
// of cases state the expected code of each.
#pragma once

#include <cstdint>
#include <functional>

#include "comm/error.h"

namespace QzBidi::test {

inline std::int32_t CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return static_cast<std::int32_t>(e.Code());
  }
  return 0;
}

}  // namespace QzBidi::test
