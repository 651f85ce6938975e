// What the printer knows of every request record of the job channel and every
// request frame of the control port: reply code, maintenance-mode need and the
// payload layout it checks. One table drives the replies, the checks and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vemra::emulator {

// How the printer answers a request record.
enum class Answer : std::uint8_t {
  Result,        // 16 bytes: result word, then zeros
  Fetch,         // a reply payload of its own layout
  Status,        // a status block; its first byte is the result
  NoReply,       // firmware components: no reply record
  LogChunks,     // a run of 0x06 records
};

// Sentinel payload size: the length depends on the content (checked by its handler).
inline constexpr std::uint16_t kVariableSize = 0;

struct CommandSpec {
  std::uint16_t request;
  std::uint16_t reply;         // for 0x1B and 0x97 the handler decides
  bool maintenance;            // the job must carry the maintenance-mode request first
  Answer answer;
  std::uint16_t payloadSize;   // kVariableSize: checked by the handler
  std::uint32_t usedBytes;     // bit i set: payload byte i may be nonzero (fixed sizes up to 32)
  std::string_view name;
};

inline constexpr std::uint16_t kMaintenanceModeRequest = 0x16;
inline constexpr std::uint16_t kMaintenanceModeReply = 0x30;
inline constexpr std::uint16_t kFirmwareComponent = 0x1A;
inline constexpr std::uint16_t kLogChunkReply = 0x06;

inline constexpr std::array kCommands = {
    CommandSpec{0x16, 0x30, false, Answer::Result, 8, 0x00, "ExecuteMaintenanceMode"},
    CommandSpec{0x1B, 0x00, true, Answer::Fetch, 8, 0x01, "FetchPrinterStatus/FetchFirmwareVersion"},
    CommandSpec{0x1A, 0x00, true, Answer::NoReply, kVariableSize, 0, "UpdateFirmwareComponent"},
    CommandSpec{0x17, 0x09, true, Answer::Result, kVariableSize, 0, "StoreEepromBlockData"},
    CommandSpec{0x1C, 0x07, false, Answer::Fetch, 8, 0x0F, "LoadEepromBlockData"},
    CommandSpec{0x23, 0x06, false, Answer::LogChunks, 8, 0x00, "FetchLog"},
    CommandSpec{0x2E, 0x22, true, Answer::Result, 8, 0x7F, "UpdateFiringAdjustment"},
    CommandSpec{0x30, 0x22, true, Answer::Result, 8, 0xFF, "UpdateFiringAdjustmentWithIndex"},
    CommandSpec{0x31, 0x34, true, Answer::Result, 16, 0x0FFF, "UpdateVRatingWithIndex"},
    CommandSpec{0x32, 0x58, true, Answer::Result, 16, 0xFFFF, "UpdatePrintHeadSeialNumberWithIndex"},
    CommandSpec{0x35, 0x28, true, Answer::Result, 16, 0x01, "ExecuteCarriageSpeedAdjustment"},
    CommandSpec{0x3E, 0x23, true, Answer::Result, 8, 0x0F, "UpdateWhiteSpecialAlignment"},
    CommandSpec{0x3F, 0x23, true, Answer::Result, 8, 0x0F, "UpdateWhiteColorAlignment"},
    CommandSpec{0x41, 0x2D, true, Answer::Result, 12, 0x0FFF, "UpdateIpv4Address"},
    CommandSpec{0x48, 0x34, true, Answer::Result, 8, 0xFF, "UpdateVRating"},
    CommandSpec{0x4A, 0x3F, true, Answer::Result, 32, 0xFFFFFFFF, "UpdateHostName"},
    CommandSpec{0x4B, 0x40, true, Answer::Fetch, 8, 0x00, "FetchHostName"},
    CommandSpec{0x4C, 0x41, true, Answer::Result, 8, 0x0F, "UpdateIpAddressConfiguration"},
    CommandSpec{0x4D, 0x42, true, Answer::Fetch, 8, 0x00, "FetchIpAddressConfiguration"},
    CommandSpec{0x55, 0x26, false, Answer::Fetch, 8, 0x00, "ListEepromBlocks"},
    CommandSpec{0x6C, 0x3C, true, Answer::Fetch, 8, 0x00, "FetchIdentifiers"},
    CommandSpec{0x6D, 0x3D, true, Answer::Result, 8, 0x07, "UpdateCarriageRoundTripMisalignmentCorrection"},
    CommandSpec{0x72, 0x3E, true, Answer::Result, 8, 0x0F, "UpdateBeltPitchPrintHeadLengthCorrection"},
    CommandSpec{0x74, 0x61, true, Answer::Result, 8, 0x0F, "UpdateVRatingAdjustment"},
    CommandSpec{0x76, 0x3E, true, Answer::Result, 8, 0x1F, "UpdateBeltPitchPrintHeadLengthCorrectionRolvex"},
    CommandSpec{0x80, 0x50, true, Answer::Result, 8, 0x0F, "UpdateLocalTime"},
    CommandSpec{0x81, 0x51, true, Answer::Fetch, 8, 0x00, "FetchLocalTime"},
    CommandSpec{0x82, 0x52, true, Answer::Result, kVariableSize, 0, "UpdateCirculationSchedule"},
    CommandSpec{0x83, 0x53, true, Answer::Fetch, 8, 0x00, "FetchCirculationSchedule"},
    CommandSpec{0x87, 0x57, false, Answer::Status, 8, 0x00, "FetchRealtimeStatus"},
    CommandSpec{0x88, 0x58, true, Answer::Result, 12, 0x0FFF, "UpdatePrintHeadSeialNumber"},
    CommandSpec{0x89, 0x59, true, Answer::Result, kVariableSize, 0, "StartPrint"},
    CommandSpec{0x8E, 0x5D, false, Answer::Fetch, 8, 0x00, "FetchInkCartridgeStatus"},
    CommandSpec{0x8F, 0x5E, false, Answer::Status, 8, 0x00, "FetchRealtimeStatusEx"},
    CommandSpec{0x91, 0x5F, true, Answer::Result, 8, 0xFF, "UpdatePolyesterPrintingExpirationTime"},
    CommandSpec{0x92, 0x60, true, Answer::Fetch, 8, 0x00, "FetchPolyesterPrintingExpirationTime"},
    CommandSpec{0x97, 0x70, false, Answer::Fetch, 8, 0xFF, "FetchPartsLog"},
    CommandSpec{0x98, 0x62, false, Answer::Status, 8, 0x00, "FetchLiveStatus"},
    CommandSpec{0x99, 0x63, true, Answer::Result, kVariableSize, 0, "UpdateHumidifySchedule"},
    CommandSpec{0x9A, 0x64, true, Answer::Fetch, 8, 0x00, "FetchHumidifySchedule"},
    CommandSpec{0x9B, 0x65, true, Answer::Result, 8, 0x01, "UpdateHumidifyExtension"},
    CommandSpec{0x9C, 0x66, true, Answer::Fetch, 8, 0x00, "FetchHumidifyExtension"},
    CommandSpec{0x9D, 0x67, true, Answer::Result, 8, 0x0F, "UpdateSameHeadsAlignment"},
    CommandSpec{0xA0, 0x6A, true, Answer::Result, 16, 0x03, "AdjustPlatenHeight"},
    CommandSpec{0xA1, 0x6B, true, Answer::Result, 16, 0x01, "DrivePlatenUnit"},
    CommandSpec{0xA2, 0x6C, true, Answer::Result, 8, 0x01, "PushButton"},
    CommandSpec{0xA4, 0x6E, false, Answer::Status, 8, 0x00, "FetchRealtimeStatusVemra"},
    CommandSpec{0xA5, 0x6F, false, Answer::Status, 8, 0x00, "FetchLiveStatusVemra"},
    CommandSpec{0xB8, 0xB8, false, Answer::Status, 8, 0x00, "FetchRealtimeStatusLumbo"},
    CommandSpec{0xB9, 0xB9, false, Answer::Status, 8, 0x00, "FetchLiveStatusLumbo"},
};

constexpr std::optional<CommandSpec> findCommand(std::uint16_t request) {
  for (const CommandSpec& spec : kCommands)
    if (spec.request == request) return spec;
  return std::nullopt;
}

// Status layouts the printer can send, on the job channel or the control port.
enum class StatusLayout : std::uint8_t {
  Realtime,        // older models, 428 bytes
  RealtimeEx,      // older models, 696 bytes
  Live,            // older models, 864 bytes
  RealtimeVemra,   // this model, 708 bytes
  LiveVemra,       // this model, 760 bytes
  RealtimeLumbo,   // variant model, 712 bytes
  LiveLumbo,       // variant model, 764 bytes
};

// Control-port requests: code, status layout (or none for the ink cartridges,
// the parts log and the configuration requests) and the payload size the
// printer sends back. A configuration request is answered with a result word
// (and, for 0xFF, a zero word after it) and counted in the printer's state.
enum class ControlAnswer : std::uint8_t { Status, InkCartridges, PartsLog, Configure };

struct ControlSpec {
  std::uint16_t request;
  ControlAnswer answer;
  StatusLayout layout;
  std::uint16_t replySize;     // status payload size on this port
  std::uint16_t payloadSize;   // request payload size
  std::string_view name;
};

inline constexpr std::uint16_t kControlReplyBit = 0x100;

inline constexpr std::array kControlRequests = {
    ControlSpec{0x01, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure01"},
    ControlSpec{0x02, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure02"},
    ControlSpec{0x03, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure03"},
    ControlSpec{0x04, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure04"},
    ControlSpec{0x05, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure05"},
    ControlSpec{0x06, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure06"},
    ControlSpec{0x07, ControlAnswer::Status, StatusLayout::Realtime, 428, 4, "RealtimeStatus"},
    ControlSpec{0x08, ControlAnswer::Configure, StatusLayout::Realtime, 4, 4, "Configure08"},
    ControlSpec{0x09, ControlAnswer::InkCartridges, StatusLayout::Realtime, 124, 4, "InkCartridgeStatus"},
    ControlSpec{0x0A, ControlAnswer::Status, StatusLayout::RealtimeEx, 696, 4, "RealtimeStatusEx"},
    ControlSpec{0x0B, ControlAnswer::PartsLog, StatusLayout::Realtime, 0, 8, "PartsLog"},
    ControlSpec{0x0C, ControlAnswer::Status, StatusLayout::Live, 864, 4, "LiveStatus"},
    // The control port's realtime block of this model carries 12 bytes more than the job reply.
    ControlSpec{0x0D, ControlAnswer::Status, StatusLayout::RealtimeVemra, 720, 4, "RealtimeStatusVemra"},
    ControlSpec{0x0E, ControlAnswer::Status, StatusLayout::LiveVemra, 760, 4, "LiveStatusVemra"},
    ControlSpec{0x13, ControlAnswer::Status, StatusLayout::RealtimeLumbo, 712, 4, "RealtimeStatusLumbo"},
    ControlSpec{0x14, ControlAnswer::Status, StatusLayout::LiveLumbo, 764, 4, "LiveStatusLumbo"},
    ControlSpec{0xFF, ControlAnswer::Configure, StatusLayout::Realtime, 8, 4, "ConfigureFF"},
};

constexpr std::optional<ControlSpec> findControlRequest(std::uint16_t request) {
  for (const ControlSpec& spec : kControlRequests)
    if (spec.request == request) return spec;
  return std::nullopt;
}

// Status layout answering a job-channel status request.
constexpr StatusLayout jobStatusLayout(std::uint16_t request) {
  switch (request) {
    case 0x87: return StatusLayout::Realtime;
    case 0x8F: return StatusLayout::RealtimeEx;
    case 0x98: return StatusLayout::Live;
    case 0xA4: return StatusLayout::RealtimeVemra;
    case 0xA5: return StatusLayout::LiveVemra;
    case 0xB8: return StatusLayout::RealtimeLumbo;
    default: return StatusLayout::LiveLumbo;
  }
}

}  // namespace vemra::emulator
