// The event log the emulated printer keeps: one working day (2 January 2000
// by the printer clock) of power and idle states, jobs with their settings,
// prints finished, cancelled and started without a job, purges, an error and
// a warning, and maintenance operations and setting changes, as "EdGe"
// records.
#pragma once

#include <cstdint>
#include <vector>

namespace vemra::emulator {

std::vector<std::uint8_t> generatedEventLog();

}  // namespace vemra::emulator
