// The emulator's three TCP ports: the job port (framed request jobs), the
// control port (control frames) and the raw print port (print-data streams).
#pragma once

#include <chrono>
#include <stop_token>

#include "emulator_core.h"
#include "sockets.h"

namespace vemra::emulator {

inline constexpr std::uint16_t kJobPort = 48000;
inline constexpr std::uint16_t kControlPort = 48001;
inline constexpr std::uint16_t kRawPrintPort = 9100;

// Largest frame or print stream taken in; longer ones are journalled and dropped.
inline constexpr std::size_t kMaxFrameBytes = 256u << 20;

// How long a connection may stay without a byte before the emulator drops it.
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{60000};

void serveJobConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                        std::chrono::milliseconds idle);
void serveControlConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                            std::chrono::milliseconds idle);
void serveRawPrintConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                             std::chrono::milliseconds idle);

}  // namespace vemra::emulator
