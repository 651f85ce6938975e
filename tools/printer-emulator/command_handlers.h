// The printer's answer to each request record of the job channel and each
// request frame of the control port, with the checks of its payload layout
// and the changes it makes to the printer state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "command_table.h"
#include "printer_state.h"
#include "wire.h"

namespace vemra::emulator {

// A printer result for a value it does not accept (a range the library must
// have checked before sending).
inline constexpr std::uint32_t kResultBadValue = 1;
inline constexpr std::uint32_t kResultUnknownBlock = 5;
inline constexpr std::uint32_t kResultChecksum = 6;

// What one request job carries from record to record.
struct JobContext {
  // Set when the printer refused maintenance mode earlier in the job: every
  // command that needs it is then answered with that result and changes nothing.
  std::optional<std::uint32_t> refusedWith;
  // The first failure of a firmware component (a bad checksum): the job's
  // maintenance-mode answer reports it, since components get no reply.
  std::uint32_t transferResult = 0;
};

// Reply records for one request record of a job.
std::vector<Record> answerRequest(const Record& request, PrinterState& state, RuleLog& rules, JobContext& job);

// Checks a request payload against the command table: its size and the
// bytes that must stay zero.
void checkPayloadLayout(const CommandSpec& spec, std::span<const std::uint8_t> payload, RuleLog& rules);

// The reply payload for a control-port request (code without the reply bit).
std::vector<std::uint8_t> answerControl(const ControlSpec& spec, std::span<const std::uint8_t> payload,
                                        const PrinterState& state);

// Makes the firmware taken over by the last transfer the running firmware.
void restartPrinter(PrinterState& state);

// Event-log reply records: the log cut into chunks of `state.eventLogChunk` bytes.
std::vector<Record> eventLogChunks(const PrinterState& state);
// One event-log chunk record: its head (sequence, data size, last flag), then the data.
Record eventLogChunk(std::uint32_t sequence, std::span<const std::uint8_t> data, bool last);

// The parts-log reply payload: 36-byte header, then the log data.
std::vector<std::uint8_t> partsLogReply(const PrinterState& state, std::uint32_t since, std::uint32_t count);

}  // namespace vemra::emulator
