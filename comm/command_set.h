// The single-record printer commands: settings, adjustments, network settings,
// status fetches and printing. Each is a plain value holding its arguments; it
// gives its definition (from the command table), builds its request payload
// with the argument checks (1000) and decodes its reply (1006 when short).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comm/command_table.h"
#include "comm/fetch_records.h"
#include "comm/printer_result.h"
#include "comm/sequence_ref.h"
#include "vemra/qzbidi_records.h"

namespace QzBidi::commands {

using RequestBytes = std::vector<std::uint8_t>;
using Reply = SequenceRef<std::uint8_t>;

// Print resolution of the alignment and firing commands (alignment takes 0 or 1).
enum class Resolution : std::uint8_t {};
// Print head group.
enum class PrintHead : std::uint8_t { Color = 0, White = 1, Special = 2 };
// A head within its group, 0 or 1.
enum class PrintHeadIndex : std::uint8_t {};

// The printer's result word of a reply of at least `minimum` bytes.
std::uint32_t ParseUpdateResponse(Reply payload, std::size_t minimum);
// IncorrectResponse (1006) when the reply is shorter than `minimum`.
void VerifyMinimumReply(Reply payload, std::size_t minimum);

// The printer's result byte and a copy of a status reply of at least 4 bytes.
struct RawStatusResponse;
RawStatusResponse ParseStatusResponse(Reply payload);

// Names a command class after its row of the command table.
template <std::size_t N>
struct CommandName {
  char text[N];
  consteval CommandName(const char (&s)[N]) {  // NOLINT: built from literals
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A status reply: the printer's result byte and the whole payload, which the
// status records decode.
struct RawStatusResponse {
  std::uint8_t result = 0;
  std::vector<std::uint8_t> payload;
};

// The realtime and live status fetches: 8 zero bytes out, at least 4 back.
template <CommandName Name>
class StatusFetch {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf(Name.view()); }
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
  RawStatusResponse ParseResponse(Reply payload) const { return ParseStatusResponse(payload); }
};
using FetchRealtimeStatus = StatusFetch<"FetchRealtimeStatus">;
using FetchRealtimeStatusEx = StatusFetch<"FetchRealtimeStatusEx">;
using FetchRealtimeStatusVemra = StatusFetch<"FetchRealtimeStatusVemra">;
using FetchRealtimeStatusLumbo = StatusFetch<"FetchRealtimeStatusLumbo">;
using FetchLiveStatus = StatusFetch<"FetchLiveStatus">;
using FetchLiveStatusVemra = StatusFetch<"FetchLiveStatusVemra">;
using FetchLiveStatusLumbo = StatusFetch<"FetchLiveStatusLumbo">;

// Commands answered by the result word alone, whose payload is fixed bytes.
template <CommandName Name>
class ResultCommand {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf(Name.view()); }
  std::uint32_t ParseResponse(Reply payload) const { return ParseUpdateResponse(payload, RowOf(Name.view()).min_reply); }
};

class ExecuteMaintenanceMode : public ResultCommand<"ExecuteMaintenanceMode"> {
 public:
  RequestBytes CreateRequestPayload() const { return RequestBytes(8, 0); }
};

// Fetches answered by a fetch record: 8 request bytes (a selector byte first
// where the request code is shared), the record decoded from a reply of at
// least the table's minimum.
template <CommandName Name, typename Record, std::uint8_t Selector = 0>
class RecordFetch {
 public:
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf(Name.view()); }
  RequestBytes CreateRequestPayload() const { return {Selector, 0, 0, 0, 0, 0, 0, 0}; }
  Record ParseResponse(Reply payload) const {
    VerifyMinimumReply(payload, RowOf(Name.view()).min_reply);
    return Record::From(payload);
  }
};
inline constexpr std::uint8_t kPrinterStatusSelector = 0;
inline constexpr std::uint8_t kFirmwareVersionSelector = 5;
using FetchPrinterStatus = RecordFetch<"FetchPrinterStatus", FetchPrinterStatusPayload, kPrinterStatusSelector>;
using FetchFirmwareVersion =
    RecordFetch<"FetchFirmwareVersion", FetchFirmwareVersionPayload, kFirmwareVersionSelector>;
using FetchFirmwareVersionForVemra =
    RecordFetch<"FetchFirmwareVersionForVemra", FetchFirmwareVersionForVemraPayload, kFirmwareVersionSelector>;
using FetchIdentifiers = RecordFetch<"FetchIdentifiers", FetchIdentifiersResponse>;
// The 32-byte host name field, zero bytes included.
using FetchHostName = RecordFetch<"FetchHostName", FetchHostNamePayload>;
// The address assignment setting; a value of 2 or more is refused (1000).
using FetchIpAddressConfiguration = RecordFetch<"FetchIpAddressConfiguration", FetchIpAddressConfigurationPayload>;

class UpdateFiringAdjustment : public ResultCommand<"UpdateFiringAdjustment"> {
 public:
  UpdateFiringAdjustment(Resolution resolution, PrintHead head, std::uint8_t v0, std::uint8_t v1, std::uint8_t v2,
                         std::uint8_t v3)
      : resolution_(resolution), head_(head), reset_(false), values_{v0, v1, v2, v3} {}
  UpdateFiringAdjustment(Resolution resolution, PrintHead head) : resolution_(resolution), head_(head), reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  bool reset_;
  std::uint8_t values_[4] = {};
};

class UpdateFiringAdjustmentWithIndex : public ResultCommand<"UpdateFiringAdjustmentWithIndex"> {
 public:
  UpdateFiringAdjustmentWithIndex(Resolution resolution, PrintHead head, PrintHeadIndex index, std::uint8_t v0,
                                  std::uint8_t v1, std::uint8_t v2, std::uint8_t v3)
      : resolution_(resolution), head_(head), index_(index), reset_(false), values_{v0, v1, v2, v3} {}
  UpdateFiringAdjustmentWithIndex(Resolution resolution, PrintHead head, PrintHeadIndex index)
      : resolution_(resolution), head_(head), index_(index), reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  PrintHeadIndex index_;
  bool reset_;
  std::uint8_t values_[4] = {};
};

class UpdateSameHeadsAlignment : public ResultCommand<"UpdateSameHeadsAlignment"> {
 public:
  UpdateSameHeadsAlignment(Resolution resolution, PrintHead head, std::int8_t offset)
      : resolution_(resolution), head_(head), reset_(false), offset_(offset) {}
  UpdateSameHeadsAlignment(Resolution resolution, PrintHead head) : resolution_(resolution), head_(head), reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  Resolution resolution_;
  PrintHead head_;
  bool reset_;
  std::int8_t offset_ = 0;
};

// White-to-colour and white-to-special alignment share one payload layout.
template <CommandName Name>
class WhiteAlignment : public ResultCommand<Name> {
 public:
  WhiteAlignment(Resolution resolution, std::int8_t first, std::int8_t second)
      : resolution_(resolution), reset_(false), first_(first), second_(second) {}
  explicit WhiteAlignment(Resolution resolution) : resolution_(resolution), reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  Resolution resolution_;
  bool reset_;
  std::int8_t first_ = 0;
  std::int8_t second_ = 0;
};
using UpdateWhiteColorAlignment = WhiteAlignment<"UpdateWhiteColorAlignment">;
using UpdateWhiteSpecialAlignment = WhiteAlignment<"UpdateWhiteSpecialAlignment">;

class UpdateVRatingAdjustment : public ResultCommand<"UpdateVRatingAdjustment"> {
 public:
  UpdateVRatingAdjustment(PrintHead head, std::uint8_t first, std::uint8_t second)
      : head_(head), reset_(false), first_(first), second_(second) {}
  explicit UpdateVRatingAdjustment(PrintHead head) : head_(head), reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  PrintHead head_;
  bool reset_;
  std::uint8_t first_ = 0;
  std::uint8_t second_ = 0;
};

class UpdateVRating : public ResultCommand<"UpdateVRating"> {
 public:
  UpdateVRating(qzbidi_print_head_t head, std::uint32_t rating) : head_(head), rating_(rating) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_print_head_t head_;
  std::uint32_t rating_;
};

class UpdateVRatingWithIndex : public ResultCommand<"UpdateVRatingWithIndex"> {
 public:
  UpdateVRatingWithIndex(PrintHead head, PrintHeadIndex index, std::uint32_t rating)
      : head_(head), index_(index), rating_(rating) {}
  RequestBytes CreateRequestPayload() const;

 private:
  PrintHead head_;
  PrintHeadIndex index_;
  std::uint32_t rating_;
};

// The serial number is copied, so the command does not depend on the caller's text.
class UpdatePrintHeadSeialNumber : public ResultCommand<"UpdatePrintHeadSeialNumber"> {
 public:
  UpdatePrintHeadSeialNumber(qzbidi_print_head_t head, std::string_view serial) : head_(head), serial_(serial) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_print_head_t head_;
  std::string serial_;
};

class UpdatePrintHeadSeialNumberWithIndex : public ResultCommand<"UpdatePrintHeadSeialNumberWithIndex"> {
 public:
  UpdatePrintHeadSeialNumberWithIndex(PrintHead head, PrintHeadIndex index, std::string_view serial)
      : head_(head), index_(index), serial_(serial) {}
  RequestBytes CreateRequestPayload() const;

 private:
  PrintHead head_;
  PrintHeadIndex index_;
  std::string serial_;
};

class UpdateCarriageRoundTripMisalignmentCorrection
    : public ResultCommand<"UpdateCarriageRoundTripMisalignmentCorrection"> {
 public:
  UpdateCarriageRoundTripMisalignmentCorrection(std::int8_t first, std::int8_t second)
      : reset_(false), first_(first), second_(second) {}
  UpdateCarriageRoundTripMisalignmentCorrection() : reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  bool reset_;
  std::int8_t first_ = 0;
  std::int8_t second_ = 0;
};

class UpdateBeltPitchPrintHeadLengthCorrection : public ResultCommand<"UpdateBeltPitchPrintHeadLengthCorrection"> {
 public:
  UpdateBeltPitchPrintHeadLengthCorrection(std::int8_t c0, std::int8_t c1, std::int8_t c2, std::int8_t c3)
      : corrections_{c0, c1, c2, c3} {}
  RequestBytes CreateRequestPayload() const;

 private:
  std::int8_t corrections_[4];
};

class UpdateBeltPitchPrintHeadLengthCorrectionRolvex
    : public ResultCommand<"UpdateBeltPitchPrintHeadLengthCorrectionRolvex"> {
 public:
  UpdateBeltPitchPrintHeadLengthCorrectionRolvex(std::int8_t c0, std::int8_t c1, std::int8_t c2, std::int8_t c3)
      : reset_(false), corrections_{c0, c1, c2, c3} {}
  UpdateBeltPitchPrintHeadLengthCorrectionRolvex() : reset_(true) {}
  RequestBytes CreateRequestPayload() const;

 private:
  bool reset_;
  std::int8_t corrections_[4] = {};
};

class ExecuteCarriageSpeedAdjustment : public ResultCommand<"ExecuteCarriageSpeedAdjustment"> {
 public:
  explicit ExecuteCarriageSpeedAdjustment(bool flag) : flag_(flag) {}
  RequestBytes CreateRequestPayload() const;

 private:
  bool flag_;
};

class PushButton : public ResultCommand<"PushButton"> {
 public:
  explicit PushButton(qzbidi_push_button_t button) : button_(button) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_push_button_t button_;
};

class UpdateIpv4Address : public ResultCommand<"UpdateIpv4Address"> {
 public:
  explicit UpdateIpv4Address(const qzbidi_ipv4_address_set_tag& address) : address_(address) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_ipv4_address_set_tag address_;
};

class UpdateHostName : public ResultCommand<"UpdateHostName"> {
 public:
  explicit UpdateHostName(std::string_view name) : name_(name) {}
  RequestBytes CreateRequestPayload() const;

 private:
  std::string name_;
};

class UpdateIpAddressConfiguration : public ResultCommand<"UpdateIpAddressConfiguration"> {
 public:
  explicit UpdateIpAddressConfiguration(qzbidi_ip_address_configuration_t configuration)
      : configuration_(configuration) {}
  RequestBytes CreateRequestPayload() const;

 private:
  qzbidi_ip_address_configuration_t configuration_;
};

// The argument named by the error of a start-print size without data.
inline constexpr const char* kStartPrintDataArgument = "data";

// Starts printing with the caller's request bytes; the reply's second word is
// what the caller wants.
class StartPrint {
 public:
  explicit StartPrint(std::vector<std::uint8_t> request) : request_(std::move(request)) {}
  // A copy of `size` bytes at `data`; a size without data is refused when the
  // request is built (1000, "data").
  StartPrint(const std::uint8_t* data, std::size_t size)
      : request_(data != nullptr ? RequestBytes(data, data + size) : RequestBytes()),
        missing_data_(data == nullptr && size != 0) {}
  static constexpr CommandDefinition GetCommandDefinition() { return DefinitionOf("StartPrint"); }
  RequestBytes CreateRequestPayload() const;
  ResultAndWord ParseResponse(Reply payload) const;

 private:
  std::vector<std::uint8_t> request_;
  bool missing_data_ = false;
};

}  // namespace QzBidi::commands
