// Out-of-line parts of the link interfaces, so that their type information
// lives in one object file of the library.
#include "comm/link.h"

namespace QzBidi::communications {

Stream::~Stream() = default;
void Stream::SearchingForJobStart(std::uint64_t) {}
Connector::~Connector() = default;

}  // namespace QzBidi::communications
