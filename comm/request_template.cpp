// Reply selection shared by the request template and the hand-built jobs.
#include "comm/request_template.h"

namespace QzBidi::commands {

// The result refers to a record inside the jobs, so it is valid only while their storage lives.
const Command& FindResponse(const SequenceRef<RundoJob>& jobs, std::uint16_t code) {
  for (const RundoJob& job : jobs) {
    for (const Command& c : job.commands) {
      if (c.code == code) return c;
    }
  }
  throw Error::IncorrectResponse(nullptr);
}

SequenceRef<std::uint8_t> FindReplyPayload(const SequenceRef<RundoJob>& jobs, std::uint16_t code,
                                           std::size_t minimum) {
  const SequenceRef<std::uint8_t> payload(FindResponse(jobs, code).payload);
  // Only the first record with the code is measured: if it is too short the reply is refused, even
  // when a later match is long enough.
  Error::VerifyResponse(payload.size() >= minimum);
  return payload;
}

SequenceRef<std::uint8_t> FindReplyPayload(const SequenceRef<RundoJob>& jobs, const JobRecordRow& row) {
  return FindReplyPayload(jobs, row.response, row.min_reply);
}

}  // namespace QzBidi::commands
