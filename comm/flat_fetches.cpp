// The flat interface's fetches: JSON text, plain text, the status payloads as
// they came, and plain values, each the frame around one facade method.
#include "comm/flat_interface.h"
#include "comm/flat_records.h"

using namespace QzBidi;
using namespace QzBidi::flat;

extern "C" {

// ---- JSON text ----

VEMRA_API char* qzbidi_fetch_printer_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  // The return type of the method decides the C type: Out turns a text into char*, and a method
  // that returned bytes would not compile here. A failure gives NULL, so a caller may test the
  // result or the code in err. With a valid handle Guard sets that code to 0 first, whatever an
  // earlier call left there.
  return Call(printer, err, &Bidi::FetchPrinterStatus);
}
VEMRA_API char* qzbidi_fetch_firmware_version(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchFirmwareVersion);
}
VEMRA_API char* qzbidi_fetch_firmware_version_for_vemra(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchFirmwareVersionForVemra);
}
VEMRA_API char* qzbidi_fetch_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchStatus);
}
VEMRA_API char* qzbidi_fetch_identifiers(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchIdentifiers);
}
VEMRA_API char* qzbidi_fetch_local_time(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLocalTime);
}
VEMRA_API char* qzbidi_fetch_circulation_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchCirculationSchedule);
}
VEMRA_API char* qzbidi_fetch_humidify_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchHumidifySchedule);
}
// These status fetches have namesakes with the qzbidictrl_ prefix that run on NetworkControl
// instead of Bidi. The two sets share the frame but not the facade, so a change to a Bidi method
// need not show in the other set.
VEMRA_API char* qzbidi_fetch_realtime_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatus);
}
VEMRA_API char* qzbidi_fetch_realtime_status_ex(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusEx);
}
VEMRA_API char* qzbidi_fetch_realtime_status_vemra(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusVemra);
}
VEMRA_API char* qzbidi_fetch_realtime_status_lumbo(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusLumbo);
}
VEMRA_API char* qzbidi_fetch_live_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatus);
}
VEMRA_API char* qzbidi_fetch_live_status_vemra(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatusVemra);
}
VEMRA_API char* qzbidi_fetch_live_status_lumbo(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatusLumbo);
}
VEMRA_API char* qzbidi_fetch_ink_cartridge_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchInkCartridgeStatus);
}
VEMRA_API char* qzbidi_fetch_polyester_printing_expiration_time(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchPolyesterPrintingExpirationTime);
}

// ---- plain text ----

VEMRA_API char* qzbidi_fetch_serial_number(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchSerialNumber);
}
// The copy of the 32-byte field ends, for a C caller, at the name's first zero byte.
VEMRA_API char* qzbidi_fetch_hostname(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchHostName);
}

// ---- the status payload as it came ----

VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  // The bytes are a copy that belongs to the caller, since the facade and what it returned are
  // gone when the call ends. The size must be kept with the pointer because no zero byte is
  // appended: a payload of 124 bytes takes 124 bytes, where a text of 124 characters takes 125.
  return Call(printer, err, &Bidi::FetchRealtimeStatusRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_ex_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusExRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_vemra_raw(qzbidi_printer_tag* printer,
                                                                  qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusVemraRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_lumbo_raw(qzbidi_printer_tag* printer,
                                                                  qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchRealtimeStatusLumboRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatusRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_vemra_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatusVemraRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_lumbo_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchLiveStatusLumboRaw);
}

// ---- plain values ----

VEMRA_API qzbidi_ip_address_configuration_t qzbidi_fetch_ip_address_configuration(qzbidi_printer_tag* printer,
                                                                                   qzbidi_error_tag* err) {
  // The generic Out passes the value through, so there is nothing to free. A failure returns the
  // type's zero value, which can look like an answer of the printer; the code in err tells them
  // apart, and a caller who passes NULL for err gives up that distinction.
  return Call(printer, err, &Bidi::FetchIpAddressConfiguration);
}
VEMRA_API qzbidi_humidify_extension_t qzbidi_fetch_humidify_extension(qzbidi_printer_tag* printer,
                                                                      qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::FetchHumidifyExtension);
}

}  // extern "C"

namespace QzBidi::flat {

// Kept out of the extern "C" block, since the result is a C++ class that a C caller could not
// receive. A NULL printer fills the record with {1000, "printer"} and gives an empty optional,
// which is what Result{} is for this type. Nothing here has to be freed by hand.
std::optional<commands::Identifiers> FetchIdentifierRecord(qzbidi_printer_tag* printer,
                                                           qzbidi_error_tag* err) noexcept {
  // Call would return the bare record, and its default value on failure could pass for a decoded
  // one. Wrapping the record in the body leaves the empty optional to mean failure alone.
  return OnPrinter<std::optional<commands::Identifiers>>(
      printer, err, [](const qzbidi_printer_tag& handle) { return std::optional(handle.bidi().FetchIdentifierRecord()); });
}

}  // namespace QzBidi::flat
