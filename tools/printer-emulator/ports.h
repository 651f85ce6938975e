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

// What all connections of one port may hold together while frames and print
// streams arrive: one frame of the largest size.
inline constexpr std::size_t kDefaultPortMemory = kMaxFrameBytes;

// How long a connection may stay without a byte before the emulator drops it.
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{60000};

// What the connections of one port share and how long each may be silent.
struct PortLimits {
  PortLimits(std::size_t bytes, std::chrono::milliseconds idleTimeout)
      : memoryBytes(bytes), memory(bytes), idle(idleTimeout) {}
  std::size_t memoryBytes;  // the budget's size
  mutable MemoryBudget memory;  // taken from by connections that hold only a const view
  std::chrono::milliseconds idle;
};

void serveJobConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                        const PortLimits& limits);
void serveControlConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                            const PortLimits& limits);
void serveRawPrintConnection(EmulatorCore& core, FileDescriptor connection, std::stop_token stop,
                             const PortLimits& limits);

}  // namespace vemra::emulator
