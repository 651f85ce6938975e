// Status records of the variant model Lumbo, which carries two special inks: the
// main model's block with two more ink levels, so every later field sits 4 bytes
// further on (common block of 700 bytes).
#pragma once

#include <cstdint>
#include <string>

#include "comm/status_records.h"

namespace QzBidi {

// The main model's common block plus the two special-ink levels at 352 and 354.
struct RealtimeStatusLumboBase : RealtimeStatusVemraBase {
  std::int16_t ink_level_special1 = 0;
  std::int16_t ink_level_special2 = 0;
};

// Accepts 708 bytes or more (printing_time_remaining 0 below 712).
struct RealtimeStatusLumbo : RealtimeStatusLumboBase {
  std::int32_t white_ink_circulation_time_until_next_run = 0;
  std::int32_t long_time_maintenance_time_remaining = 0;
  std::int32_t printing_time_remaining = 0;

  static RealtimeStatusLumbo From(SequenceRef<std::uint8_t> payload, bool& ok);
};

// Accepts 756 bytes or more (what is missing of left_side reads as 0).
struct LiveStatusLumbo : RealtimeStatusLumboBase {
  MaintainingStatus maintaining_status;
  std::string digits_18_code;
  std::string serial_number;
  EnvironmentStatus outside;
  EnvironmentStatus right_side;
  EnvironmentStatus left_side;

  static LiveStatusLumbo From(SequenceRef<std::uint8_t> payload, bool& ok);
};

void to_json(json& j, const RealtimeStatusLumboBase& status);
void to_json(json& j, const RealtimeStatusLumbo& status);
void to_json(json& j, const LiveStatusLumbo& status);

}  // namespace QzBidi
