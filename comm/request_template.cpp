// Reply selection shared by the request template and the hand-built jobs.
#include "comm/request_template.h"

namespace QzBidi::commands {

const Command& FindResponse(const SequenceRef<RundoJob>& jobs, std::uint16_t code) {
  for (const RundoJob& job : jobs) {
    for (const Command& c : job.commands) {
      if (c.code == code) return c;
    }
  }
  throw Error::IncorrectResponse(nullptr);
}

}  // namespace QzBidi::commands
