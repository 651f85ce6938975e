// Control frames, read with the same frame-head reader and piece splitter as
// the job port. The connection of an exchange is closed on every path, since
// the stream is owned by the call.
#include "comm/control_channel.h"

#include <utility>

#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/frame_reading.h"
#include "comm/job_client.h"
#include "comm/request_builders.h"
#include "platform/bytes.h"

namespace QzBidi {
namespace control {
namespace {

using vemra::ByteReader;
using vemra::StreamByteReader;


// A whole reply in a byte range: the head, then exactly its payload. An empty
// payload that is the last thing in the data is refused as a reply with nothing in it.
Response parseWhole(ByteReader& r) {
  const frames::FrameHead head = frames::ParseFrameHead(r);
  Response response{head.code, {}};
  if (head.length == 0) {
    Error::VerifyResponse(!r.atEnd());
    return response;
  }
  r.appendTo(response.payload, head.length);
  return response;
}

}  // namespace

std::vector<std::uint8_t> Request::Serialize() const {
  Error::VerifyArgument(payload.size() <= kMaxLengthField);
  std::vector<std::uint8_t> out;
  out.reserve(payload.size() + 8);
  vemra::ByteWriter w(out);
  w.u8(frames::kFrameMark);
  w.u8(frames::kFrameMark);
  w.be16(code);
  w.be32(static_cast<std::uint32_t>(payload.size()));
  w.bytes(payload);
  return out;
}

Response Response::Parse(SequenceRef<std::uint8_t> bytes) {
  return frames::AsReply([&] {
    ByteReader r(bytes.span());
    return parseWhole(r);
  });
}

Response Response::Parse(std::istream& in) {
  return frames::AsReply([&] {
    StreamByteReader r(in);
    // Waiting for a byte after an empty payload could only stall the caller:
    // on a stream such a reply is refused at once.
    const frames::FrameHead head = frames::ParseFrameHead(r);
    Error::VerifyResponse(head.length != 0 && head.length <= kMaxCollectedReply);
    Response response{head.code, {}};
    r.appendTo(response.payload, head.length);
    return response;
  });
}

void Response::Parse(std::istream& in, const PieceCallback& f, std::uint64_t limit) {
  frames::AsReply([&] {
    StreamByteReader r(in);
    const frames::FrameHead head = frames::ParseFrameHead(r);
    HandOnLimit(limit).Take(head.length);
    frames::ReadInPieces(r, head.code, head.length, f, true);
    return 0;
  });
}

template <std::uint16_t Code>
typename PayloadQuery<Code>::ResponseType PayloadQuery<Code>::ParseResponse(Response response) const {
  Error::VerifyResponse(response.code == Code + kReplyBit);
  return std::move(response.payload);
}

template class PayloadQuery<0x07>;
template class PayloadQuery<0x0A>;
template class PayloadQuery<0x0C>;
template class PayloadQuery<0x0D>;
template class PayloadQuery<0x0E>;
template class PayloadQuery<0x13>;
template class PayloadQuery<0x14>;

InkCartridgeStatus::ResponseType InkCartridgeStatus::ParseResponse(Response response) const {
  Error::VerifyResponse(response.code == kRequestCode + kReplyBit);
  Error::VerifyResponse(response.payload.size() >= kInkCartridgeReplySize);
  return commands::ParseInkCartridgeStatusResponse(SequenceRef<std::uint8_t>(response.payload));
}

Request PartsLog::CreateRequest(std::uint32_t printerTime, std::uint32_t count) {
  return {kRequestCode, commands::PartsLogRequestPayload(printerTime, count)};
}

}  // namespace control

NetworkControlClient::NetworkControlClient(std::unique_ptr<communications::Connector> connector,
                                           std::chrono::milliseconds exchangeDeadline)
    : connector_(std::move(connector)), exchange_deadline_(exchangeDeadline) {}

std::unique_ptr<communications::Stream> NetworkControlClient::Send(const control::Request& request) {
  if (!connector_->IsConnected()) throw Error::PrinterNotConnected(nullptr);
  if (connector_->Interface() != communications::kNetworkInterface) throw Error::UnsupportedPrinter(nullptr);
  auto stream = connector_->OpenNetwork(kControlPort);
  const std::vector<std::uint8_t> bytes = request.Serialize();
  if (!stream->SendData(bytes.data(), bytes.size())) throw Error::CommunicationError(nullptr);
  return stream;
}

control::Response NetworkControlClient::Request(const control::Request& request) {
  const auto stream = Send(request);
  BasicInputStream<char> in(stream.get(), kNetworkReplyBuffer, stream->Now() + exchange_deadline_);
  return control::Response::Parse(in);
}

void NetworkControlClient::Request(const control::Request& request, const PieceCallback& f, std::uint64_t handOnLimit,
                                   CallerTime* callerTime) {
  const auto stream = Send(request);
  BasicInputStream<char> in(stream.get(), kNetworkReplyBuffer, stream->Now() + exchange_deadline_);
  const CallerTime::Binding caller(callerTime, *stream, in);
  control::Response::Parse(in, f, handOnLimit);
}

}  // namespace QzBidi
