// The control facade: every query is one exchange on a connection of its own,
// its reply checked by the query class and, for the JSON forms, decoded by the
// status record of the same model as the request facade's twin.
#include "comm/network_control.h"

#include "comm/control_channel.h"
#include "comm/date_time.h"
#include "comm/error.h"
#include "comm/json_text.h"
#include "comm/printer_result.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"

namespace QzBidi {
namespace {

// One exchange of the query T; its reply checked and decoded by T.
template <typename T>
typename T::ResponseType Execute(const Printer& printer, const T& query) {
  NetworkControlClient client(printer.CreateConnector());
  return query.ParseResponse(client.Request(query.CreateRequest()));
}

// A status payload decoded by its record; a layout the record refuses is 1006.
template <typename Record, typename Query>
std::string StatusJson(const Printer& printer) {
  const std::vector<std::uint8_t> payload = Execute(printer, Query());
  bool ok = false;
  const Record record = Record::From(SequenceRef<std::uint8_t>(payload), ok);
  Error::VerifyResponse(ok);
  return JsonText(json(record));
}

}  // namespace

std::string NetworkControl::FetchRealtimeStatus() const {
  return StatusJson<RealtimeStatus, control::RealtimeStatus>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusEx() const {
  return StatusJson<RealtimeStatusEx, control::RealtimeStatusEx>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusVemra() const {
  return StatusJson<RealtimeStatusVemra, control::RealtimeStatusVemra>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusLumbo() const {
  return StatusJson<RealtimeStatusLumbo, control::RealtimeStatusLumbo>(printer_);
}
std::string NetworkControl::FetchLiveStatus() const { return StatusJson<LiveStatus, control::LiveStatus>(printer_); }
std::string NetworkControl::FetchLiveStatusVemra() const {
  return StatusJson<LiveStatusVemra, control::LiveStatusVemra>(printer_);
}
std::string NetworkControl::FetchLiveStatusLumbo() const {
  return StatusJson<LiveStatusLumbo, control::LiveStatusLumbo>(printer_);
}

std::vector<std::uint8_t> NetworkControl::FetchRealtimeStatusRaw() const {
  return Execute(printer_, control::RealtimeStatus());
}
std::vector<std::uint8_t> NetworkControl::FetchRealtimeStatusExRaw() const {
  return Execute(printer_, control::RealtimeStatusEx());
}
std::vector<std::uint8_t> NetworkControl::FetchRealtimeStatusVemraRaw() const {
  return Execute(printer_, control::RealtimeStatusVemra());
}
std::vector<std::uint8_t> NetworkControl::FetchRealtimeStatusLumboRaw() const {
  return Execute(printer_, control::RealtimeStatusLumbo());
}
std::vector<std::uint8_t> NetworkControl::FetchLiveStatusRaw() const {
  return Execute(printer_, control::LiveStatus());
}
std::vector<std::uint8_t> NetworkControl::FetchLiveStatusVemraRaw() const {
  return Execute(printer_, control::LiveStatusVemra());
}
std::vector<std::uint8_t> NetworkControl::FetchLiveStatusLumboRaw() const {
  return Execute(printer_, control::LiveStatusLumbo());
}

std::string NetworkControl::FetchInkCartridgeStatus() const {
  return JsonText(json(Execute(printer_, control::InkCartridgeStatus())));
}

std::string NetworkControl::FetchPartsLog(const Microseconds& since, unsigned count, const DataCallback& f) const {
  commands::FetchPartsLogResponseParser parser(commands::kPartsLogControlReplyCode, f);
  {
    NetworkControlClient client(printer_.CreateConnector());
    if (!f) throw Error::InvalidArgument(commands::kCallbackArgument);
    const control::Request request = control::PartsLog::CreateRequest(printer_clock_argument(since), count);
    client.Request(request, PieceCallback([&](unsigned code, const std::uint8_t* data, std::size_t size) {
                     parser.OnResponsePayload(code, data, size);
                   }));
  }
  const commands::FetchPartsLogResponse response = parser.GetResponse();
  commands::ThrowIfRefused(response);
  return JsonText(json(commands::PartsLog{response.log_size, response.digits_18_code, response.serial_number}));
}

}  // namespace QzBidi
