// The functions of the flat printer interface that the wizard programs call,
// as one table of pointers: the real interface by default, a fake in tests.
#pragma once

#include "qzbidi.h"

// X(name): qzbidi_<name> is in the table as the member <name>.
#define VEMRA_WIZARD_QZBIDI_FUNCTIONS(X)                     \
  X(open_printer)                                            \
  X(close_printer)                                           \
  X(free_string)                                             \
  X(is_maintenance_mode_acceptable)                          \
  X(fetch_identifiers)                                       \
  X(fetch_firmware_version)                                  \
  X(fetch_firmware_version_for_vemra)                        \
  X(update_firmware)                                         \
  X(update_print_head_serial_number_with_index)              \
  X(load_eeprom_block_data)                                  \
  X(free_eeprom_block_data)                                  \
  X(update_v_rating_with_index)                              \
  X(reset_v_rating_adjustment)                               \
  X(update_v_rating_adjustment)                              \
  X(reset_color_firing_adjustment_with_index)                \
  X(reset_white_firing_adjustment_with_index)                \
  X(reset_special_firing_adjustment_with_index)              \
  X(update_color_firing_adjustment_with_index)               \
  X(update_white_firing_adjustment_with_index)               \
  X(update_special_firing_adjustment_with_index)             \
  X(reset_color_heads_alignment)                             \
  X(reset_white_heads_alignment)                             \
  X(reset_special_heads_alignment)                           \
  X(update_color_heads_alignment)                            \
  X(update_white_heads_alignment)                            \
  X(update_special_heads_alignment)                          \
  X(reset_carriage_round_trip_misalignment_correction)       \
  X(update_carriage_round_trip_misalignment_correction)      \
  X(update_belt_pitch_print_head_length_correction)          \
  X(reset_white_color_alignment)                             \
  X(update_white_color_alignment)                            \
  X(fetch_ip_address_configuration)                          \
  X(update_ip_address_configuration)                         \
  X(fetch_hostname)                                          \
  X(update_hostname)                                         \
  X(update_ipv4_address)                                     \
  X(fetch_log)                                               \
  X(fetch_local_time)                                        \
  X(update_local_time)                                       \
  X(fetch_circulation_schedule)                              \
  X(update_circulation_schedule)                             \
  X(fetch_humidify_schedule)                                 \
  X(update_humidify_schedule)                                \
  X(fetch_humidify_extension)                                \
  X(update_humidify_extension)                               \
  X(execute_carriage_speed_adjustment)

namespace vemra::wizard {

// Each name in the X list becomes one function-pointer member, so a new entry in the list adds
// both a member here and its initializer in realQzBidiFunctions. The two expansions walk the same
// list, which keeps that function's positional initialization matched to the member order. A table
// starts with null pointers, and QzBidiWrap calls through them without testing, so a fake has to
// fill the members its test reaches. QzBidiWrap keeps only a reference to the table, so the table
// must outlive the wrappers built on it.
struct QzBidiFunctions {
// The member type comes from the declaration in qzbidi.h, so X(fetch_log) gives a member fetch_log
// of type decltype(&::qzbidi_fetch_log), and a fake with another signature does not compile. The
// operand of decltype is not evaluated, so including this header does not by itself require
// linking the library.
#define VEMRA_WIZARD_QZBIDI_MEMBER(name) decltype(&::qzbidi_##name) name = nullptr;
  // Members appear in list order, open_printer first and execute_carriage_speed_adjustment last.
  // Reordering the list moves members and real initializers together, but a table filled by
  // position elsewhere would have to follow.
  VEMRA_WIZARD_QZBIDI_FUNCTIONS(VEMRA_WIZARD_QZBIDI_MEMBER)
#undef VEMRA_WIZARD_QZBIDI_MEMBER
};

// The flat interface of the communication library. Defined only in programs
// that link it (qzbidi_real_functions.cpp).
const QzBidiFunctions& realQzBidiFunctions();

}  // namespace vemra::wizard
