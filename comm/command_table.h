// The command definitions and the one table of every single-record command:
// whether the job needs the maintenance-mode request first, the request and
// reply codes, and the shortest reply the command accepts. Beside it the table
// of the records that hand-built jobs send. The command classes, the job
// builders and their tests all read these tables; no code repeats a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comm/field_limits.h"

namespace QzBidi::commands {

// Constant traits of one command class, made whole from its table row.
class CommandDefinition {
 public:
  constexpr CommandDefinition() = default;
  constexpr CommandDefinition(bool maintenance, std::uint16_t request, std::uint16_t response)
      : maintenance_(maintenance), request_(request), response_(response) {}

  constexpr bool IsMaintenanceModeRequired() const { return maintenance_; }
  constexpr std::uint16_t RequestID() const { return request_; }
  constexpr std::uint16_t ResponseID() const { return response_; }

  friend constexpr bool operator==(const CommandDefinition&, const CommandDefinition&) = default;

 private:
  bool maintenance_ = false;
  std::uint16_t request_ = 0;
  std::uint16_t response_ = 0;
};

struct CommandRow {
  std::string_view name;    // the command class
  bool maintenance;         // maintenance-mode request ahead of the command
  std::uint16_t request;    // request record code
  std::uint16_t response;   // reply record code
  std::size_t min_reply;    // shortest reply payload accepted; one byte less is 1006
};

// Result replies need 16 bytes, six network and schedule updates 8; status
// replies 4. Fetches need what their decoding cannot do without (a result word
// at least); fields past a shorter reply's end read as 0. The reply's decoding
// checks nothing more of its length than its shape (whole entries).
inline constexpr CommandRow kCommandTable[] = {
    {"ExecuteMaintenanceMode", false, 0x16, 0x30, 16},
    {"FetchIdentifiers", true, 0x6C, 0x3C, 16},
    {"FetchPrinterStatus", true, 0x1B, 0x00, 4},
    {"FetchFirmwareVersion", true, 0x1B, 0x04, 4},
    {"FetchFirmwareVersionForVemra", true, 0x1B, 0x04, 4},
    {"UpdateLocalTime", true, 0x80, 0x50, 16},
    {"FetchLocalTime", true, 0x81, 0x51, 8},
    {"UpdateCirculationSchedule", true, 0x82, 0x52, 8},
    {"FetchCirculationSchedule", true, 0x83, 0x53, 8},
    {"UpdateHumidifySchedule", true, 0x99, 0x63, 8},
    {"FetchHumidifySchedule", true, 0x9A, 0x64, 64},
    {"UpdateHumidifyExtension", true, 0x9B, 0x65, 8},
    {"FetchHumidifyExtension", true, 0x9C, 0x66, 5},
    {"UpdateIpAddressConfiguration", true, 0x4C, 0x41, 8},
    {"FetchIpAddressConfiguration", true, 0x4D, 0x42, kResultWordSize},
    {"UpdateIpv4Address", true, 0x41, 0x2D, 8},
    {"UpdateHostName", true, 0x4A, 0x3F, 8},
    {"FetchHostName", true, 0x4B, 0x40, kResultWordSize + kHostNameFieldSize},
    {"UpdatePrintHeadSeialNumber", true, 0x88, 0x58, 16},
    {"UpdatePrintHeadSeialNumberWithIndex", true, 0x32, 0x58, 16},
    {"UpdateVRating", true, 0x48, 0x34, 16},
    {"UpdateVRatingWithIndex", true, 0x31, 0x34, 16},
    {"UpdateVRatingAdjustment", true, 0x74, 0x61, 16},
    {"UpdateFiringAdjustment", true, 0x2E, 0x22, 16},
    {"UpdateFiringAdjustmentWithIndex", true, 0x30, 0x22, 16},
    {"UpdateWhiteColorAlignment", true, 0x3F, 0x23, 16},
    {"UpdateWhiteSpecialAlignment", true, 0x3E, 0x23, 16},
    {"UpdateSameHeadsAlignment", true, 0x9D, 0x67, 16},
    {"ExecuteCarriageSpeedAdjustment", true, 0x35, 0x28, 16},
    {"UpdateCarriageRoundTripMisalignmentCorrection", true, 0x6D, 0x3D, 16},
    {"UpdateBeltPitchPrintHeadLengthCorrection", true, 0x72, 0x3E, 16},
    {"UpdateBeltPitchPrintHeadLengthCorrectionRolvex", true, 0x76, 0x3E, 16},
    {"FetchRealtimeStatus", false, 0x87, 0x57, 4},
    {"FetchRealtimeStatusEx", false, 0x8F, 0x5E, 4},
    {"FetchRealtimeStatusVemra", false, 0xA4, 0x6E, 4},
    {"FetchRealtimeStatusLumbo", false, 0xB8, 0xB8, 4},
    {"FetchLiveStatus", false, 0x98, 0x62, 4},
    {"FetchLiveStatusVemra", false, 0xA5, 0x6F, 4},
    {"FetchLiveStatusLumbo", false, 0xB9, 0xB9, 4},
    {"PushButton", true, 0xA2, 0x6C, 16},
    {"StartPrint", true, 0x89, 0x59, 16},
    {"AdjustPlatenHeight", true, 0xA0, 0x6A, 16},
    {"DrivePlatenUnit", true, 0xA1, 0x6B, 16},
    // Listed for its definition; its job is built by hand.
    {"ListEepromBlocks", false, 0x55, 0x26, 16},
};

// The row of a command class, found at compile time (an unknown name does not compile).
consteval const CommandRow& RowOf(std::string_view name) {
  for (const auto& row : kCommandTable) {
    if (row.name == name) return row;
  }
  throw "no such command";
}

consteval CommandDefinition DefinitionOf(std::string_view name) {
  const auto& row = RowOf(name);
  return {row.maintenance, row.request, row.response};
}

// A record that a hand-built job sends, and the reply record that answers it.
struct JobRecordRow {
  std::string_view name;
  std::uint16_t request;   // request record code
  std::uint16_t response;  // reply record code; kNoReply for records the printer does not answer
  std::size_t min_reply;   // shortest reply payload accepted
};

inline constexpr std::uint16_t kNoReply = 0xFFFF;

// The maintenance-mode request, the identifier and realtime-status requests and
// the EEPROM block list are rows of the command table above; these are the rest.
inline constexpr JobRecordRow kJobRecordTable[] = {
    // Each event-log chunk: its 16-byte head, then the data it announces.
    {"FetchLog", 0x23, 0x06, 16},
    // The parts-log header's result word; a result of 0 needs the whole 36-byte header.
    {"FetchPartsLog", 0x97, 0x61, kResultWordSize},
    {"FetchPartsLogVemra", 0x97, 0x70, kResultWordSize},
    // The result word; with result 0 the 24-byte block head is needed too.
    {"LoadEepromBlockData", 0x1C, 0x07, kResultWordSize},
    {"StoreEepromBlockData", 0x17, 0x09, 16},
    {"FetchInkCartridgeStatus", 0x8E, 0x5D, kInkCartridgeReplySize},
    {"UpdatePolyesterPrintingExpirationTime", 0x91, 0x5F, 16},
    {"FetchPolyesterPrintingExpirationTime", 0x92, 0x60, 16},
    // The transfer's result comes with the maintenance-mode reply.
    {"FirmwareComponent", 0x1A, kNoReply, 0},
};

consteval const JobRecordRow& JobRecordOf(std::string_view name) {
  for (const auto& row : kJobRecordTable) {
    if (row.name == name) return row;
  }
  throw "no such job record";
}

}  // namespace QzBidi::commands
