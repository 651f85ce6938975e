/* Value records and argument types of the flat printer interface that the
 * printer commands take: network settings, schedules, firmware components and
 * the operation codes passed through to the printer. */
#ifndef VEMRA_QZBIDI_RECORDS_H
#define VEMRA_QZBIDI_RECORDS_H

#include <stddef.h>
#include <stdint.h>

/* A compile-time check of a record's layout, for C99 and C++ alike: the
 * records cross the library's boundary by value and as arrays, so their sizes
 * and offsets are part of the interface. */
#ifdef __cplusplus
#define QZBIDI_LAYOUT_CHECK(name, condition) static_assert(condition, "layout of " #name)
#else
#define QZBIDI_LAYOUT_CHECK(name, condition) typedef char qzbidi_layout_check_##name[(condition) ? 1 : -1]
#endif

/* Print head group of the V-rating and head serial-number commands. An int
 * rather than an enum type, so that any value a caller passes is a valid one
 * for the library to check and refuse. */
typedef int32_t qzbidi_print_head_t;
enum {
  QZBIDI_PRINT_HEAD_COLOR = 0,
  QZBIDI_PRINT_HEAD_WHITE = 1
};

/* The printer's IP address assignment setting, 0 or 1. */
typedef int32_t qzbidi_ip_address_configuration_t;
/* The humidify extension setting, 1 to 3. */
typedef uint32_t qzbidi_humidify_extension_t;
/* Operation codes whose low byte is sent to the printer unchanged. */
typedef int32_t qzbidi_push_button_t;
typedef int32_t qzbidi_platen_height_t;
typedef int32_t qzbidi_platen_height_timing_t;
typedef int32_t qzbidi_platen_unit_operation_t;

/* An IPv4 address set; each field most significant byte first. */
typedef struct qzbidi_ipv4_address_set_tag {
  uint8_t address[4];
  uint8_t mask[4];
  uint8_t gateway[4];
} qzbidi_ipv4_address_set_tag;
QZBIDI_LAYOUT_CHECK(ipv4_size, sizeof(qzbidi_ipv4_address_set_tag) == 12);
QZBIDI_LAYOUT_CHECK(ipv4_mask, offsetof(qzbidi_ipv4_address_set_tag, mask) == 4);
QZBIDI_LAYOUT_CHECK(ipv4_gateway, offsetof(qzbidi_ipv4_address_set_tag, gateway) == 8);

/* One ink circulation time: hour 0 to 23, minute 0 to 59, kind 1 normal or 2 long. */
typedef struct qzbidi_circulation_entry_tag {
  uint8_t hour;
  uint8_t minute;
  uint32_t kind;
} qzbidi_circulation_entry_tag;

typedef struct qzbidi_circulation_schedule_tag {
  uint8_t count; /* entries used, 0 to 8 */
  qzbidi_circulation_entry_tag entries[8];
} qzbidi_circulation_schedule_tag;
QZBIDI_LAYOUT_CHECK(circulation_entry_size, sizeof(qzbidi_circulation_entry_tag) == 8);
QZBIDI_LAYOUT_CHECK(circulation_entry_minute, offsetof(qzbidi_circulation_entry_tag, minute) == 1);
QZBIDI_LAYOUT_CHECK(circulation_entry_kind, offsetof(qzbidi_circulation_entry_tag, kind) == 4);
QZBIDI_LAYOUT_CHECK(circulation_entries, offsetof(qzbidi_circulation_schedule_tag, entries) == 4);
QZBIDI_LAYOUT_CHECK(circulation_size, sizeof(qzbidi_circulation_schedule_tag) == 68);

/* One humidify interval: weekday 0 to 6 (255 none); hours and minutes 255 when unset. */
typedef struct qzbidi_humidify_weekday_tag {
  uint32_t weekday;
  uint8_t start_hour;
  uint8_t start_minute;
  uint8_t stop_hour;
  uint8_t stop_minute;
} qzbidi_humidify_weekday_tag;

/* A count above 7 is refused (1000): there are seven weekday slots. */
typedef struct qzbidi_humidify_schedule_tag {
  uint8_t count; /* weekday entries used, 0 to 7 */
  qzbidi_humidify_weekday_tag weekdays[7];
} qzbidi_humidify_schedule_tag;
QZBIDI_LAYOUT_CHECK(humidify_weekday_size, sizeof(qzbidi_humidify_weekday_tag) == 8);
QZBIDI_LAYOUT_CHECK(humidify_start_hour, offsetof(qzbidi_humidify_weekday_tag, start_hour) == 4);
QZBIDI_LAYOUT_CHECK(humidify_stop_minute, offsetof(qzbidi_humidify_weekday_tag, stop_minute) == 7);
QZBIDI_LAYOUT_CHECK(humidify_weekdays, offsetof(qzbidi_humidify_schedule_tag, weekdays) == 4);
QZBIDI_LAYOUT_CHECK(humidify_size, sizeof(qzbidi_humidify_schedule_tag) == 60);

/* One firmware component of a firmware transfer. */
typedef struct qzbidi_firmware_tag {
  uint32_t type;       /* 1 to 8 */
  uint8_t flag;        /* must be 0 */
  uint32_t version;
  uint32_t size;       /* bytes of data, not 0 */
  const uint8_t* data; /* not NULL */
} qzbidi_firmware_tag;
QZBIDI_LAYOUT_CHECK(firmware_flag, offsetof(qzbidi_firmware_tag, flag) == 4);
QZBIDI_LAYOUT_CHECK(firmware_version, offsetof(qzbidi_firmware_tag, version) == 8);
QZBIDI_LAYOUT_CHECK(firmware_size_field, offsetof(qzbidi_firmware_tag, size) == 12);
QZBIDI_LAYOUT_CHECK(firmware_data, offsetof(qzbidi_firmware_tag, data) == 16);
QZBIDI_LAYOUT_CHECK(firmware_size, sizeof(qzbidi_firmware_tag) == 16 + sizeof(const uint8_t*));

#endif /* VEMRA_QZBIDI_RECORDS_H */
