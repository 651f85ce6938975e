// Whether a process of a given name runs, from the process table under /proc.
// The table's folder is a parameter (or VEMRA_PROC_DIR) so that tests can hand
// a made-up one.
#pragma once

#include <string>
#include <string_view>

namespace vemra::platform {

// The process table's folder: $VEMRA_PROC_DIR when it is set (a test hands
// a table of its own, whatever runs on the machine), else /proc.
std::string processTableFolder();

// True when a live (not zombie) process has the command name. Linux keeps at
// most 15 bytes of a name, so a longer name matches on its first 15 bytes.
bool processRunning(std::string_view name, const std::string& procFolder);
// The same in the process table of processTableFolder().
inline bool processRunning(std::string_view name) { return processRunning(name, processTableFolder()); }

}  // namespace vemra::platform
