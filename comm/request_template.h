// RundoCommand<T>: wraps one single-record command into a control request job
// (with the maintenance-mode request first where the command needs it) and
// picks the command's reply out of the reply jobs.
#pragma once

#include <cstdint>
#include <utility>

#include "comm/command_table.h"
#include "comm/control_job.h"
#include "comm/error.h"
#include "comm/request_builders.h"
#include "comm/sequence_ref.h"

namespace QzBidi::commands {

// Request payloads shorter than this are filled with zero bytes.
inline constexpr std::size_t kMinimumRequestPayload = 8;

// The first reply record with the code, jobs in order and records in order;
// none is IncorrectResponse (1006).
const Command& FindResponse(const SequenceRef<RundoJob>& jobs, std::uint16_t code);
// That record's payload, refused (1006) when shorter than `minimum`.
SequenceRef<std::uint8_t> FindReplyPayload(const SequenceRef<RundoJob>& jobs, std::uint16_t code,
                                           std::size_t minimum);
// The same for a record of the hand-built jobs' table.
SequenceRef<std::uint8_t> FindReplyPayload(const SequenceRef<RundoJob>& jobs, const JobRecordRow& row);

template <typename T>
class RundoCommand {
 public:
  explicit RundoCommand(T command) : command_(std::move(command)) {}

  RundoRequestJob CreateRequest(std::uint32_t jobId) const {
    const CommandDefinition definition = command_.GetCommandDefinition();
    RundoRequestJob job{JobStartForControlJob(jobId), {}, JobEndForControlJob(jobId)};
    std::vector<std::uint8_t> payload = command_.CreateRequestPayload();
    if (payload.size() < kMinimumRequestPayload) payload.resize(kMinimumRequestPayload, 0);
    if (definition.IsMaintenanceModeRequired()) job.commands.push_back(MaintenanceModeRequest());
    job.commands.push_back({{definition.RequestID(), std::move(payload)}, 1});
    return job;
  }

  auto ParseResponse(const SequenceRef<RundoJob>& jobs) const {
    const Command& reply = FindResponse(jobs, command_.GetCommandDefinition().ResponseID());
    return command_.ParseResponse(SequenceRef<std::uint8_t>(reply.payload));
  }

  const T& command() const { return command_; }

 private:
  T command_;
};

}  // namespace QzBidi::commands
