// The flat interface's updates, resets, executes and the firmware transfer:
// each the frame around one facade method, with resolutions, head groups and
// indexes narrowed to their low byte and adjustment values to a signed byte.
#include "comm/flat_interface.h"

using namespace QzBidi;
using namespace QzBidi::flat;

namespace {

// The argument names of the text arguments that must not be NULL.
constexpr const char* kHostNameArgument = "hostname";
constexpr const char* kSerialNumberArgument = "serial_number";

}  // namespace

extern "C" {

// ---- settings, clock, schedules ----

VEMRA_API void qzbidi_update_ip_address_configuration(qzbidi_printer_tag* printer,
                                                      qzbidi_ip_address_configuration_t configuration,
                                                      qzbidi_error_tag* err) {
  // The value passes through Call unchanged. For a method that returns void InterfaceOf gives
  // void, so the record in err is the only sign of failure; a caller who passes NULL for it learns
  // nothing.
  Call(printer, err, &Bidi::UpdateIpAddressConfiguration, configuration);
}
VEMRA_API void qzbidi_update_ipv4_address(qzbidi_printer_tag* printer, qzbidi_ipv4_address_set_tag address,
                                          qzbidi_error_tag* err) {
  // The address set comes by value and Call keeps its own copy for the length of the call, so
  // nothing of the caller's is referred to.
  Call(printer, err, &Bidi::UpdateIpv4Address, address);
}
VEMRA_API void qzbidi_update_hostname(qzbidi_printer_tag* printer, const char* hostname, qzbidi_error_tag* err) {
  OnPrinter<void>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // Required runs inside the frame, so its refusal is caught and reported as {1000, "hostname"},
    // and UpdateHostName is not entered with a NULL. This is why the function uses OnPrinter: Call
    // takes arguments that need no check.
    handle.bidi().UpdateHostName(Required(handle, hostname, kHostNameArgument));
  });
}
VEMRA_API void qzbidi_update_local_time(qzbidi_printer_tag* printer, time_t seconds, qzbidi_error_tag* err) {
  // The facade is given a plain count of seconds and not a time point, so TimePoint and its range
  // check are not involved, unlike for the expiration time below.
  Call(printer, err, &Bidi::UpdateLocalTime, static_cast<long>(seconds));
}
VEMRA_API void qzbidi_update_circulation_schedule(qzbidi_printer_tag* printer,
                                                  qzbidi_circulation_schedule_tag schedule, qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateCirculationSchedule, schedule);
}
VEMRA_API void qzbidi_update_humidify_schedule(qzbidi_printer_tag* printer, qzbidi_humidify_schedule_tag schedule,
                                               qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateHumidifySchedule, schedule);
}
VEMRA_API void qzbidi_update_humidify_extension(qzbidi_printer_tag* printer, qzbidi_humidify_extension_t extension,
                                                qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateHumidifyExtension, extension);
}
VEMRA_API void qzbidi_update_polyester_printing_expiration_time(qzbidi_printer_tag* printer, time_t expiration,
                                                               time_t printer_time, qzbidi_error_tag* err) {
  OnPrinter<void>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // The compiler may evaluate the two times in either order. That does not show in the result,
    // because TimePoint refuses both in the same way, with 1000 and no argument name.
    handle.bidi().UpdatePolyesterPrintingExpirationTime(TimePoint(handle, expiration), TimePoint(handle, printer_time));
  });
}

// ---- print heads ----

VEMRA_API void qzbidi_update_print_head_serial_number(qzbidi_printer_tag* printer, qzbidi_print_head_t head,
                                                      const char* serial_number, qzbidi_error_tag* err) {
  OnPrinter<void>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // head has the interface's own enumeration type here and is passed as it is, while the variant
    // with an index takes plain ints and narrows them.
    handle.bidi().UpdatePrintHeadSeialNumber(head, Required(handle, serial_number, kSerialNumberArgument));
  });
}
VEMRA_API void qzbidi_update_print_head_serial_number_with_index(qzbidi_printer_tag* printer, int head, int index,
                                                                 const char* serial_number, qzbidi_error_tag* err) {
  OnPrinter<void>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // Head and Index do not check a range, they cut: 258 arrives as 2 and -1 as 255. A wrong
    // number can therefore name another valid head or index, and the caller has to keep both
    // within 0 to 255.
    handle.bidi().UpdatePrintHeadSeialNumberWithIndex(Head(head), Index(index),
                                                      Required(handle, serial_number, kSerialNumberArgument));
  });
}
VEMRA_API void qzbidi_update_v_rating(qzbidi_printer_tag* printer, qzbidi_print_head_t head, uint32_t v_rating,
                                      qzbidi_error_tag* err) {
  // The braces give the argument the method's unsigned type and would stop the build if that
  // conversion could lose bits. The rating is not tested in this layer.
  Call(printer, err, &Bidi::UpdateVRating, head, unsigned{v_rating});
}
VEMRA_API void qzbidi_update_v_rating_with_index(qzbidi_printer_tag* printer, int head, int index, uint32_t v_rating,
                                                 qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateVRatingWithIndex, Head(head), Index(index), unsigned{v_rating});
}
VEMRA_API void qzbidi_update_v_rating_adjustment(qzbidi_printer_tag* printer, int head, int value1, int value2,
                                                 qzbidi_error_tag* err) {
  // Signed8 leaves -128 to 127 as they are and wraps the rest: 255 arrives as -1, 200 as -56 and
  // 128 as -128. No error is reported for a wrapped value, so a range check has to be made by the
  // caller.
  Call(printer, err, &Bidi::UpdateVRatingAdjustment, Head(head), Signed8(value1), Signed8(value2));
}
VEMRA_API void qzbidi_reset_v_rating_adjustment(qzbidi_printer_tag* printer, int head, qzbidi_error_tag* err) {
  // The reset names only the head group; it takes no values, so what the adjustment returns to is
  // not decided here.
  Call(printer, err, &Bidi::ResetVRatingAdjustment, Head(head));
}

// ---- firing adjustment ----

VEMRA_API void qzbidi_update_color_firing_adjustment(qzbidi_printer_tag* printer, int resolution, int value1,
                                                     int value2, int value3, int value4, qzbidi_error_tag* err) {
  // The resolution is a code that has to fit in one byte, not a count of dots: 600 would arrive as
  // 88, since 600 - 512 = 88. The four values keep their order from the C parameters to the
  // method; all of them are plain ints there, so the compiler would not notice two that were
  // swapped.
  Call(printer, err, &Bidi::UpdateColorFiringAdjustment, Resolution(resolution), Signed8(value1), Signed8(value2),
       Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_reset_color_firing_adjustment(qzbidi_printer_tag* printer, int resolution,
                                                    qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetColorFiringAdjustment, Resolution(resolution));
}
VEMRA_API void qzbidi_update_white_firing_adjustment(qzbidi_printer_tag* printer, int resolution, int value1,
                                                     int value2, int value3, int value4, qzbidi_error_tag* err) {
  // Same shape as the color variant, but a method of its own. The two differ in the method name
  // alone, so a copied line with the wrong name would compile and adjust the other ink.
  Call(printer, err, &Bidi::UpdateWhiteFiringAdjustment, Resolution(resolution), Signed8(value1), Signed8(value2),
       Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_reset_white_firing_adjustment(qzbidi_printer_tag* printer, int resolution,
                                                    qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetWhiteFiringAdjustment, Resolution(resolution));
}
VEMRA_API void qzbidi_update_color_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                                int index, int value1, int value2, int value3,
                                                                int value4, qzbidi_error_tag* err) {
  // The index comes right after the resolution and before the values, in the C signature as in the
  // method. Both are ints to the C caller, who gets no warning when they are exchanged.
  Call(printer, err, &Bidi::UpdateColorFiringAdjustmentWithIndex, Resolution(resolution), Index(index),
       Signed8(value1), Signed8(value2), Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_reset_color_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                               int index, qzbidi_error_tag* err) {
  // The reset must be given the same resolution and index as the update it is meant to undo, as
  // both are narrowed in the same way: index 257 reaches the same place as index 1 in either call.
  Call(printer, err, &Bidi::ResetColorFiringAdjustmentWithIndex, Resolution(resolution), Index(index));
}
VEMRA_API void qzbidi_update_white_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                                int index, int value1, int value2, int value3,
                                                                int value4, qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateWhiteFiringAdjustmentWithIndex, Resolution(resolution), Index(index),
       Signed8(value1), Signed8(value2), Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_reset_white_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                               int index, qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetWhiteFiringAdjustmentWithIndex, Resolution(resolution), Index(index));
}
VEMRA_API void qzbidi_update_special_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                                  int index, int value1, int value2, int value3,
                                                                  int value4, qzbidi_error_tag* err) {
  // The special variant exists only with an index in this interface; color and white have a form
  // without one as well.
  Call(printer, err, &Bidi::UpdateSpecialFiringAdjustmentWithIndex, Resolution(resolution), Index(index),
       Signed8(value1), Signed8(value2), Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_reset_special_firing_adjustment_with_index(qzbidi_printer_tag* printer, int resolution,
                                                                 int index, qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetSpecialFiringAdjustmentWithIndex, Resolution(resolution), Index(index));
}

// ---- alignment and feed ----

VEMRA_API void qzbidi_update_white_color_alignment(qzbidi_printer_tag* printer, int resolution, int x, int y,
                                                   qzbidi_error_tag* err) {
  // x and y are signed offsets within -128 to 127. A larger one changes its size and perhaps its
  // sign: 300 arrives as 44 and 130 as -126.
  Call(printer, err, &Bidi::UpdateWhiteColorAlignment, Resolution(resolution), Signed8(x), Signed8(y));
}
VEMRA_API void qzbidi_reset_white_color_alignment(qzbidi_printer_tag* printer, int resolution,
                                                  qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetWhiteColorAlignment, Resolution(resolution));
}
VEMRA_API void qzbidi_update_white_special_alignment(qzbidi_printer_tag* printer, int resolution, int x, int y,
                                                     qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateWhiteSpecialAlignment, Resolution(resolution), Signed8(x), Signed8(y));
}
VEMRA_API void qzbidi_reset_white_special_alignment(qzbidi_printer_tag* printer, int resolution,
                                                    qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetWhiteSpecialAlignment, Resolution(resolution));
}
VEMRA_API void qzbidi_update_color_heads_alignment(qzbidi_printer_tag* printer, int resolution, int value,
                                                   qzbidi_error_tag* err) {
  // One signed value for each resolution, where the alignments between two inks above take an x
  // and a y.
  Call(printer, err, &Bidi::UpdateColorHeadsAlignment, Resolution(resolution), Signed8(value));
}
VEMRA_API void qzbidi_update_white_heads_alignment(qzbidi_printer_tag* printer, int resolution, int value,
                                                   qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateWhiteHeadsAlignment, Resolution(resolution), Signed8(value));
}
VEMRA_API void qzbidi_update_special_heads_alignment(qzbidi_printer_tag* printer, int resolution, int value,
                                                     qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateSpecialHeadsAlignment, Resolution(resolution), Signed8(value));
}
VEMRA_API void qzbidi_reset_color_heads_alignment(qzbidi_printer_tag* printer, int resolution,
                                                  qzbidi_error_tag* err) {
  // Like the matching update, this is addressed by resolution, so a caller who set several
  // resolutions has to reset them one by one.
  Call(printer, err, &Bidi::ResetColorHeadsAlignment, Resolution(resolution));
}
VEMRA_API void qzbidi_reset_white_heads_alignment(qzbidi_printer_tag* printer, int resolution,
                                                  qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetWhiteHeadsAlignment, Resolution(resolution));
}
VEMRA_API void qzbidi_reset_special_heads_alignment(qzbidi_printer_tag* printer, int resolution,
                                                    qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::ResetSpecialHeadsAlignment, Resolution(resolution));
}
VEMRA_API void qzbidi_execute_carriage_speed_adjustment(qzbidi_printer_tag* printer, int flag,
                                                        qzbidi_error_tag* err) {
  // The flag is cut to its low byte before the test, so 1 and -1 count as true but 256 counts as
  // false. Callers should pass 0 or 1.
  Call(printer, err, &Bidi::ExecuteCarriageSpeedAdjustment, static_cast<std::uint8_t>(flag) != 0);
}
VEMRA_API void qzbidi_update_carriage_round_trip_misalignment_correction(qzbidi_printer_tag* printer, int value1,
                                                                         int value2, qzbidi_error_tag* err) {
  // No resolution goes with this correction: the two values are the whole request, and the reset
  // below takes no argument besides the handle.
  Call(printer, err, &Bidi::UpdateCarriageRoundTripMisalignmentCorrection, Signed8(value1), Signed8(value2));
}
VEMRA_API void qzbidi_reset_carriage_round_trip_misalignment_correction(qzbidi_printer_tag* printer,
                                                                        qzbidi_error_tag* err) {
  // With no arguments both parameter packs of Call are empty, and the method is called with
  // nothing but the facade.
  Call(printer, err, &Bidi::ResetCarriageRoundTripMisalignmentCorrection);
}
VEMRA_API void qzbidi_update_belt_pitch_print_head_length_correction(qzbidi_printer_tag* printer, int value1,
                                                                     int value2, int value3, int value4,
                                                                     qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::UpdateBeltPitchPrintHeadLengthCorrection, Signed8(value1), Signed8(value2),
       Signed8(value3), Signed8(value4));
}
VEMRA_API void qzbidi_update_belt_pitch_print_head_length_correction_rolvex(qzbidi_printer_tag* printer, int value1,
                                                                            int value2, int value3, int value4,
                                                                            qzbidi_error_tag* err) {
  // The method is called by name in a lambda because it is used with four values here and with
  // none in the reset below. Through a method pointer an overload could not be deduced, and
  // default arguments would be lost. Invoke takes Bidi as its default facade, so none has to be
  // named.
  Invoke(printer, err, [&](const Bidi& bidi) {
    bidi.UpdateBeltPitchPrintHeadLengthCorrectionRolvex(Signed8(value1), Signed8(value2), Signed8(value3),
                                                        Signed8(value4));
  });
}
VEMRA_API void qzbidi_reset_belt_pitch_print_head_length_correction_rolvex(qzbidi_printer_tag* printer,
                                                                           qzbidi_error_tag* err) {
  // The reset is the update called without values; there is no separate reset method to look for.
  // Adding zeros here would select the form with four values and turn the reset into an ordinary
  // update.
  Invoke(printer, err, [](const Bidi& bidi) { bidi.UpdateBeltPitchPrintHeadLengthCorrectionRolvex(); });
}

// ---- printer operation ----

VEMRA_API void qzbidi_emulate_pressing_push_button(qzbidi_printer_tag* printer, qzbidi_push_button_t button,
                                                   qzbidi_error_tag* err) {
  // The button is passed on in its enumeration type without narrowing or a test for known values.
  Call(printer, err, &Bidi::EmulatePressingPushButton, button);
}
VEMRA_API uint32_t qzbidi_start_print(qzbidi_printer_tag* printer, const uint8_t* data, size_t size,
                                      qzbidi_error_tag* err) {
  // A failed call returns 0, so the code in err and not the number decides whether the print was
  // started. data is neither copied nor checked here: pointer and size go on as given, and the
  // caller must keep the buffer unchanged until the call returns.
  return Call(printer, err, &Bidi::StartPrint, data, size);
}
VEMRA_API void qzbidi_adjust_platen_height(qzbidi_printer_tag* printer, qzbidi_platen_height_t height,
                                           qzbidi_platen_height_timing_t timing, qzbidi_error_tag* err) {
  // Height and timing are separate enumerations, so a C++ caller who exchanges them gets a compile
  // error, which the int parameters of the adjustments above cannot offer.
  Call(printer, err, &Bidi::AdjustPlatenHeight, height, timing);
}
VEMRA_API void qzbidi_drive_platen_unit(qzbidi_printer_tag* printer, qzbidi_platen_unit_operation_t operation,
                                        qzbidi_error_tag* err) {
  Call(printer, err, &Bidi::DrivePlatenUnit, operation);
}

// ---- firmware ----

VEMRA_API void qzbidi_update_firmware(qzbidi_printer_tag* printer, const qzbidi_firmware_tag* components,
                                      size_t count, qzbidi_error_tag* err) {
  // components points to an array of count entries that stays the caller's. It is handed on
  // without a copy, so the array and whatever its entries point to must live until the call
  // returns. The result is void, so a transfer that fails shows only in err.
  Call(printer, err, &Bidi::UpdateFirmware, components, count);
}

}  // extern "C"
