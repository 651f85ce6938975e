// Records behind texts of the flat printer interface, for the library's own
// reports: the same call on a handle with the same error record, but the
// record as decoded instead of its JSON text, whose texts can only be UTF-8.
#pragma once

#include <optional>

#include "comm/fetch_records.h"
#include "qzbidi.h"

namespace QzBidi::flat {

// What qzbidi_fetch_identifiers renders: the 18-digit code and the serial
// number as the printer's bytes. None when the call failed (err says why).
std::optional<commands::Identifiers> FetchIdentifierRecord(qzbidi_printer_tag* printer,
                                                           qzbidi_error_tag* err) noexcept;

}  // namespace QzBidi::flat
