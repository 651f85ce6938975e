// Out-of-line parts of the communication library's exceptions, so that their
// type information lives in one object file of the library.
#include "comm/error.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace QzBidi {
namespace {
constexpr const char* kErrorText = "QzBidi error";
}

Error::Error(ErrorCode code, const char* message)
    : std::runtime_error(kErrorText), code_(code), message_(message) {}

Error::~Error() = default;

const char* ErrorCodeToString(ErrorCode) { return kErrorText; }

const char* LastingMessage(std::string_view text, const char* fallback) {
  // Static storage that nothing destroys, as the library's literal texts are
  // kept: a text handed out stays readable at exit too, and a call made while
  // the process's statics are destroyed still finds its table.
  static constinit std::mutex mutex;
  static constinit std::array<std::array<char, kLastingMessageSize + 1>, kLastingMessages> kept{};
  static constinit std::size_t count = 0;
  if (text.size() > kLastingMessageSize) return fallback;
  const std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < count; ++i)
    if (text == kept[i].data()) return kept[i].data();
  if (count == kLastingMessages) return fallback;
  std::copy(text.begin(), text.end(), kept[count].begin());  // the rest stays zero
  return kept[count++].data();
}

namespace communications {
TimeoutException::~TimeoutException() = default;
UsbPortBusyException::~UsbPortBusyException() = default;
}  // namespace communications

}  // namespace QzBidi
