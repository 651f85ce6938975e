/* The flat printer interface of libVemraApi: 91 functions named qzbidi_* that
 * talk to a printer over its print queue's USB or network link, and 16 named
 * qzbidictrl_* that read a network printer's status over its control port.
 *
 * Every call is synchronous. A call that can fail takes the printer handle
 * first and an error record last; both may be NULL. A NULL handle fails with
 * {1000, "printer"}. On success the record is {0, NULL}; on failure its code
 * is one of the QZBIDI_ERROR_* codes below or a result code the printer sent
 * back, and the call returns its failure value: NULL, {0, NULL}, 0, false or
 * an all-zero record. Every heap result has its own release function, and
 * every release function accepts NULL.
 *
 * Failures come in a fixed order: the print queue's lookup (1001 for a queue
 * that does not exist), then the arguments (1000; a NULL text, callback,
 * record, or data or component pointer with a nonzero count names the argument
 * in `what`), then the link (1003, 1005, 1009, 1011), then the printer's reply
 * (1006), then the printer's own result code. No call lets an exception out:
 * memory running out is 1007, a system error 1010, anything else -1 with
 * "Unexpected exception was thrown" (among them a printer that stops answering
 * on the control channel of the qzbidictrl_ functions). */
#ifndef QZBIDI_H
#define QZBIDI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "vemra/api.h"
#include "vemra/qzbidi_records.h"

VEMRA_EXTERN_C_BEGIN

/* A printer, opened by queue name or network address. Opening does not
 * contact the printer; every call makes and closes its own connection. */
typedef struct qzbidi_printer_tag qzbidi_printer_tag;

/* Outcome of the last call given the record. `what` is NULL or a static text
 * of the library: the caller never frees it and may keep it. */
typedef struct qzbidi_error_tag {
  int code;
  const char *what;
} qzbidi_error_tag;

/* Error codes of the library; other nonzero codes are the printer's own. */
enum {
  QZBIDI_ERROR_INVALID_ARGUMENT = 1000,
  QZBIDI_ERROR_PRINTER_NOT_FOUND = 1001,
  QZBIDI_ERROR_UNSUPPORTED_PRINTER = 1002,
  QZBIDI_ERROR_PRINTER_NOT_CONNECTED = 1003,
  QZBIDI_ERROR_ACCESS_DENIED = 1004,
  QZBIDI_ERROR_TIMEOUT = 1005,
  QZBIDI_ERROR_INCORRECT_RESPONSE = 1006,
  QZBIDI_ERROR_OUT_OF_MEMORY = 1007,
  QZBIDI_ERROR_OS_ERROR = 1008,
  QZBIDI_ERROR_USB_PORT_BUSY = 1009,
  QZBIDI_ERROR_SYSTEM_ERROR = 1010,
  QZBIDI_ERROR_COMMUNICATION_ERROR = 1011,
  QZBIDI_ERROR_UNKNOWN = -1
};
QZBIDI_LAYOUT_CHECK(error_code, offsetof(qzbidi_error_tag, code) == 0);

/* Bytes result: `size` bytes at `data` (a valid pointer even when size is 0),
 * released with qzbidi_free_bytes(data). */
typedef struct qzbidi_bytes_tag {
  size_t size;
  uint8_t *data;
} qzbidi_bytes_tag;
QZBIDI_LAYOUT_CHECK(bytes_data, offsetof(qzbidi_bytes_tag, data) == sizeof(size_t));

/* Receiver of event-log and parts-log data, called on the caller's thread
 * before the call returns. For the event log false stops further calls; for
 * the parts log the answer is not looked at, and (NULL, 0) marks the end of
 * each reply command's data. */
typedef bool (*qzbidi_data_callback_t)(void *context, const uint8_t *data, size_t size);

/* One entry of the printer's EEPROM block list, the three words as listed. */
typedef struct qzbidi_eeprom_block_info_tag {
  uint32_t first;
  uint32_t second;
  uint64_t third;
} qzbidi_eeprom_block_info_tag;
QZBIDI_LAYOUT_CHECK(eeprom_info_size, sizeof(qzbidi_eeprom_block_info_tag) == 16);
QZBIDI_LAYOUT_CHECK(eeprom_info_second, offsetof(qzbidi_eeprom_block_info_tag, second) == 4);
QZBIDI_LAYOUT_CHECK(eeprom_info_third, offsetof(qzbidi_eeprom_block_info_tag, third) == 8);

/* The EEPROM block list: `count` entries in one array, released with
 * qzbidi_free_eeprom_block_info(items). {0, NULL} on failure. */
typedef struct qzbidi_eeprom_block_info_list_tag {
  size_t count;
  qzbidi_eeprom_block_info_tag *items;
} qzbidi_eeprom_block_info_list_tag;
QZBIDI_LAYOUT_CHECK(eeprom_list_items, offsetof(qzbidi_eeprom_block_info_list_tag, items) == sizeof(size_t));

/* One EEPROM block. A loaded block is released with
 * qzbidi_free_eeprom_block_data; a caller storing a block of its own fills
 * `header`, `size` and `data`, which is all the store reads. */
typedef struct qzbidi_eeprom_block_data_tag {
  uint32_t header[2]; /* the block's two header words, unchanged */
  size_t size;        /* data bytes */
  const uint8_t *data;
  void *owner;        /* the library's own storage of a loaded block's data */
} qzbidi_eeprom_block_data_tag;
QZBIDI_LAYOUT_CHECK(eeprom_block_size_field, offsetof(qzbidi_eeprom_block_data_tag, size) == 8);
QZBIDI_LAYOUT_CHECK(eeprom_block_data, offsetof(qzbidi_eeprom_block_data_tag, data) == 8 + sizeof(size_t));

/* ---- handle, identity and release ---- */

/* A printer named by its print-queue name; NULL with {1000, "printer_name"}
 * for a NULL name. A queue that does not exist fails the first call that
 * talks to the printer with 1001. */
VEMRA_API qzbidi_printer_tag *qzbidi_open_printer(const char *printer_name, qzbidi_error_tag *err);
/* A printer at a network address given as text (a host name, an IPv4 or an
 * IPv6 address); NULL with {1000, "printer_name"} for a NULL or empty one. */
VEMRA_API qzbidi_printer_tag *qzbidi_open_network_printer(const char *network_address, qzbidi_error_tag *err);
VEMRA_API void qzbidi_close_printer(qzbidi_printer_tag *printer);
/* The printer's IEEE 1284 device ID string. */
VEMRA_API char *qzbidi_get_ieee1284_device_id(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* 1 USB, 2 network; 0 on failure. */
VEMRA_API int qzbidi_get_connection_interface(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* True when the printer accepts maintenance mode; else the printer's code. */
VEMRA_API bool qzbidi_is_maintenance_mode_acceptable(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* JSON {"device", "driver"}: model codes; no printer traffic. */
VEMRA_API char *qzbidi_get_device_info(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API void qzbidi_free_string(char *text);
VEMRA_API void qzbidi_free_bytes(uint8_t *data);

/* ---- fetches: JSON text, keys of each object in ascending order ---- */

VEMRA_API char *qzbidi_fetch_printer_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_firmware_version(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_firmware_version_for_vemra(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* {"realtime_status", "serial_number"} */
VEMRA_API char *qzbidi_fetch_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* {"digits_18_code", "mac_address", "serial_number"} */
VEMRA_API char *qzbidi_fetch_identifiers(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* {"utc_offset", "utc_time"} */
VEMRA_API char *qzbidi_fetch_local_time(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* One member per entry: "HH:MM" -> "normal", "long" or "". */
VEMRA_API char *qzbidi_fetch_circulation_schedule(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* One member per weekday: "D" -> "start,stop". */
VEMRA_API char *qzbidi_fetch_humidify_schedule(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_realtime_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_realtime_status_ex(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_realtime_status_vemra(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_realtime_status_lumbo(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_live_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_live_status_vemra(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_live_status_lumbo(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* {"black", "cyan", "magenta", "white12", "white34", "yellow"} */
VEMRA_API char *qzbidi_fetch_ink_cartridge_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* {"expiration_time", "polyester_disabled", "printer_time"} */
VEMRA_API char *qzbidi_fetch_polyester_printing_expiration_time(qzbidi_printer_tag *printer,
                                                                qzbidi_error_tag *err);

/* ---- fetches: plain text ---- */

VEMRA_API char *qzbidi_fetch_serial_number(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
/* The printer's network host name, up to the first zero byte of its field. */
VEMRA_API char *qzbidi_fetch_hostname(qzbidi_printer_tag *printer, qzbidi_error_tag *err);

/* ---- fetches: the reply payload undecoded, first byte the printer's result ---- */

VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_ex_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_vemra_raw(qzbidi_printer_tag *printer,
                                                                  qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_realtime_status_lumbo_raw(qzbidi_printer_tag *printer,
                                                                  qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_vemra_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidi_fetch_live_status_lumbo_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);

/* ---- fetches: plain values ---- */

/* 0 or 1; 0 on failure. */
VEMRA_API qzbidi_ip_address_configuration_t qzbidi_fetch_ip_address_configuration(qzbidi_printer_tag *printer,
                                                                                   qzbidi_error_tag *err);
/* 1 to 3; 0 on failure. */
VEMRA_API qzbidi_humidify_extension_t qzbidi_fetch_humidify_extension(qzbidi_printer_tag *printer,
                                                                      qzbidi_error_tag *err);
/* Not implemented: all zero with {-1, "not implemented"}, whatever the handle. */
VEMRA_API qzbidi_ipv4_address_set_tag qzbidi_fetch_ipv4_address(qzbidi_printer_tag *printer, qzbidi_error_tag *err);

/* ---- updates: settings, clock, schedules ---- */

VEMRA_API void qzbidi_update_ip_address_configuration(qzbidi_printer_tag *printer,
                                                      qzbidi_ip_address_configuration_t configuration,
                                                      qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_ipv4_address(qzbidi_printer_tag *printer, qzbidi_ipv4_address_set_tag address,
                                          qzbidi_error_tag *err);
/* At most the name's first 32 bytes reach the printer. */
VEMRA_API void qzbidi_update_hostname(qzbidi_printer_tag *printer, const char *hostname, qzbidi_error_tag *err);
/* Seconds since 1970; the printer is set to this host's local wall-clock time
 * of that moment. A time before 2000 (in local time) is refused with 1000. */
VEMRA_API void qzbidi_update_local_time(qzbidi_printer_tag *printer, time_t seconds, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_circulation_schedule(qzbidi_printer_tag *printer,
                                                  qzbidi_circulation_schedule_tag schedule, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_humidify_schedule(qzbidi_printer_tag *printer, qzbidi_humidify_schedule_tag schedule,
                                               qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_humidify_extension(qzbidi_printer_tag *printer, qzbidi_humidify_extension_t extension,
                                                qzbidi_error_tag *err);
/* Both times after 2000-01-01 00:00:00 UTC, else 1000. */
VEMRA_API void qzbidi_update_polyester_printing_expiration_time(qzbidi_printer_tag *printer, time_t expiration,
                                                               time_t printer_time, qzbidi_error_tag *err);

/* ---- updates: print heads. Groups 0 colour, 1 white, 2 special; the index
 * of a head within its group 0 or 1; group, index and resolution travel as
 * their low byte, adjustment values as their low byte read as signed. ---- */

/* A serial number of at most 8 bytes, else 1000. */
VEMRA_API void qzbidi_update_print_head_serial_number(qzbidi_printer_tag *printer, qzbidi_print_head_t head,
                                                      const char *serial_number, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_print_head_serial_number_with_index(qzbidi_printer_tag *printer, int head, int index,
                                                                 const char *serial_number, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_v_rating(qzbidi_printer_tag *printer, qzbidi_print_head_t head, uint32_t v_rating,
                                      qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_v_rating_with_index(qzbidi_printer_tag *printer, int head, int index, uint32_t v_rating,
                                                 qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_v_rating_adjustment(qzbidi_printer_tag *printer, int head, int value1, int value2,
                                                 qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_v_rating_adjustment(qzbidi_printer_tag *printer, int head, qzbidi_error_tag *err);

/* ---- updates: firing adjustment ---- */

VEMRA_API void qzbidi_update_color_firing_adjustment(qzbidi_printer_tag *printer, int resolution, int value1,
                                                     int value2, int value3, int value4, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_color_firing_adjustment(qzbidi_printer_tag *printer, int resolution,
                                                    qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_white_firing_adjustment(qzbidi_printer_tag *printer, int resolution, int value1,
                                                     int value2, int value3, int value4, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_white_firing_adjustment(qzbidi_printer_tag *printer, int resolution,
                                                    qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_color_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                                int index, int value1, int value2, int value3,
                                                                int value4, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_color_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                               int index, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_white_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                                int index, int value1, int value2, int value3,
                                                                int value4, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_white_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                               int index, qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_special_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                                  int index, int value1, int value2, int value3,
                                                                  int value4, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_special_firing_adjustment_with_index(qzbidi_printer_tag *printer, int resolution,
                                                                 int index, qzbidi_error_tag *err);

/* ---- updates: alignment and feed ---- */

VEMRA_API void qzbidi_update_white_color_alignment(qzbidi_printer_tag *printer, int resolution, int x, int y,
                                                   qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_white_color_alignment(qzbidi_printer_tag *printer, int resolution,
                                                  qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_white_special_alignment(qzbidi_printer_tag *printer, int resolution, int x, int y,
                                                     qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_white_special_alignment(qzbidi_printer_tag *printer, int resolution,
                                                    qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_color_heads_alignment(qzbidi_printer_tag *printer, int resolution, int value,
                                                   qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_white_heads_alignment(qzbidi_printer_tag *printer, int resolution, int value,
                                                   qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_special_heads_alignment(qzbidi_printer_tag *printer, int resolution, int value,
                                                     qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_color_heads_alignment(qzbidi_printer_tag *printer, int resolution,
                                                  qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_white_heads_alignment(qzbidi_printer_tag *printer, int resolution,
                                                  qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_special_heads_alignment(qzbidi_printer_tag *printer, int resolution,
                                                    qzbidi_error_tag *err);
/* The flag travels as its low byte. */
VEMRA_API void qzbidi_execute_carriage_speed_adjustment(qzbidi_printer_tag *printer, int flag,
                                                        qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_carriage_round_trip_misalignment_correction(qzbidi_printer_tag *printer, int value1,
                                                                         int value2, qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_carriage_round_trip_misalignment_correction(qzbidi_printer_tag *printer,
                                                                        qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_belt_pitch_print_head_length_correction(qzbidi_printer_tag *printer, int value1,
                                                                     int value2, int value3, int value4,
                                                                     qzbidi_error_tag *err);
VEMRA_API void qzbidi_update_belt_pitch_print_head_length_correction_rolvex(qzbidi_printer_tag *printer, int value1,
                                                                            int value2, int value3, int value4,
                                                                            qzbidi_error_tag *err);
VEMRA_API void qzbidi_reset_belt_pitch_print_head_length_correction_rolvex(qzbidi_printer_tag *printer,
                                                                           qzbidi_error_tag *err);

/* ---- printer operation ---- */

VEMRA_API void qzbidi_emulate_pressing_push_button(qzbidi_printer_tag *printer, qzbidi_push_button_t button,
                                                   qzbidi_error_tag *err);
/* `size` bytes at `data` are the command's payload; the result is the second
 * word of the printer's reply after its result word, 0 on failure. */
VEMRA_API uint32_t qzbidi_start_print(qzbidi_printer_tag *printer, const uint8_t *data, size_t size,
                                      qzbidi_error_tag *err);
VEMRA_API void qzbidi_adjust_platen_height(qzbidi_printer_tag *printer, qzbidi_platen_height_t height,
                                           qzbidi_platen_height_timing_t timing, qzbidi_error_tag *err);
VEMRA_API void qzbidi_drive_platen_unit(qzbidi_printer_tag *printer, qzbidi_platen_unit_operation_t operation,
                                        qzbidi_error_tag *err);

/* ---- firmware: every component is checked before anything is sent ---- */

VEMRA_API void qzbidi_update_firmware(qzbidi_printer_tag *printer, const qzbidi_firmware_tag *components,
                                      size_t count, qzbidi_error_tag *err);

/* ---- logs and EEPROM ----
 * A reply has 30 seconds: waiting for the printer's bytes, reading them and the
 * library's work on them. The time the callback takes with a piece is not
 * counted, so a callback may write to slow storage or run a window's events.
 * What one call hands its callback is capped per log: 256 MiB of event log,
 * 256 MiB of parts log, each counting every record the printer sends with its
 * head, and at least 4 KiB a record. The event log's chunks, of at most 1 KiB
 * of log, so reach the cap at 64 MiB of log, far above what a printer keeps,
 * and no printer can have the callback called more than 65,536 times for
 * them, however few bytes it sends. A reply that would pass the cap is 1006,
 * refused at the record that would pass it, before any of that record is
 * handed over. What a printer sends after the records a reply needs (after the
 * event log's last chunk, after the parts log's record) is not read. */

/* The raw event log, piece by piece in the printer's sequence order. Once the
 * callback answers false it is not called again, but the call still reads the
 * log to its end and succeeds; a log that ends without its last piece is 1006. */
VEMRA_API void qzbidi_fetch_log(qzbidi_printer_tag *printer, qzbidi_data_callback_t callback, void *context,
                                qzbidi_error_tag *err);
/* The parts log from start_time on: the log in pieces of at most 1024 bytes,
 * then (NULL, 0) at the end of each reply record; the callback's answer is not
 * looked at. JSON {"digits_18_code", "log_size", "serial_number"}. A reply
 * without the parts-log header is 1006, so that a broken reply never looks
 * like an empty log (which is "log_size" 0 with the header's texts). The
 * first for older models, the second for this one. */
VEMRA_API char *qzbidi_fetch_parts_log(qzbidi_printer_tag *printer, time_t start_time, uint32_t request_word,
                                       qzbidi_data_callback_t callback, void *context, qzbidi_error_tag *err);
VEMRA_API char *qzbidi_fetch_parts_log_vemra(qzbidi_printer_tag *printer, time_t start_time, uint32_t request_word,
                                             qzbidi_data_callback_t callback, void *context, qzbidi_error_tag *err);
VEMRA_API qzbidi_eeprom_block_info_list_tag qzbidi_list_eeprom_blocks(qzbidi_printer_tag *printer,
                                                                      qzbidi_error_tag *err);
VEMRA_API void qzbidi_free_eeprom_block_info(qzbidi_eeprom_block_info_tag *items);
/* A new block record, or NULL. */
VEMRA_API qzbidi_eeprom_block_data_tag *qzbidi_load_eeprom_block_data(qzbidi_printer_tag *printer, uint32_t block,
                                                                      qzbidi_error_tag *err);
VEMRA_API void qzbidi_free_eeprom_block_data(qzbidi_eeprom_block_data_tag *record);
VEMRA_API void qzbidi_store_eeprom_block_data(qzbidi_printer_tag *printer, const qzbidi_eeprom_block_data_tag *record,
                                              qzbidi_error_tag *err);

/* ---- control channel of a network printer (USB printers: 1002). A printer
 * that stops answering here is -1, not 1005: the channel's time-out is not
 * translated. qzbidictrl_fetch_parts_log works as qzbidi_fetch_parts_log. ---- */

VEMRA_API char *qzbidictrl_fetch_realtime_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_realtime_status_ex(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_realtime_status_vemra(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_realtime_status_lumbo(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_live_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_live_status_vemra(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_live_status_lumbo(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_ex_raw(qzbidi_printer_tag *printer,
                                                                   qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_vemra_raw(qzbidi_printer_tag *printer,
                                                                      qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_realtime_status_lumbo_raw(qzbidi_printer_tag *printer,
                                                                      qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_raw(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_vemra_raw(qzbidi_printer_tag *printer,
                                                                  qzbidi_error_tag *err);
VEMRA_API qzbidi_bytes_tag qzbidictrl_fetch_live_status_lumbo_raw(qzbidi_printer_tag *printer,
                                                                  qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_ink_cartridge_status(qzbidi_printer_tag *printer, qzbidi_error_tag *err);
VEMRA_API char *qzbidictrl_fetch_parts_log(qzbidi_printer_tag *printer, time_t start_time, uint32_t request_word,
                                           qzbidi_data_callback_t callback, void *context, qzbidi_error_tag *err);

VEMRA_EXTERN_C_END

#endif /* QZBIDI_H */
