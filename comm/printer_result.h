// The printer's result in every reply shape that the commands and jobs decode:
// a bare result word, or a record carrying it as its `result` field. The facade
// reads every reply through this one function, so no command needs a case of
// its own.
#pragma once

#include <cstdint>
#include <type_traits>

#include "comm/error.h"

namespace QzBidi::commands {

// A result word and the 32-bit word after it, for the replies that carry one.
struct ResultAndWord {
  std::uint32_t result = 0;
  std::uint32_t word = 0;
  friend bool operator==(const ResultAndWord&, const ResultAndWord&) = default;
};

template <typename Response>
std::uint32_t PrinterResult(const Response& response) {
  if constexpr (std::is_integral_v<Response>) {
    return static_cast<std::uint32_t>(response);
  } else {
    return static_cast<std::uint32_t>(response.result);
  }
}

// Throws a nonzero printer result as an Error carrying that code unchanged.
template <typename Response>
void ThrowIfRefused(const Response& response) {
  if (const std::uint32_t result = PrinterResult(response); result != 0) throw Error::FromResponseCode(result);
}

}  // namespace QzBidi::commands
