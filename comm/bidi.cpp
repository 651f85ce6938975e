// The request facade. Every operation takes the same road: a job id from the
// steady clock, a connector from the printer (the queue lookup), the job client
// over it, the request job (the command's argument checks), the exchange, the
// reply's decoding; then, with the connection already closed, the printer's
// result and the result form. The operations below are one line each over that
// road; only the logs, which stream, spell parts of it out.
#include "comm/bidi.h"

#include <utility>

#include "comm/clock_commands.h"
#include "comm/error.h"
#include "comm/facade_json.h"
#include "comm/fetch_records.h"
#include "comm/job_client.h"
#include "comm/json_text.h"
#include "comm/multi_record_jobs.h"
#include "comm/platen_commands.h"
#include "comm/printer_result.h"
#include "comm/request_template.h"
#include "comm/schedules.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"

namespace QzBidi {

// Turns each facade call into an exchange with the printer and hands back JSON text, a plain value
// or raw bytes. Most methods build a command object and pass it to Execute or ExecuteJob; both end
// in Run, which sends, decodes and then checks the result. A new client is made for every
// exchange, so no connection is shared between calls. The log methods use WithClient directly
// because their data reaches the caller's callback while replies arrive.
std::uint32_t RequestJobId(std::chrono::steady_clock::time_point now) {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Counts steps of 10 ms: 1,234,567,890 ns gives 123. The remainder keeps the id between 0 and
  // 0xFFFFFFFE and starts over after about 497 days. Two calls within the same step get the same
  // id.
  return static_cast<std::uint32_t>((ns / 10'000'000) % 0xFFFFFFFFll);
}

namespace {

using namespace commands;
using Replies = SequenceRef<RundoJob>;

// Reads the clock, makes the connector and the client (whose replies have
// `deadline`), and runs body(client, id); the client and its connection end
// with the call.
template <typename Body>
auto WithClient(const Printer& printer, std::chrono::milliseconds deadline, const Body& body) {
  const std::uint32_t id = RequestJobId(std::chrono::steady_clock::now());
  // The connector is made here, before the body runs, so a failure to make it comes ahead of
  // anything the body checks or sends.
  QzxJobClient client(printer.CreateConnector(), deadline);
  // The plain auto return type gives the result by value, built before the client is destroyed. A
  // body must not return a pointer or view into the client or its replies.
  return body(client, id);
}

// One exchange: the job that build(id) makes, its replies decoded by parse; a
// nonzero printer result is thrown once the connection is closed.
template <typename Build, typename Parse>
auto Run(const Printer& printer, const Build& build, const Parse& parse) {
  // Parsing happens inside the body, while the client still exists; the replies are a temporary
  // that ends with that statement. What parse returns must therefore own its data, since it is
  // read again after the connection has closed.
  auto response = WithClient(printer, kExchangeDeadline, [&](QzxJobClient& client, std::uint32_t id) {
    const RundoRequestJob request = build(id);
    return parse(Replies(client.Request(request)));
  });
  // Kept outside the body so that a refusal is thrown with the client already gone. Methods that
  // discard their result still report a refusal this way.
  ThrowIfRefused(response);
  return response;
}

// A single-record command through the request template.
template <typename T>
auto Execute(const Printer& printer, T command) {
  // One wrapper both builds the request and reads the reply. The two lambdas below hold it by
  // reference, which works because Run finishes before this function returns.
  const RundoCommand<T> wrapped(std::move(command));
  return Run(
      printer, [&](std::uint32_t id) { return wrapped.CreateRequest(id); },
      [&](const Replies& replies) { return wrapped.ParseResponse(replies); });
}

// A job of several records, built and read by its class.
template <typename Job, typename... Args>
auto ExecuteJob(const Printer& printer, const Args&... args) {
  // Job is named by the caller and the argument types are deduced. The arguments are held by
  // reference and used only when the id is known, so they must stay alive for the whole call, as
  // temporaries in the calling expression do.
  return Run(
      printer, [&](std::uint32_t id) { return Job::CreateJob(id, args...); },
      [](const Replies& replies) { return Job::ParseResponse(replies); });
}

// Shared last step for results with a json conversion: the record becomes a json value first, then
// text.
template <typename Record>
std::string Json(const Record& record) {
  return JsonText(json(record));
}

// Signed adjustment values reach the commands as the same eight bits.
std::uint8_t Bits(std::int8_t value) { return static_cast<std::uint8_t>(value); }

}  // namespace

// ---- identity, firmware and maintenance mode ----

std::string Bidi::GetDeviceInfo() const {
  // No request is sent: the answer comes from the printer's name alone. Without a name, or with a
  // series other than the two below, info keeps the driver value it was constructed with.
  DeviceInfo info;
  if (const auto& name = printer_.PrinterName()) {
    const std::string series = communications::GetDriverModelCode(*name);
    if (series == "QZX9xx") info.driver = ModelCode::rundo;
    if (series == "Sarvo") info.driver = ModelCode::sarvo;
  }
  return Json(info);
}

// The commands:: prefix is needed wherever a command shares its name with a method, because inside
// the class the plain name finds the method first.
void Bidi::ExecuteMaintenanceMode() const { Execute(printer_, commands::ExecuteMaintenanceMode()); }
std::string Bidi::FetchPrinterStatus() const { return Json(Execute(printer_, commands::FetchPrinterStatus())); }
std::string Bidi::FetchFirmwareVersion() const { return Json(Execute(printer_, commands::FetchFirmwareVersion())); }
std::string Bidi::FetchFirmwareVersionForVemra() const {
  return Json(Execute(printer_, commands::FetchFirmwareVersionForVemra()));
}

void Bidi::UpdateFirmware(const qzbidi_firmware_tag* components, std::size_t count) const {
  // Built before Run, so an exception from the constructor comes before any connector is made. The
  // command has its own CreateRequest and ParseResponse and so goes to Run without the
  // RundoCommand wrapper.
  const UpdateFirmwareQzxCommand command(components, count);
  Run(
      printer_, [&](std::uint32_t id) { return command.CreateRequest(id); },
      [&](const Replies& replies) { return command.ParseResponse(replies); });
}

std::string Bidi::FetchStatus() const { return Json(ExecuteJob<commands::FetchStatus>(printer_)); }
// Common source of the two methods below. Each call is a full exchange, so a caller who needs both
// the JSON and the serial number pays for two.
commands::Identifiers Bidi::FetchIdentifierRecord() const {
  return Execute(printer_, commands::FetchIdentifiers()).identifiers;
}
std::string Bidi::FetchIdentifiers() const { return Json(FetchIdentifierRecord()); }
std::string Bidi::FetchSerialNumber() const { return FetchIdentifierRecord().serial_number; }

// ---- clock, schedules and polyester printing ----

void Bidi::UpdateLocalTime(long time) const { Execute(printer_, commands::UpdateLocalTime(time)); }
// Only the reply's payload goes into the text, not the whole response record.
std::string Bidi::FetchLocalTime() const { return Json(Execute(printer_, commands::FetchLocalTime()).payload); }
void Bidi::UpdateCirculationSchedule(const qzbidi_circulation_schedule_tag& schedule) const {
  Execute(printer_, commands::UpdateCirculationSchedule(schedule));
}
std::string Bidi::FetchCirculationSchedule() const {
  return Json(Execute(printer_, commands::FetchCirculationSchedule()));
}
void Bidi::UpdateHumidifySchedule(const qzbidi_humidify_schedule_tag& schedule) const {
  Execute(printer_, commands::UpdateHumidifySchedule(schedule));
}
std::string Bidi::FetchHumidifySchedule() const { return Json(Execute(printer_, commands::FetchHumidifySchedule())); }
void Bidi::UpdateHumidifyExtension(const qzbidi_humidify_extension_t& setting) const {
  Execute(printer_, commands::UpdateHumidifyExtension(setting));
}
// Returns the setting as the C structure, not as JSON, so it has the same type that
// UpdateHumidifyExtension takes.
qzbidi_humidify_extension_t Bidi::FetchHumidifyExtension() const {
  return Execute(printer_, commands::FetchHumidifyExtension()).setting;
}
void Bidi::UpdatePolyesterPrintingExpirationTime(const SystemTimePoint& expiration,
                                                 const SystemTimePoint& printerTime) const {
  // Both times travel in one job, expiration first and the printer's time second. They have the
  // same type, so the compiler would accept them swapped.
  ExecuteJob<commands::UpdatePolyesterPrintingExpirationTime>(printer_, expiration, printerTime);
}
std::string Bidi::FetchPolyesterPrintingExpirationTime() const {
  return Json(ExecuteJob<commands::FetchPolyesterPrintingExpirationTime>(printer_));
}

// ---- network settings ----

void Bidi::UpdateIpAddressConfiguration(qzbidi_ip_address_configuration_t configuration) const {
  Execute(printer_, commands::UpdateIpAddressConfiguration(configuration));
}
qzbidi_ip_address_configuration_t Bidi::FetchIpAddressConfiguration() const {
  // The cast changes only the type, so the caller receives the number the printer reported, with
  // no check here against the named values.
  return static_cast<qzbidi_ip_address_configuration_t>(
      Execute(printer_, commands::FetchIpAddressConfiguration()).configuration);
}
void Bidi::UpdateIpv4Address(const qzbidi_ipv4_address_set_tag& address) const {
  Execute(printer_, commands::UpdateIpv4Address(address));
}
void Bidi::UpdateHostName(std::string_view name) const { Execute(printer_, commands::UpdateHostName(name)); }
std::string Bidi::FetchHostName() const {
  // Kept in a local because begin and end must come from the same object; calling Execute for each
  // would also send two requests. Every element of the field is copied with no trimming at this
  // point, so the string is as long as the field.
  const auto field = Execute(printer_, commands::FetchHostName()).host_name;
  return std::string(field.begin(), field.end());
}

// ---- print heads ----

void Bidi::UpdatePrintHeadSeialNumber(qzbidi_print_head_t head, std::string_view serial) const {
  Execute(printer_, commands::UpdatePrintHeadSeialNumber(head, serial));
}
// Adds an index to pick one head among those of a kind, and uses a separate command from the form
// without an index.
void Bidi::UpdatePrintHeadSeialNumberWithIndex(PrintHead head, PrintHeadIndex index, std::string_view serial) const {
  Execute(printer_, commands::UpdatePrintHeadSeialNumberWithIndex(head, index, serial));
}
void Bidi::UpdateVRating(qzbidi_print_head_t head, unsigned value) const {
  Execute(printer_, commands::UpdateVRating(head, value));
}
void Bidi::UpdateVRatingWithIndex(PrintHead head, PrintHeadIndex index, unsigned value) const {
  Execute(printer_, commands::UpdateVRatingWithIndex(head, index, value));
}
void Bidi::UpdateVRatingAdjustment(PrintHead head, std::int8_t a, std::int8_t b) const {
  // The command takes unsigned bytes, so negative values travel in two's complement: -1 is passed
  // as 255 and -128 as 128.
  Execute(printer_, commands::UpdateVRatingAdjustment(head, Bits(a), Bits(b)));
}
// A reset is the same command constructed without values. The other Reset methods follow this
// pattern, so an explicit zero is not a substitute unless the command treats it alike.
void Bidi::ResetVRatingAdjustment(PrintHead head) const { Execute(printer_, commands::UpdateVRatingAdjustment(head)); }

// ---- firing adjustment: colour heads take (d, b, a, c), white and special heads (a, d, c, b) ----

void Bidi::UpdateColorFiringAdjustment(Resolution r, std::int8_t a, std::int8_t b, std::int8_t c,
                                       std::int8_t d) const {
  // The colour order moves every value except b: a=1, b=2, c=3, d=4 are passed as 4, 2, 1, 3. All
  // four have the same type, so a mistake in the order would compile and adjust the wrong value.
  Execute(printer_, UpdateFiringAdjustment(r, PrintHead::Color, Bits(d), Bits(b), Bits(a), Bits(c)));
}
void Bidi::UpdateColorFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                                std::int8_t c, std::int8_t d) const {
  // The index goes between the head and the values; the values keep the colour order.
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::Color, i, Bits(d), Bits(b), Bits(a), Bits(c)));
}
void Bidi::ResetColorFiringAdjustment(Resolution r) const {
  Execute(printer_, UpdateFiringAdjustment(r, PrintHead::Color));
}
void Bidi::ResetColorFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const {
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::Color, i));
}
void Bidi::UpdateWhiteFiringAdjustment(Resolution r, std::int8_t a, std::int8_t b, std::int8_t c,
                                       std::int8_t d) const {
  // White keeps a and c in place and exchanges b and d: 1, 2, 3, 4 are passed as 1, 4, 3, 2.
  // Copying the colour line here would send the values to the wrong places.
  Execute(printer_, UpdateFiringAdjustment(r, PrintHead::White, Bits(a), Bits(d), Bits(c), Bits(b)));
}
void Bidi::UpdateWhiteFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                                std::int8_t c, std::int8_t d) const {
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::White, i, Bits(a), Bits(d), Bits(c), Bits(b)));
}
void Bidi::ResetWhiteFiringAdjustment(Resolution r) const {
  Execute(printer_, UpdateFiringAdjustment(r, PrintHead::White));
}
void Bidi::ResetWhiteFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const {
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::White, i));
}
void Bidi::UpdateSpecialFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i, std::int8_t a, std::int8_t b,
                                                  std::int8_t c, std::int8_t d) const {
  // Special heads share the white order, not the colour one, and have only the form with an index.
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::Special, i, Bits(a), Bits(d), Bits(c), Bits(b)));
}
void Bidi::ResetSpecialFiringAdjustmentWithIndex(Resolution r, PrintHeadIndex i) const {
  Execute(printer_, UpdateFiringAdjustmentWithIndex(r, PrintHead::Special, i));
}

// ---- alignments ----

void Bidi::UpdateWhiteColorAlignment(Resolution r, std::int8_t a, std::int8_t b) const {
  // Alignment values are passed signed and in the caller's order; unlike the firing adjustments,
  // they need neither Bits nor reordering.
  Execute(printer_, commands::UpdateWhiteColorAlignment(r, a, b));
}
void Bidi::ResetWhiteColorAlignment(Resolution r) const { Execute(printer_, commands::UpdateWhiteColorAlignment(r)); }
void Bidi::UpdateWhiteSpecialAlignment(Resolution r, std::int8_t a, std::int8_t b) const {
  Execute(printer_, commands::UpdateWhiteSpecialAlignment(r, a, b));
}
void Bidi::ResetWhiteSpecialAlignment(Resolution r) const {
  Execute(printer_, commands::UpdateWhiteSpecialAlignment(r));
}
void Bidi::UpdateColorHeadsAlignment(Resolution r, std::int8_t value) const {
  // One command serves the three kinds of head, so the PrintHead argument is all that separates
  // this method from the white and special ones below.
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::Color, value));
}
void Bidi::UpdateWhiteHeadsAlignment(Resolution r, std::int8_t value) const {
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::White, value));
}
void Bidi::UpdateSpecialHeadsAlignment(Resolution r, std::int8_t value) const {
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::Special, value));
}
void Bidi::ResetColorHeadsAlignment(Resolution r) const {
  // Leaving out the value selects the reset form for this kind of head only; the other two kinds
  // need their own calls.
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::Color));
}
void Bidi::ResetWhiteHeadsAlignment(Resolution r) const {
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::White));
}
void Bidi::ResetSpecialHeadsAlignment(Resolution r) const {
  Execute(printer_, UpdateSameHeadsAlignment(r, PrintHead::Special));
}

// ---- carriage and belt ----

void Bidi::ExecuteCarriageSpeedAdjustment(bool flag) const {
  Execute(printer_, commands::ExecuteCarriageSpeedAdjustment(flag));
}
void Bidi::UpdateCarriageRoundTripMisalignmentCorrection(std::int8_t a, std::int8_t b) const {
  Execute(printer_, commands::UpdateCarriageRoundTripMisalignmentCorrection(a, b));
}
void Bidi::ResetCarriageRoundTripMisalignmentCorrection() const {
  Execute(printer_, commands::UpdateCarriageRoundTripMisalignmentCorrection());
}
void Bidi::UpdateBeltPitchPrintHeadLengthCorrection(std::int8_t a, std::int8_t b, std::int8_t c,
                                                    std::int8_t d) const {
  Execute(printer_, commands::UpdateBeltPitchPrintHeadLengthCorrection(a, b, c, d));
}
void Bidi::UpdateBeltPitchPrintHeadLengthCorrectionRolvex(std::int8_t a, std::int8_t b, std::int8_t c,
                                                          std::int8_t d) const {
  // A separate command from the one above, although both take the same four values in the same
  // order. The choice between them is the caller's, as nothing here looks at the printer model.
  Execute(printer_, commands::UpdateBeltPitchPrintHeadLengthCorrectionRolvex(a, b, c, d));
}
// This overload plays the part of a reset despite its name: it builds the command without values,
// as the Reset methods do.
void Bidi::UpdateBeltPitchPrintHeadLengthCorrectionRolvex() const {
  Execute(printer_, commands::UpdateBeltPitchPrintHeadLengthCorrectionRolvex());
}

// ---- logs ----

void Bidi::FetchLog(const DataCallback& callback) const {
  // Given both to the wrapped callback and to the client's limits, so it is declared first and
  // outlives the parser and the exchange.
  CallerTime caller;
  // The parser stands outside the client's scope because its state is needed twice: during the
  // exchange to tell when to stop, and after the connection has closed to verify that the log was
  // complete.
  FetchLogResponseParser parser(RunAsCallerCode(caller, callback));
  // The reply deadline comes from limits_, not from the fixed kExchangeDeadline that Run uses.
  WithClient(printer_, limits_.deadline, [&](QzxJobClient& client, std::uint32_t id) {
    // An empty callback is refused before the request is made but after the connector, so a
    // connector failure is reported first when both are wrong.
    if (!callback) throw Error::InvalidArgument(kCallbackArgument);
    // The log is in once its last chunk was handed over in order: chunks a
    // printer sends after it are not read.
    client.Request(commands::FetchLog::CreateJob(id), CommandCallback([&](const Command& c) { parser.OnCommand(c); }),
                   {limits_.eventLog, &caller, [&] { return parser.IsComplete(); }});
  });
  // The reply collection ended without the last chunk handed over in order.
  Error::VerifyResponse(parser.IsComplete());
}

std::string Bidi::FetchPartsLog(const SystemTimePoint& since, unsigned count, const DataCallback& callback) const {
  // Differs from the Vemra form below only in the reply code; since, count and callback are passed
  // through unchanged.
  return FetchPartsLogGeneric(kPartsLogReplyCode, since, count, callback);
}

std::string Bidi::FetchPartsLogVemra(const SystemTimePoint& since, unsigned count,
                                     const DataCallback& callback) const {
  return FetchPartsLogGeneric(kPartsLogVemraReplyCode, since, count, callback);
}

std::string Bidi::FetchPartsLogGeneric(unsigned responseCode, const SystemTimePoint& since, unsigned count,
                                       const DataCallback& callback) const {
  // PartsLogJson supplies the piece callback and the caller time, and this lambda only performs
  // the exchange that feeds them. The reply code goes to PartsLogJson alone: the request is built
  // from id, since and count, so it is the same for both printer families.
  return PartsLogJson(responseCode, callback, [&](const PieceCallback& pieces, CallerTime& caller) {
    // The lambda returns nothing; the text comes from PartsLogJson.
    WithClient(printer_, limits_.deadline, [&](QzxJobClient& client, std::uint32_t id) {
      if (!callback) throw Error::InvalidArgument(kCallbackArgument);
      // The reply is in with its one record: records a printer sends after it are not read.
      client.Request(commands::FetchPartsLog::CreateJob(id, since, count), pieces, {limits_.partsLog, &caller, {}});
    });
  });
}

// ---- printer status ----

std::string Bidi::FetchRealtimeStatus() const {
  // Each status method pairs a command with the record type that reads its payload, and the two
  // must be changed together. The response is a temporary that lasts until the return expression
  // is finished, long enough for StatusJson to read it.
  return StatusJson<QzBidi::RealtimeStatus>(Execute(printer_, commands::FetchRealtimeStatus()).payload);
}
std::string Bidi::FetchRealtimeStatusEx() const {
  return StatusJson<QzBidi::RealtimeStatusEx>(Execute(printer_, commands::FetchRealtimeStatusEx()).payload);
}
std::string Bidi::FetchRealtimeStatusVemra() const {
  return StatusJson<QzBidi::RealtimeStatusVemra>(Execute(printer_, commands::FetchRealtimeStatusVemra()).payload);
}
std::string Bidi::FetchRealtimeStatusLumbo() const {
  return StatusJson<QzBidi::RealtimeStatusLumbo>(Execute(printer_, commands::FetchRealtimeStatusLumbo()).payload);
}
// Live status follows the same pairing with its own commands and records, again one for each
// printer family.
std::string Bidi::FetchLiveStatus() const {
  return StatusJson<QzBidi::LiveStatus>(Execute(printer_, commands::FetchLiveStatus()).payload);
}
std::string Bidi::FetchLiveStatusVemra() const {
  return StatusJson<QzBidi::LiveStatusVemra>(Execute(printer_, commands::FetchLiveStatusVemra()).payload);
}
std::string Bidi::FetchLiveStatusLumbo() const {
  return StatusJson<QzBidi::LiveStatusLumbo>(Execute(printer_, commands::FetchLiveStatusLumbo()).payload);
}
// The Raw forms send the same command as their JSON counterparts but skip StatusJson, so the
// caller gets the payload bytes with no record decoding. A refusal by the printer is still thrown,
// since that check sits in Run.
std::vector<std::uint8_t> Bidi::FetchRealtimeStatusRaw() const {
  return Execute(printer_, commands::FetchRealtimeStatus()).payload;
}
std::vector<std::uint8_t> Bidi::FetchRealtimeStatusExRaw() const {
  return Execute(printer_, commands::FetchRealtimeStatusEx()).payload;
}
std::vector<std::uint8_t> Bidi::FetchRealtimeStatusVemraRaw() const {
  return Execute(printer_, commands::FetchRealtimeStatusVemra()).payload;
}
std::vector<std::uint8_t> Bidi::FetchRealtimeStatusLumboRaw() const {
  return Execute(printer_, commands::FetchRealtimeStatusLumbo()).payload;
}
std::vector<std::uint8_t> Bidi::FetchLiveStatusRaw() const {
  return Execute(printer_, commands::FetchLiveStatus()).payload;
}
std::vector<std::uint8_t> Bidi::FetchLiveStatusVemraRaw() const {
  return Execute(printer_, commands::FetchLiveStatusVemra()).payload;
}
std::vector<std::uint8_t> Bidi::FetchLiveStatusLumboRaw() const {
  return Execute(printer_, commands::FetchLiveStatusLumbo()).payload;
}
std::string Bidi::FetchInkCartridgeStatus() const {
  // Only the status member is written out; the rest of the job's response is dropped.
  return Json(ExecuteJob<commands::FetchInkCartridgeStatus>(printer_).status);
}

// ---- EEPROM blocks ----

std::vector<EepromBlockInfo> Bidi::ListEepromBlocks() const {
  return ExecuteJob<commands::ListEepromBlocks>(printer_).blocks;
}
LoadedEepromBlock Bidi::LoadEepromBlockData(unsigned block) const {
  // The cast fixes the type that ExecuteJob deduces and hands to CreateJob as a 32-bit block
  // number.
  return ExecuteJob<commands::LoadEepromBlockData>(printer_, static_cast<std::uint32_t>(block));
}
void Bidi::StoreEepromBlockData(const EepromBlockData& data) const {
  // The block is passed by reference down to CreateJob, without a copy at this level, so the
  // caller must leave it unchanged until the call returns.
  ExecuteJob<commands::StoreEepromBlockData>(printer_, data);
}

// ---- operator actions ----

void Bidi::EmulatePressingPushButton(qzbidi_push_button_t button) const {
  Execute(printer_, commands::PushButton(button));
}
std::uint32_t Bidi::StartPrint(const std::uint8_t* data, std::size_t size) const {
  // The one operator action with a result: the word from the reply is returned as it stands, and
  // its meaning is left to the caller.
  return Execute(printer_, commands::StartPrint(data, size)).word;
}
void Bidi::AdjustPlatenHeight(qzbidi_platen_height_t height, qzbidi_platen_height_timing_t timing) const {
  // Height and timing go into a single command, so both are set by one exchange.
  Execute(printer_, commands::AdjustPlatenHeight(height, timing));
}
void Bidi::DrivePlatenUnit(qzbidi_platen_unit_operation_t operation) const {
  Execute(printer_, commands::DrivePlatenUnit(operation));
}

}  // namespace QzBidi
