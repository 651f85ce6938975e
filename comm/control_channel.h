// The control channel of a network printer (TCP port 48001): one "@@" request
// frame out, one reply frame back, on a connection opened for that exchange.
// The frame values and their parsers, one small request class per query, and
// the client that runs an exchange over a printer's connector.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "comm/control_job.h"
#include "comm/ink_cartridge_records.h"
#include "comm/job_client.h"
#include "comm/link.h"
#include "comm/sequence_ref.h"

namespace QzBidi {

// The printer's control port.
inline constexpr std::uint16_t kControlPort = 48001;

namespace control {

// A reply carries its request's code plus this.
inline constexpr std::uint16_t kReplyBit = 0x100;

struct Request {
  std::uint16_t code = 0;
  std::vector<std::uint8_t> payload;
  // "@@", the code, the payload length (32 bits), the payload.
  std::vector<std::uint8_t> Serialize() const;
};

// A reply frame. Every parse skips what comes before the first "@@" and
// refuses a frame whose header or payload is cut short (IncorrectResponse,
// 1006), as it does an empty payload at the very end of the data. The whole
// form of a stream refuses a payload above kMaxCollectedReply before reading it.
struct Response {
  std::uint16_t code = 0;
  std::vector<std::uint8_t> payload;

  static Response Parse(SequenceRef<std::uint8_t> bytes);
  static Response Parse(std::istream& in);
  // Hands the payload to f in pieces of at most kPieceSize bytes, then
  // (code, nullptr, 0); the code is passed as received. A payload that costs
  // more than `limit` (as a record does a HandOnLimit) is refused (1006) at
  // its length, before any of it is handed over.
  static void Parse(std::istream& in, const PieceCallback& f, std::uint64_t limit = kMaxCollectedReply);
};

// A status query: four zero request bytes; the reply's payload, once its code
// is the request's plus 0x100.
template <std::uint16_t Code>
class PayloadQuery {
 public:
  using ResponseType = std::vector<std::uint8_t>;
  static constexpr std::uint16_t kRequestCode = Code;
  Request CreateRequest() const { return {Code, std::vector<std::uint8_t>(4, 0)}; }
  ResponseType ParseResponse(Response response) const;
};

using RealtimeStatus = PayloadQuery<0x07>;
using RealtimeStatusEx = PayloadQuery<0x0A>;
using LiveStatus = PayloadQuery<0x0C>;
using RealtimeStatusVemra = PayloadQuery<0x0D>;
using LiveStatusVemra = PayloadQuery<0x0E>;
using RealtimeStatusLumbo = PayloadQuery<0x13>;
using LiveStatusLumbo = PayloadQuery<0x14>;

// The six ink cartridge slots, decoded from a reply of at least 124 bytes.
class InkCartridgeStatus {
 public:
  using ResponseType = commands::CmykWhiteInkCartridgeStatus;
  static constexpr std::uint16_t kRequestCode = 0x09;
  Request CreateRequest() const { return {kRequestCode, std::vector<std::uint8_t>(4, 0)}; }
  ResponseType ParseResponse(Response response) const;
};

// The parts log, whose reply is streamed (NetworkControlClient's piece form).
class PartsLog {
 public:
  static constexpr std::uint16_t kRequestCode = 0x0B;
  // From `printerTime` (seconds on the printer clock), at most `count` entries.
  static Request CreateRequest(std::uint32_t printerTime, std::uint32_t count);
};

}  // namespace control

class NetworkControlClient {
 public:
  // `exchangeDeadline` bounds each exchange's reply (kExchangeDeadline unless
  // a test wants it short).
  explicit NetworkControlClient(std::unique_ptr<communications::Connector> connector,
                                std::chrono::milliseconds exchangeDeadline = kExchangeDeadline);

  // One exchange on a connection of its own. Not connected: 1003; not a
  // network printer: 1002; request refused: 1011; reply malformed or above
  // kMaxCollectedReply: 1006. A link time-out, or a reply still incomplete at
  // the exchange's deadline, leaves as the link's TimeoutException.
  control::Response Request(const control::Request& request);
  // The same, the reply's payload handed to f in pieces; a payload that costs
  // more than `handOnLimit` (HandOnLimit) is refused (1006). Only the time of
  // the code run through `callerTime` is kept off the deadline.
  void Request(const control::Request& request, const PieceCallback& f,
               std::uint64_t handOnLimit = kMaxCollectedReply, CallerTime* callerTime = nullptr);

 private:
  std::unique_ptr<communications::Stream> Send(const control::Request& request);
  std::unique_ptr<communications::Connector> connector_;
  std::chrono::milliseconds exchange_deadline_;
};

}  // namespace QzBidi
