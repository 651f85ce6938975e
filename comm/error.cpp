// Out-of-line parts of the communication library's exceptions, so that their
// type information lives in one object file of the library.
#include "comm/error.h"

namespace QzBidi {
namespace {
constexpr const char* kErrorText = "QzBidi error";
}

Error::Error(ErrorCode code, const char* message)
    : std::runtime_error(kErrorText), code_(code), message_(message) {}

Error::~Error() = default;

const char* ErrorCodeToString(ErrorCode) { return kErrorText; }

namespace communications {
TimeoutException::~TimeoutException() = default;
UsbPortBusyException::~UsbPortBusyException() = default;
}  // namespace communications

}  // namespace QzBidi
