// The flat printer interface's handle, identity and release functions, and the
// argument conversions its other functions share.
#include "comm/flat_interface.h"

#include <chrono>
#include <limits>

#include "comm/link.h"

namespace QzBidi::flat {

void RefuseArgument(const qzbidi_printer_tag& handle, const char* argument) {
  handle.printer->CreateConnector();  // the lookup's own failure comes first
  throw Error::InvalidArgument(argument);
}

SystemTimePoint TimePoint(const qzbidi_printer_tag& handle, std::time_t time) {
  using std::chrono::duration_cast;
  // The cast rounds towards zero, so kMax is the last whole second that fits. On a 64-bit
  // nanosecond clock that is 9223372036, and 9223372037 is refused.
  constexpr auto kMax = duration_cast<std::chrono::seconds>(SystemTimePoint::duration::max()).count();
  if (time < -kMax || time > kMax) RefuseArgument(handle, nullptr);
  // duration_cast multiplies without an overflow check, so the range test has to stand before it.
  return SystemTimePoint(duration_cast<SystemTimePoint::duration>(std::chrono::seconds(time)));
}

}  // namespace QzBidi::flat

using namespace QzBidi;
using namespace QzBidi::flat;

namespace {

// A handle on a printer made by `make` from the text, or NULL with the record filled.
template <typename Make>
qzbidi_printer_tag* OpenHandle(const char* text, qzbidi_error_tag* err, const Make& make) noexcept {
  // Tested ahead of Guard's body because a std::string must not be built from NULL. Both open
  // functions report it as "printer_name", the one for a network address included.
  if (text == nullptr) {
    Report(err, static_cast<int>(ErrorCode::InvalidArgument), kPrinterNameArgument);
    return nullptr;
  }
  // If make throws, the new expression gives its memory back, and the caller gets NULL with the
  // reason in the record.
  return Guard<qzbidi_printer_tag*>(err, [&] { return new qzbidi_printer_tag(make(std::string(text))); });
}

}  // namespace

extern "C" {

VEMRA_API qzbidi_printer_tag* qzbidi_open_printer(const char* printer_name, qzbidi_error_tag* err) {
  return OpenHandle(printer_name, err, [](const std::string& name) { return SystemPrinter::FromName(name); });
}

VEMRA_API qzbidi_printer_tag* qzbidi_open_network_printer(const char* network_address, qzbidi_error_tag* err) {
  // An empty address names no host: refused as a NULL one is, not looked up.
  const bool empty = network_address != nullptr && *network_address == '\0';
  return OpenHandle(empty ? nullptr : network_address, err,
                    [](const std::string& address) { return SystemPrinter::FromNetworkAddress(address); });
}

// Destroys the owned Printer with the handle. NULL is a no-op, so the result of a failed open may
// be passed.
VEMRA_API void qzbidi_close_printer(qzbidi_printer_tag* printer) { delete printer; }

VEMRA_API char* qzbidi_get_ieee1284_device_id(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return OnPrinter<char*>(printer, err, [](const qzbidi_printer_tag& handle) {
    return Out(handle.printer->CreateConnector()->GetIEEE1284DeviceID());
  });
}

VEMRA_API int qzbidi_get_connection_interface(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return OnPrinter<int>(printer, err, [](const qzbidi_printer_tag& handle) {
    // A failure returns 0, which is neither of the two codes below.
    switch (handle.printer->CreateConnector()->Interface()) {
      case communications::kUsbInterface: return 1;
      case communications::kNetworkInterface: return 2;
      default: throw Error::UnsupportedPrinter(kUnknownInterface);
    }
  });
}

VEMRA_API bool qzbidi_is_maintenance_mode_acceptable(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  // The verdict is read from the record, so a local one stands in when the caller passes NULL. The
  // question is answered by running ExecuteMaintenanceMode itself: true means that it ended
  // without an error.
  qzbidi_error_tag own{};
  qzbidi_error_tag* record = err != nullptr ? err : &own;
  Call(printer, record, &Bidi::ExecuteMaintenanceMode);
  return printer != nullptr && record->code == 0;
}

VEMRA_API char* qzbidi_get_device_info(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  return Call(printer, err, &Bidi::GetDeviceInfo);
}

VEMRA_API void qzbidi_free_string(char* text) { delete[] text; }

VEMRA_API void qzbidi_free_bytes(uint8_t* data) { delete[] data; }

VEMRA_API qzbidi_ipv4_address_set_tag qzbidi_fetch_ipv4_address(qzbidi_printer_tag*, qzbidi_error_tag* err) {
  // The handle is not looked at, so even a NULL one gives -1 here and not 1000.
  Report(err, static_cast<int>(ErrorCode::Unknown), kNotImplemented);
  return {};
}

}  // extern "C"
