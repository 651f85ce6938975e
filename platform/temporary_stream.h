// Streams for temporary data: unnamed files in the temporary folder, so that
// nothing is left behind however the process ends.
#pragma once

#include "platform/stdio_file.h"

namespace vemra::platform {

// A new empty stream for reading and writing in temporaryFolder(), gone when
// closed; null with errno set when none can be made there.
StdioFile openTemporaryStream();

}  // namespace vemra::platform
