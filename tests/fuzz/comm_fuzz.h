// What the communication fuzz targets share: a parse that may refuse its input
// only with the library's own error (a malformed reply, 1006, or the printer's
// code), and the JSON text a decoded record leaves the library as.
#pragma once

#include <nlohmann/json.hpp>

#include "comm/error.h"
#include "comm/json_text.h"
#include "platform/bytes.h"

namespace vemra::fuzz {

// Runs parse; QzBidi errors are the parsers' refusals. Anything else thrown
// escapes and is a finding.
template <typename Parse>
void refusable(Parse parse) {
  try {
    parse();
  } catch (const QzBidi::Error&) {
  }
}

// The record as the flat interface hands it out, when it has a JSON form.
template <typename Record>
void asJsonText(const Record& record) {
  if constexpr (requires(nlohmann::json& j) { to_json(j, record); }) {
    nlohmann::json j;
    to_json(j, record);
    QzBidi::JsonText(j);
  }
}

}  // namespace vemra::fuzz
