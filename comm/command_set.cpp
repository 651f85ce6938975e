// Request payloads and reply decoding of the single-record commands. Range
// checks compare as unsigned, so a negative argument never passes a "below N" check.
#include "comm/command_set.h"

#include <algorithm>

#include "comm/error.h"
#include "comm/field_limits.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {


// True when the value, read as unsigned, is below the limit.
template <typename T>
bool below(T value, std::uint32_t limit) {
  // The cast sign-extends a narrower negative value, so -1 becomes 4294967295 and fails a limit of
  // 2. T must be at most 32 bits wide, since the cast would drop higher bits before the
  // comparison.
  return static_cast<std::uint32_t>(value) < limit;
}

std::uint8_t byteOf(Resolution v) { return static_cast<std::uint8_t>(v); }
std::uint8_t byteOf(PrintHead v) { return static_cast<std::uint8_t>(v); }
std::uint8_t byteOf(PrintHeadIndex v) { return static_cast<std::uint8_t>(v); }
// Keeps the two's complement bit pattern: -1 goes out as 0xFF and -128 as 0x80.
std::uint8_t byteOf(std::int8_t v) { return static_cast<std::uint8_t>(v); }

// A zero-filled payload of the command's size, written field by field.
class PayloadBuilder {
 public:
  // The size is a reservation here; the vector stays empty until fields are written, and done()
  // adds the padding.
  explicit PayloadBuilder(std::size_t size) : size_(size), writer_(bytes_) { bytes_.reserve(size); }
  vemra::ByteWriter& operator*() { return writer_; }
  vemra::ByteWriter* operator->() { return &writer_; }
  RequestBytes done() {
    // Pads with zeros up to the command's size but does not cut: 7 written bytes of an 8-byte
    // payload gain one zero, while a longer payload keeps its length.
    bytes_.resize(std::max(bytes_.size(), size_), 0);
    // Moves the bytes out, so done() is the last call on a builder.
    return std::move(bytes_);
  }

 private:
  std::size_t size_;
  RequestBytes bytes_;
  // Declared after bytes_ because members are initialized in declaration order and the writer is
  // constructed over that vector.
  vemra::ByteWriter writer_;
};

// A serial number text of at most 8 bytes, zero-filled.
void writeSerial(vemra::ByteWriter& w, const std::string& serial) {
  // Checked before writing because the field write cuts longer text, which would send a shortened
  // serial number instead of refusing it.
  Error::VerifyArgument(serial.size() <= kHeadSerialNumberFieldSize);
  w.text(serial, kHeadSerialNumberFieldSize);
}

}  // namespace

void VerifyMinimumReply(Reply payload, std::size_t minimum) { Error::VerifyResponse(payload.size() >= minimum); }

std::uint32_t ParseUpdateResponse(Reply payload, std::size_t minimum) {
  // The second test keeps the word read below within the reply even when a caller passes a minimum
  // smaller than the result word.
  Error::VerifyResponse(payload.size() >= minimum && payload.size() >= kResultWordSize);
  return vemra::ByteReader(payload.span()).be32();
}

RawStatusResponse ParseStatusResponse(Reply payload) {
  // Every StatusFetch command decodes through here, so this one row's minimum stands for all of
  // them; their table rows hold the same 4. The check must come before payload[0], which needs at
  // least one byte.
  VerifyMinimumReply(payload, RowOf("FetchRealtimeStatus").min_reply);
  return {payload[0], RequestBytes(payload.begin(), payload.end())};
}

RequestBytes UpdateFiringAdjustment::CreateRequestPayload() const {
  PayloadBuilder p(8);
  p->u8(byteOf(resolution_));
  p->u8(byteOf(head_));
  // A reset command still sends its four value bytes, which keep their zero defaults. With them
  // the record has 7 bytes and done() adds the eighth.
  p->u8(reset_ ? 1 : 0);
  for (auto v : values_) p->u8(v);
  return p.done();
}

RequestBytes UpdateFiringAdjustmentWithIndex::CreateRequestPayload() const {
  PayloadBuilder p(8);
  p->u8(byteOf(resolution_));
  p->u8(byteOf(head_));
  // The index byte moves the reset flag and values one place on from the layout without an index,
  // and the eight fields fill the payload exactly.
  p->u8(byteOf(index_));
  p->u8(reset_ ? 1 : 0);
  for (auto v : values_) p->u8(v);
  return p.done();
}

RequestBytes UpdateSameHeadsAlignment::CreateRequestPayload() const {
  Error::VerifyArgument(below(byteOf(resolution_), 2));
  Error::VerifyArgument(below(byteOf(head_), 3));
  PayloadBuilder p(8);
  p->u8(byteOf(resolution_));
  p->u8(byteOf(head_));
  p->u8(reset_ ? 1 : 0);
  p->u8(byteOf(offset_));
  return p.done();
}

template <CommandName Name>
RequestBytes WhiteAlignment<Name>::CreateRequestPayload() const {
  Error::VerifyArgument(below(byteOf(resolution_), 2));
  PayloadBuilder p(8);
  // After the check above the resolution is 0 or 1, so this byte equals the resolution.
  p->u8(byteOf(resolution_) == 1 ? 1 : 0);
  p->u8(reset_ ? 1 : 0);
  p->u8(byteOf(first_));
  p->u8(byteOf(second_));
  return p.done();
}
// The member body lives in this source file, so each name used elsewhere needs an explicit
// instantiation here; a new alias without one fails to link.
template class WhiteAlignment<"UpdateWhiteColorAlignment">;
template class WhiteAlignment<"UpdateWhiteSpecialAlignment">;

RequestBytes UpdateVRatingAdjustment::CreateRequestPayload() const {
  PayloadBuilder p(8);
  p->u8(byteOf(head_));
  p->u8(reset_ ? 1 : 0);
  p->u8(first_);
  p->u8(second_);
  return p.done();
}

RequestBytes UpdateVRating::CreateRequestPayload() const {
  Error::VerifyArgument(below(head_, 2));
  // The limit itself is refused; the largest rating accepted is kVRatingLimit - 1.
  Error::VerifyArgument(below(rating_, kVRatingLimit));
  PayloadBuilder p(8);
  p->be32(static_cast<std::uint32_t>(head_));
  p->be32(rating_);
  return p.done();
}

RequestBytes UpdateVRatingWithIndex::CreateRequestPayload() const {
  Error::VerifyArgument(below(byteOf(head_), 3));
  Error::VerifyArgument(below(byteOf(index_), 2));
  Error::VerifyArgument(below(rating_, kVRatingLimit));
  // The three 4-byte words take 12 bytes and done() fills the last 4 with zeros.
  PayloadBuilder p(16);
  p->be32(byteOf(head_));
  p->be32(byteOf(index_));
  p->be32(rating_);
  return p.done();
}

RequestBytes UpdatePrintHeadSeialNumber::CreateRequestPayload() const {
  Error::VerifyArgument(below(head_, 2));
  PayloadBuilder p(12);
  p->be32(static_cast<std::uint32_t>(head_));
  writeSerial(*p, serial_);
  return p.done();
}

RequestBytes UpdatePrintHeadSeialNumberWithIndex::CreateRequestPayload() const {
  Error::VerifyArgument(below(byteOf(head_), 3));
  Error::VerifyArgument(below(byteOf(index_), 2));
  PayloadBuilder p(16);
  p->be32(byteOf(head_));
  p->be32(byteOf(index_));
  writeSerial(*p, serial_);
  return p.done();
}

RequestBytes UpdateCarriageRoundTripMisalignmentCorrection::CreateRequestPayload() const {
  PayloadBuilder p(8);
  p->u8(reset_ ? 1 : 0);
  p->u8(byteOf(first_));
  p->u8(byteOf(second_));
  return p.done();
}

RequestBytes UpdateBeltPitchPrintHeadLengthCorrection::CreateRequestPayload() const {
  PayloadBuilder p(8);
  for (auto c : corrections_) p->u8(byteOf(c));
  return p.done();
}

RequestBytes UpdateBeltPitchPrintHeadLengthCorrectionRolvex::CreateRequestPayload() const {
  PayloadBuilder p(8);
  // The reset byte comes first here, so the corrections start at offset 1 rather than 0 as in the
  // command without a reset.
  p->u8(reset_ ? 1 : 0);
  for (auto c : corrections_) p->u8(byteOf(c));
  return p.done();
}

RequestBytes ExecuteCarriageSpeedAdjustment::CreateRequestPayload() const {
  PayloadBuilder p(16);
  p->u8(flag_ ? 1 : 0);
  return p.done();
}

RequestBytes PushButton::CreateRequestPayload() const {
  PayloadBuilder p(8);
  p->u8(static_cast<std::uint8_t>(button_));
  return p.done();
}

RequestBytes UpdateIpv4Address::CreateRequestPayload() const {
  PayloadBuilder p(12);
  p->bytes(address_.address);
  p->bytes(address_.mask);
  p->bytes(address_.gateway);
  return p.done();
}

RequestBytes UpdateHostName::CreateRequestPayload() const {
  // A longer name is cut to the field; a shorter one is followed by zeros.
  PayloadBuilder p(kHostNameFieldSize);
  p->text(name_, kHostNameFieldSize);
  return p.done();
}

RequestBytes UpdateIpAddressConfiguration::CreateRequestPayload() const {
  Error::VerifyArgument(below(configuration_, 2));
  PayloadBuilder p(8);
  p->be32(static_cast<std::uint32_t>(configuration_));
  return p.done();
}

RequestBytes StartPrint::CreateRequestPayload() const {
  // The constructor only records the missing data; the refusal happens here, before any request
  // bytes are returned. A null pointer with size 0 passes and gives an empty request.
  if (missing_data_) throw Error::InvalidArgument(kStartPrintDataArgument);
  // Returns a copy without padding, so the request keeps the caller's exact length and can be
  // built again.
  return request_;
}

ResultAndWord StartPrint::ParseResponse(Reply payload) const {
  // The row's minimum of 16 covers both 4-byte words read below.
  VerifyMinimumReply(payload, RowOf("StartPrint").min_reply);
  vemra::ByteReader r(payload.span());
  ResultAndWord reply;
  reply.result = r.be32();
  reply.word = r.be32();
  return reply;
}

}  // namespace QzBidi::commands
