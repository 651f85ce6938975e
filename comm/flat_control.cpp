// The flat interface's control-channel functions: the frame around one method
// of the control facade each. The channel's time-out is not an Error, so a
// printer that stops answering ends in the frame's last catch (-1).
#include "comm/flat_interface.h"

using namespace QzBidi;
using namespace QzBidi::flat;

extern "C" {

// Call deduces NetworkControl from the type of the method pointer, so FacadeOf builds the facade
// with handle.network_control(). Naming a Bidi method here would still compile and would quietly
// use the other facade. Out makes its copy of the text inside Guard, so even a failed allocation
// of that copy is reported as 1007 with NULL returned.
VEMRA_API char* qzbidictrl_fetch_realtime_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatus);
}
VEMRA_API char* qzbidictrl_fetch_realtime_status_ex(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusEx);
}
VEMRA_API char* qzbidictrl_fetch_realtime_status_vemra(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusVemra);
}
VEMRA_API char* qzbidictrl_fetch_realtime_status_lumbo(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusLumbo);
}
VEMRA_API char* qzbidictrl_fetch_live_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatus);
}
VEMRA_API char* qzbidictrl_fetch_live_status_vemra(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatusVemra);
}
VEMRA_API char* qzbidictrl_fetch_live_status_lumbo(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatusLumbo);
}
// The byte overload of Out makes this result, so size and pointer travel together. An empty
// payload gives size 0 with a pointer that is not NULL, a failed call {0, NULL}. Either pointer
// may go to qzbidi_free_bytes, since delete[] on NULL does nothing.
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_ex_raw(qzbidi_printer_tag* printer,
                                                                   qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusExRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_vemra_raw(qzbidi_printer_tag* printer,
                                                                      qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusVemraRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_lumbo_raw(qzbidi_printer_tag* printer,
                                                                      qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchRealtimeStatusLumboRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_raw(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatusRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_vemra_raw(qzbidi_printer_tag* printer,
                                                                  qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatusVemraRaw);
}
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_lumbo_raw(qzbidi_printer_tag* printer,
                                                                  qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchLiveStatusLumboRaw);
}
VEMRA_API char* qzbidictrl_fetch_ink_cartridge_status(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &NetworkControl::FetchInkCartridgeStatus);
}
// Call does not fit here, because its arguments are made before the frame is entered: start_time
// needs the handle for its range check, and a refusal has to be thrown inside Guard to reach the
// record.
VEMRA_API char* qzbidictrl_fetch_parts_log(qzbidi_printer_tag* printer, time_t start_time, uint32_t request_word,
                                           qzbidi_data_callback_t callback, void* context, qzbidi_error_tag* err) {
  return OnPrinter<char*>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // The control facade is handed microseconds, whatever unit the system clock counts in. The
    // start time is a number of whole seconds, so the cast drops nothing: 5 becomes 5,000,000. A
    // time out of range throws here, before the facade is made.
    const auto since = std::chrono::time_point_cast<std::chrono::microseconds>(TimePoint(handle, start_time));
    return Out(handle.network_control().FetchPartsLog(since, request_word, Receiver(callback, context)));
  });
}

}  // extern "C"
