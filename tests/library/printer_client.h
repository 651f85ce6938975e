/* A small C client of the flat printer interface: it opens a printer, runs
 * one operation the way a C program of its own would, and hands what came
 * back to the test, which compares it with the emulated printer. */
#ifndef VEMRA_TESTS_PRINTER_CLIENT_H
#define VEMRA_TESTS_PRINTER_CLIENT_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "qzbidi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes a callback collected, into a buffer of the caller's. */
typedef struct ClientCollected {
  uint8_t *data;
  size_t capacity;
  size_t size;      /* bytes received, also past the capacity */
  int calls;        /* calls with data */
  int endMarks;     /* (NULL, 0) calls */
  int stopAfter;    /* answer false from this call on (0: never) */
} ClientCollected;

/* Opening and closing with NULL names, an empty address, NULL records and
 * NULL handles, and every release function with NULL: 0 when all held, else the number of the
 * first check that failed. */
int clientOpenCloseAndReleaseNull(const char *address);

/* The connection interface (1 USB, 2 network) of a printer opened by address. */
int clientConnectionInterface(const char *address, qzbidi_error_tag *err);

/* Whether the printer accepts maintenance mode. */
int clientMaintenanceMode(const char *address, qzbidi_error_tag *err);

/* The identifiers' JSON text, copied into `out`; its length, or -1. */
long clientFetchIdentifiers(const char *address, char *out, size_t capacity, qzbidi_error_tag *err);

/* The raw live status block of this model, copied into `out`; its size, or -1. */
long clientFetchLiveStatusVemraRaw(const char *address, uint8_t *out, size_t capacity, qzbidi_error_tag *err);

/* The event log through a C callback. */
void clientFetchEventLog(const char *address, ClientCollected *log, qzbidi_error_tag *err);

/* This model's parts log from `start` on, at most `count` entries, through a
 * C callback; the JSON text is copied into `out`. Its length, or -1. */
long clientFetchPartsLog(const char *address, time_t start, uint32_t count, ClientCollected *log, char *out,
                         size_t capacity, qzbidi_error_tag *err);

/* Loads EEPROM block `block`, stores it back with every data byte inverted and
 * loads it again: 0 when the second load gave the inverted bytes, else the
 * number of the first check that failed. `first` gets the first load's data. */
int clientEepromRoundTrip(const char *address, uint32_t block, uint8_t *first, size_t capacity,
                          qzbidi_error_tag *err);

/* Sends one firmware component: type 2, version 0x00030005, the eight bytes
 * 01 02 03 04 10 20 30 40. */
void clientUpdateFirmware(const char *address, qzbidi_error_tag *err);

/* Sets the printer's clock to `seconds` in this host's local time. */
void clientUpdateLocalTime(const char *address, time_t seconds, qzbidi_error_tag *err);

/* The ink cartridges over the control channel, as JSON text. */
long clientControlFetchInkCartridges(const char *address, char *out, size_t capacity, qzbidi_error_tag *err);

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_TESTS_PRINTER_CLIENT_H */
