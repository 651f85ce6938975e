// The text key of a maintenance result code, for the error alert.
#pragma once

#include <optional>

#include "apps/maintenance/ids_keys.h"

namespace vemra::mainte {

// None for 0 (success); IDS_ERR_BUG for any code the table does not name.
std::optional<Ids> getErrMsg(int code);

}  // namespace vemra::mainte
