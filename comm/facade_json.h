// What both facades, the request facade and the control facade, hand out as
// JSON in the same way: a status payload decoded by its record, and the parts
// log's summary once its pieces have gone to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "comm/control_job.h"
#include "comm/error.h"
#include "comm/json_text.h"
#include "comm/log_fetch.h"
#include "comm/printer_result.h"
#include "comm/sequence_ref.h"

namespace QzBidi {

// A status payload decoded by its record; a layout the record refuses is 1006.
template <typename Record>
std::string StatusJson(const std::vector<std::uint8_t>& payload) {
  bool ok = false;
  const Record record = Record::From(SequenceRef<std::uint8_t>(payload), ok);
  Error::VerifyResponse(ok);
  return JsonText(json(record));
}

// The parts log: exchange(pieces, caller) runs the request and hands every
// piece of the reply to `pieces`, which gives the log data after the header
// to the callback, run as the caller's code of `caller` (off the deadline).
// Then the summary as JSON; a nonzero result in the header is thrown as the
// printer's code, a reply without the header is 1006.
template <typename Exchange>
std::string PartsLogJson(std::uint32_t replyCode, const commands::DataCallback& callback, Exchange&& exchange) {
  CallerTime caller;
  commands::FetchPartsLogResponseParser parser(replyCode, commands::RunAsCallerCode(caller, callback));
  std::forward<Exchange>(exchange)(PieceCallback([&](unsigned code, const std::uint8_t* data, std::size_t size) {
                                     parser.OnResponsePayload(code, data, size);
                                   }),
                                   caller);
  const commands::FetchPartsLogResponse response = parser.GetResponse();
  commands::ThrowIfRefused(response);
  return JsonText(json(commands::PartsLog{response.log_size, response.digits_18_code, response.serial_number}));
}

}  // namespace QzBidi
