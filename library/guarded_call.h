// The C interface's guard: no exception may cross into a C caller.
#pragma once

namespace vemra::library {

// Runs a call of the C interface; anything thrown becomes failCode.
template <typename Call>
int guarded(int failCode, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return failCode;
  }
}

}  // namespace vemra::library
