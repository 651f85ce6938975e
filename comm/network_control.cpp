// The control facade: every query is one exchange on a connection of its own,
// its reply checked by the query class and, for the JSON forms, decoded by the
// status record of the same model as the request facade's twin.
#include "comm/network_control.h"

#include "comm/control_channel.h"
#include "comm/date_time.h"
#include "comm/error.h"
#include "comm/facade_json.h"
#include "comm/json_text.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"

namespace QzBidi {
namespace {

// One exchange of the query T; its reply checked and decoded by T.
template <typename T>
typename T::ResponseType Execute(const Printer& printer, const T& query) {
  // The client is local to the call: every query makes a new connector, and the client is
  // destroyed on return or when a step throws.
  NetworkControlClient client(printer.CreateConnector());
  return query.ParseResponse(client.Request(query.CreateRequest()));
}

}  // namespace

// Two types of one name work here: the one in control builds the request and checks the reply, the
// one given to StatusJson decodes the checked bytes. The two must be of the same model, and the
// methods below repeat the pairing.
std::string NetworkControl::FetchRealtimeStatus() const {
  return StatusJson<RealtimeStatus>(Execute(printer_, control::RealtimeStatus()));
}
std::string NetworkControl::FetchRealtimeStatusEx() const {
  return StatusJson<RealtimeStatusEx>(Execute(printer_, control::RealtimeStatusEx()));
}
std::string NetworkControl::FetchRealtimeStatusVemra() const {
  return StatusJson<RealtimeStatusVemra>(Execute(printer_, control::RealtimeStatusVemra()));
}
std::string NetworkControl::FetchRealtimeStatusLumbo() const {
  return StatusJson<RealtimeStatusLumbo>(Execute(printer_, control::RealtimeStatusLumbo()));
}
std::string NetworkControl::FetchLiveStatus() const {
  return StatusJson<LiveStatus>(Execute(printer_, control::LiveStatus()));
}
std::string NetworkControl::FetchLiveStatusVemra() const {
  return StatusJson<LiveStatusVemra>(Execute(printer_, control::LiveStatusVemra()));
}
std::string NetworkControl::FetchLiveStatusLumbo() const {
  return StatusJson<LiveStatusLumbo>(Execute(printer_, control::LiveStatusLumbo()));
}

// The raw forms stop after Execute and return the bytes that the JSON form of the same query
// passes to its decoder.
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

// No StatusJson here: the query's own result converts to JSON directly.
std::string NetworkControl::FetchInkCartridgeStatus() const {
  return JsonText(json(Execute(printer_, control::InkCartridgeStatus())));
}

// The lambda captures by reference, so it is usable only during this call.
std::string NetworkControl::FetchPartsLog(const Microseconds& since, unsigned count, const DataCallback& f) const {
  return PartsLogJson(commands::kPartsLogControlReplyCode, f, [&](const PieceCallback& pieces, CallerTime& caller) {
    // The deadline goes to the client, while the log's cap goes to the request below.
    NetworkControlClient client(printer_.CreateConnector(), limits_.deadline);
    // Tested before the request is built, so a missing callback is named as the bad argument and
    // no parts-log request is sent. The connector is created first, so a failure there is reported
    // instead.
    if (!f) throw Error::InvalidArgument(commands::kCallbackArgument);
    // The start time is converted while the arguments are evaluated, so a time the printer clock
    // cannot hold is refused before Request runs. Data goes to pieces, not straight to f.
    client.Request(control::PartsLog::CreateRequest(printer_clock_argument(since), count), pieces, limits_.partsLog,
                   &caller);
  });
}

}  // namespace QzBidi
