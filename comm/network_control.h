// The control facade of a network printer: status queries, the ink cartridges
// and the parts log over the control channel (TCP 48001), one connection per
// call. JSON results are the same records, with the same keys, as the request
// facade's; raw results are the reply payload exactly as received.
//
// What the control channel raises passes through unchanged: 1003 not
// connected, 1002 not a network printer, 1011 refused send, 1006 a malformed
// or mismatching reply, and the port's TimeoutException, which is not
// translated into an Error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/log_fetch.h"
#include "comm/printer.h"

namespace QzBidi {

class NetworkControl {
 public:
  using DataCallback = commands::DataCallback;
  using Microseconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

  // Keeps a reference to the printer, which must outlive the facade; the
  // parts log is fetched within `limits`.
  explicit NetworkControl(const Printer& printer, commands::LogLimits limits = {})
      : printer_(printer), limits_(limits) {}

  std::string FetchRealtimeStatus() const;
  std::string FetchRealtimeStatusEx() const;
  std::string FetchRealtimeStatusVemra() const;
  std::string FetchRealtimeStatusLumbo() const;
  std::string FetchLiveStatus() const;
  std::string FetchLiveStatusVemra() const;
  std::string FetchLiveStatusLumbo() const;
  std::vector<std::uint8_t> FetchRealtimeStatusRaw() const;
  std::vector<std::uint8_t> FetchRealtimeStatusExRaw() const;
  std::vector<std::uint8_t> FetchRealtimeStatusVemraRaw() const;
  std::vector<std::uint8_t> FetchRealtimeStatusLumboRaw() const;
  std::vector<std::uint8_t> FetchLiveStatusRaw() const;
  std::vector<std::uint8_t> FetchLiveStatusVemraRaw() const;
  std::vector<std::uint8_t> FetchLiveStatusLumboRaw() const;
  // {"black", "cyan", "magenta", "white12", "white34", "yellow"}; the result word is not looked at.
  std::string FetchInkCartridgeStatus() const;
  // The parts log from `since`, in pieces of at most 1024 bytes and then
  // (nullptr, 0); {"digits_18_code", "log_size", "serial_number"}. A nonzero
  // result in the header is thrown as that code; a reply without the header is 1006.
  std::string FetchPartsLog(const Microseconds& since, unsigned count, const DataCallback& f) const;

 private:
  const Printer& printer_;
  commands::LogLimits limits_;
};

}  // namespace QzBidi
