// The request facade: one printer operation per call. Each method turns its
// arguments into a command (or a fixed group of them), sends it in a control
// job over a connection of its own, picks the printer's answer out of the
// reply jobs, throws a nonzero printer result as an Error with that code, and
// returns JSON text, raw status bytes, plain text, a value, a list or nothing.
//
// Failures come in one order: printer lookup (1001 ...), the command's
// argument checks (1000), the link (1003, 1005, 1009, 1011), the reply (1006),
// then the printer's own result. Errors the facade raises carry no message.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comm/command_set.h"
#include "comm/date_time.h"
#include "comm/eeprom_blocks.h"
#include "comm/log_fetch.h"
#include "comm/printer.h"
#include "vemra/qzbidi_records.h"

namespace QzBidi {

// The job id of a request started at `now`: the steady clock in hundredths of
// a second, modulo 0xFFFFFFFF (so never 0xFFFFFFFF itself).
std::uint32_t RequestJobId(std::chrono::steady_clock::time_point now);

// Bound to one printer, which must outlive it; keeps nothing else but the
// limits of its log fetches, so copies are equivalent and every call is
// self-contained.
class Bidi {
 public:
  using Resolution = commands::Resolution;
  using PrintHead = commands::PrintHead;
  using PrintHeadIndex = commands::PrintHeadIndex;
  using DataCallback = commands::DataCallback;

  explicit Bidi(const Printer& printer, commands::LogLimits limits = {}) : printer_(printer), limits_(limits) {}

  // ---- identity, firmware and maintenance mode ----
  // {"device", "driver"} model codes, from the print queue's driver alone: no printer traffic.
  std::string GetDeviceInfo() const;
  // Throws the printer's code when it refuses maintenance mode.
  void ExecuteMaintenanceMode() const;
  std::string FetchPrinterStatus() const;
  std::string FetchFirmwareVersion() const;
  std::string FetchFirmwareVersionForVemra() const;
  // The maintenance-mode request and one record per component, in one job;
  // every component is checked before anything is sent.
  void UpdateFirmware(const qzbidi_firmware_tag* components, std::size_t count) const;
  // {"realtime_status", "serial_number"}
  std::string FetchStatus() const;
  // {"digits_18_code", "mac_address", "serial_number"}
  std::string FetchIdentifiers() const;
  // The same record with its texts as the printer's bytes, which the JSON
  // text can carry only as UTF-8.
  commands::Identifiers FetchIdentifierRecord() const;
  // The serial number alone, as plain text.
  std::string FetchSerialNumber() const;

  // ---- clock, schedules and polyester printing ----
  // Seconds since 1970; the printer is set to the host's local wall-clock time.
  void UpdateLocalTime(long time) const;
  // {"utc_offset", "utc_time"}
  std::string FetchLocalTime() const;
  void UpdateCirculationSchedule(const qzbidi_circulation_schedule_tag& schedule) const;
  std::string FetchCirculationSchedule() const;
  void UpdateHumidifySchedule(const qzbidi_humidify_schedule_tag& schedule) const;
  std::string FetchHumidifySchedule() const;
  void UpdateHumidifyExtension(const qzbidi_humidify_extension_t& setting) const;
  // 1 to 3.
  qzbidi_humidify_extension_t FetchHumidifyExtension() const;
  void UpdatePolyesterPrintingExpirationTime(const SystemTimePoint& expiration, const SystemTimePoint& printerTime) const;
  // {"expiration_time", "polyester_disabled", "printer_time"}
  std::string FetchPolyesterPrintingExpirationTime() const;

  // ---- network settings ----
  void UpdateIpAddressConfiguration(qzbidi_ip_address_configuration_t configuration) const;
  // 0 or 1.
  qzbidi_ip_address_configuration_t FetchIpAddressConfiguration() const;
  void UpdateIpv4Address(const qzbidi_ipv4_address_set_tag& address) const;
  // At most the name's first 32 bytes reach the printer.
  void UpdateHostName(std::string_view name) const;
  // The whole 32-byte field, zero bytes included.
  std::string FetchHostName() const;

  // ---- print heads ----
  void UpdatePrintHeadSeialNumber(qzbidi_print_head_t head, std::string_view serial) const;
  void UpdatePrintHeadSeialNumberWithIndex(PrintHead head, PrintHeadIndex index, std::string_view serial) const;
  void UpdateVRating(qzbidi_print_head_t head, unsigned value) const;
  void UpdateVRatingWithIndex(PrintHead head, PrintHeadIndex index, unsigned value) const;
  void UpdateVRatingAdjustment(PrintHead head, std::int8_t a, std::int8_t b) const;
  void ResetVRatingAdjustment(PrintHead head) const;

  // ---- firing adjustment: the printer takes the four values in its own order ----
  void UpdateColorFiringAdjustment(Resolution r, std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) const;
  void UpdateColorFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                            std::int8_t c, std::int8_t d) const;
  void ResetColorFiringAdjustment(Resolution r) const;
  void ResetColorFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const;
  void UpdateWhiteFiringAdjustment(Resolution r, std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) const;
  void UpdateWhiteFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                            std::int8_t c, std::int8_t d) const;
  void ResetWhiteFiringAdjustment(Resolution r) const;
  void ResetWhiteFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const;
  void UpdateSpecialFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                              std::int8_t c, std::int8_t d) const;
  void ResetSpecialFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const;

  // ---- alignments ----
  void UpdateWhiteColorAlignment(Resolution r, std::int8_t a, std::int8_t b) const;
  void ResetWhiteColorAlignment(Resolution r) const;
  void UpdateWhiteSpecialAlignment(Resolution r, std::int8_t a, std::int8_t b) const;
  void ResetWhiteSpecialAlignment(Resolution r) const;
  void UpdateColorHeadsAlignment(Resolution r, std::int8_t value) const;
  void UpdateWhiteHeadsAlignment(Resolution r, std::int8_t value) const;
  void UpdateSpecialHeadsAlignment(Resolution r, std::int8_t value) const;
  void ResetColorHeadsAlignment(Resolution r) const;
  void ResetWhiteHeadsAlignment(Resolution r) const;
  void ResetSpecialHeadsAlignment(Resolution r) const;

  // ---- carriage and belt ----
  void ExecuteCarriageSpeedAdjustment(bool flag) const;
  void UpdateCarriageRoundTripMisalignmentCorrection(std::int8_t a, std::int8_t b) const;
  void ResetCarriageRoundTripMisalignmentCorrection() const;
  void UpdateBeltPitchPrintHeadLengthCorrection(std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) const;
  void UpdateBeltPitchPrintHeadLengthCorrectionRolvex(std::int8_t a, std::int8_t b, std::int8_t c,
                                                      std::int8_t d) const;
  // Without values: the reset of the accessory's correction.
  void UpdateBeltPitchPrintHeadLengthCorrectionRolvex() const;

  // ---- logs: the data goes to the callback, on the caller's thread, during the call ----
  // The raw event log in the printer's sequence order; once the callback
  // answers false it is called no more, but the call still reads the log to
  // its end. A log that ends without its last chunk is 1006.
  void FetchLog(const DataCallback& callback) const;
  // The parts log from `since`: log pieces, then (nullptr, 0) at the end of
  // each reply record; {"digits_18_code", "log_size", "serial_number"}. A reply
  // without the parts-log header is 1006, never an empty log.
  std::string FetchPartsLog(const SystemTimePoint& since, unsigned count, const DataCallback& callback) const;
  // The same for this model, whose printer answers under its own reply code.
  std::string FetchPartsLogVemra(const SystemTimePoint& since, unsigned count, const DataCallback& callback) const;
  std::string FetchPartsLogGeneric(unsigned responseCode, const SystemTimePoint& since, unsigned count,
                                   const DataCallback& callback) const;

  // ---- printer status: JSON, or the status payload as it came ----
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
  // {"black", "cyan", "magenta", "white12", "white34", "yellow"}
  std::string FetchInkCartridgeStatus() const;

  // ---- EEPROM blocks ----
  std::vector<EepromBlockInfo> ListEepromBlocks() const;
  commands::LoadedEepromBlock LoadEepromBlockData(unsigned block) const;
  void StoreEepromBlockData(const EepromBlockData& data) const;

  // ---- operator actions ----
  void EmulatePressingPushButton(qzbidi_push_button_t button) const;
  // `size` bytes at `data` are the command's payload; the reply's second word.
  std::uint32_t StartPrint(const std::uint8_t* data, std::size_t size) const;
  void AdjustPlatenHeight(qzbidi_platen_height_t height, qzbidi_platen_height_timing_t timing) const;
  void DrivePlatenUnit(qzbidi_platen_unit_operation_t operation) const;

 private:
  const Printer& printer_;
  commands::LogLimits limits_;
};

}  // namespace QzBidi
