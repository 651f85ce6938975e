// Whether a process of a given name runs, from the process table under /proc.
// The table's folder is a parameter so that tests can hand a made-up one.
#pragma once

#include <string>
#include <string_view>

namespace vemra::platform {

// True when a live (not zombie) process has the command name. Linux keeps at
// most 15 bytes of a name, so a longer name matches on its first 15 bytes.
bool processRunning(std::string_view name, const std::string& procFolder = "/proc");

}  // namespace vemra::platform
