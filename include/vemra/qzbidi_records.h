/* Value records and argument types of the flat printer interface that the
 * printer commands take: network settings, schedules, firmware components and
 * the operation codes passed through to the printer. */
#ifndef VEMRA_QZBIDI_RECORDS_H
#define VEMRA_QZBIDI_RECORDS_H

#include <stddef.h>
#include <stdint.h>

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

/* One humidify interval: weekday 0 to 6 (255 none); hours and minutes 255 when unset. */
typedef struct qzbidi_humidify_weekday_tag {
  uint32_t weekday;
  uint8_t start_hour;
  uint8_t start_minute;
  uint8_t stop_hour;
  uint8_t stop_minute;
} qzbidi_humidify_weekday_tag;

typedef struct qzbidi_humidify_schedule_tag {
  uint8_t count; /* weekday entries used, 0 to 7 */
  qzbidi_humidify_weekday_tag weekdays[7];
} qzbidi_humidify_schedule_tag;

/* One firmware component of a firmware transfer. */
typedef struct qzbidi_firmware_tag {
  uint32_t type;       /* 1 to 8 */
  uint8_t flag;        /* must be 0 */
  uint32_t version;
  uint32_t size;       /* bytes of data, not 0 */
  const uint8_t* data; /* not NULL */
} qzbidi_firmware_tag;

#endif /* VEMRA_QZBIDI_RECORDS_H */
