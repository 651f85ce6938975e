// Out-of-line parts of the link interfaces, so that their type information
// lives in one object file of the library.
#include "comm/link.h"

namespace QzBidi::communications {

Stream::~Stream() = default;
Stream::Clock::time_point Stream::Now() { return Clock::now(); }
Connector::~Connector() = default;

}  // namespace QzBidi::communications
