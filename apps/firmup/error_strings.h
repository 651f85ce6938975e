// Which text a firmware update result code is told with. A code with an
// operation key means the printer refused: the wizard shows an alert and
// stays on its step. A code with a communication key means the printer could
// not be reached or failed: the wizard ends on its result step.
#pragma once

#include <optional>

#include "apps/firmup/ids_keys.h"

namespace vemra::firmup {

// Codes of the program's own.
inline constexpr int kBadPackage = -211;
inline constexpr int kUnsupportedPrinter = -231;

std::optional<Ids> getOperationErrorString(int code);
std::optional<Ids> getCommunicationErrorString(int code);
// The operation key if there is one, else the package or model key, else
// the communication key; none for 0.
std::optional<Ids> getErrorString(int code);

}  // namespace vemra::firmup
