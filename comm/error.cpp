// Out-of-line parts of the communication library's exceptions, so that their
// type information lives in one object file of the library.
#include "comm/error.h"

#include <mutex>
#include <set>
#include <string>

namespace QzBidi {
namespace {
constexpr const char* kErrorText = "QzBidi error";
}

Error::Error(ErrorCode code, const char* message)
    : std::runtime_error(kErrorText), code_(code), message_(message) {}

Error::~Error() = default;

const char* ErrorCodeToString(ErrorCode) { return kErrorText; }

const char* LastingMessage(std::string_view text, const char* fallback) {
  // The set's nodes never move, so a text stays where it was handed out.
  static std::mutex mutex;
  static std::set<std::string, std::less<>> kept;
  if (text.size() > kLastingMessageSize) return fallback;
  const std::lock_guard lock(mutex);
  if (const auto known = kept.find(text); known != kept.end()) return known->c_str();
  if (kept.size() >= kLastingMessages) return fallback;
  return kept.emplace(text).first->c_str();
}

namespace communications {
TimeoutException::~TimeoutException() = default;
UsbPortBusyException::~UsbPortBusyException() = default;
}  // namespace communications

}  // namespace QzBidi
