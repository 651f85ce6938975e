/* A C client of the flat printer interface: each function opens the printer
 * by its network address, makes its calls and closes it again, copying what
 * came back into the caller's buffers. Of the library it includes qzbidi.h
 * alone. */
#include "printer_client.h"

#include <string.h>

/* Copies a text result and releases it; its length, or -1 for NULL. */
static long takeText(char *text, char *out, size_t capacity) {
  size_t length;
  /* -1 keeps a failed call apart from an empty text, whose length is 0. */
  if (text == NULL) return -1;
  length = strlen(text);
  if (capacity > 0) {
    /* One byte is kept for the terminator: a text of 10 characters with capacity 8 leaves 7
       characters and the NUL in out, yet 10 is returned, so a caller can tell that its buffer was
       too small. The check on capacity above keeps the subtraction from wrapping at 0. */
    size_t copied = length < capacity - 1 ? length : capacity - 1;
    memcpy(out, text, copied);
    out[copied] = '\0';
  }
  qzbidi_free_string(text);
  return (long)length;
}

/* Copies a bytes result and releases it; its size, or -1 for a failure. */
static long takeBytes(qzbidi_bytes_tag bytes, uint8_t *out, size_t capacity) {
  if (bytes.data == NULL) return -1;
  /* The copy stops at the capacity, but the full size is returned; a caller must compare the two
     before reading that many bytes from out. */
  memcpy(out, bytes.data, bytes.size < capacity ? bytes.size : capacity);
  qzbidi_free_bytes(bytes.data);
  return (long)bytes.size;
}

/* Callback of both log fetches. It finds its log through the context pointer, and its answer tells
   the library whether to go on. A call with NULL data counts as an end mark and leaves calls and
   size alone. */
static bool collect(void *context, const uint8_t *data, size_t size) {
  ClientCollected *log = (ClientCollected *)context;
  if (data == NULL) {
    ++log->endMarks;
    return true;
  }
  /* Bytes past the capacity are counted but not kept: with capacity 10 and 8 bytes held, a piece
     of 5 copies 2 and sets size to 13, after which later pieces copy nothing. The condition also
     keeps room from wrapping below zero. */
  if (log->size < log->capacity) {
    size_t room = log->capacity - log->size;
    memcpy(log->data + log->size, data, size < room ? size : room);
  }
  log->size += size;
  ++log->calls;
  /* calls has already been raised here, so stopAfter 1 answers false on the very first piece. */
  return log->stopAfter == 0 || log->calls < log->stopAfter;
}

/* Each check returns its own number, so a failure names the check. The numbers are labels and do
   not follow the order of the code: 12 and 13 come before 7. */
int clientOpenCloseAndReleaseNull(const char *address) {
  qzbidi_error_tag err;
  qzbidi_printer_tag *printer;

  /* The record starts with a code that the check after the call rejects, so a call that leaves it
     unwritten is noticed. */
  err.code = 77;
  err.what = "before";
  if (qzbidi_open_printer(NULL, &err) != NULL) return 1;
  if (err.code != QZBIDI_ERROR_INVALID_ARGUMENT || err.what == NULL || strcmp(err.what, "printer_name") != 0) return 2;
  err.code = 77;
  err.what = "before";
  if (qzbidi_open_network_printer(NULL, &err) != NULL) return 3;
  if (err.code != QZBIDI_ERROR_INVALID_ARGUMENT || err.what == NULL) return 4;
  if (qzbidi_open_printer(NULL, NULL) != NULL) return 5;
  if (qzbidi_open_network_printer(NULL, NULL) != NULL) return 6;
  /* An empty address names no host: refused as a NULL one is. */
  err.code = 77;
  err.what = "before";
  if (qzbidi_open_network_printer("", &err) != NULL) return 12;
  if (err.code != QZBIDI_ERROR_INVALID_ARGUMENT || err.what == NULL || strcmp(err.what, "printer_name") != 0) return 13;

  err.code = 77;
  err.what = "before";
  printer = qzbidi_open_network_printer(address, &err);
  if (printer == NULL) return 7;
  /* Success has to overwrite the record too: code 0 and a NULL text. */
  if (err.code != 0 || err.what != NULL) return 8;
  qzbidi_close_printer(printer);
  printer = qzbidi_open_network_printer(address, NULL);
  if (printer == NULL) return 9;
  qzbidi_close_printer(printer);

  /* A NULL handle is {1000, "printer"} and the call's failure value. */
  err.code = 77;
  err.what = "before";
  if (qzbidi_fetch_identifiers(NULL, &err) != NULL) return 10;
  if (err.code != QZBIDI_ERROR_INVALID_ARGUMENT || err.what == NULL || strcmp(err.what, "printer") != 0) return 11;

  /* These functions return nothing, so coming back from them is the whole check.
     clientEepromRoundTrip depends on the last one accepting NULL when a load fails. */
  qzbidi_close_printer(NULL);
  qzbidi_free_string(NULL);
  qzbidi_free_bytes(NULL);
  qzbidi_free_eeprom_block_info(NULL);
  qzbidi_free_eeprom_block_data(NULL);
  return 0;
}

int clientConnectionInterface(const char *address, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  int connection = qzbidi_get_connection_interface(printer, err);
  /* Closing takes no error record, so err still holds what the query reported. */
  qzbidi_close_printer(printer);
  return connection;
}

int clientMaintenanceMode(const char *address, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  /* A false answer does not say why; the caller reads that from err, where a refusing printer's
     own result code arrives. */
  bool accepted = qzbidi_is_maintenance_mode_acceptable(printer, err);
  qzbidi_close_printer(printer);
  return accepted ? 1 : 0;
}

long clientFetchIdentifiers(const char *address, char *out, size_t capacity, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  long length = takeText(qzbidi_fetch_identifiers(printer, err), out, capacity);
  qzbidi_close_printer(printer);
  return length;
}

long clientFetchLiveStatusVemraRaw(const char *address, uint8_t *out, size_t capacity, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  long size = takeBytes(qzbidi_fetch_live_status_vemra_raw(printer, err), out, capacity);
  qzbidi_close_printer(printer);
  return size;
}

void clientFetchEventLog(const char *address, ClientCollected *log, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  /* The log travels as the untyped context and comes back to collect, which casts it; the two
     types must stay in step. */
  qzbidi_fetch_log(printer, collect, log, err);
  qzbidi_close_printer(printer);
}

long clientFetchPartsLog(const char *address, time_t start, uint32_t count, ClientCollected *log, char *out,
                         size_t capacity, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  long length = takeText(qzbidi_fetch_parts_log_vemra(printer, start, count, collect, log, err), out, capacity);
  qzbidi_close_printer(printer);
  return length;
}

int clientEepromRoundTrip(const char *address, uint32_t block, uint8_t *first, size_t capacity,
                          qzbidi_error_tag *err) {
  /* An enum constant, because a const int is no constant expression in C and would make the array
     variable-length. */
  enum { kMaxBlock = 4096 };
  uint8_t inverted[kMaxBlock];
  qzbidi_eeprom_block_data_tag stored;
  qzbidi_eeprom_block_data_tag *loaded;
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  size_t i;
  int failed = 0;

  loaded = qzbidi_load_eeprom_block_data(printer, block, err);
  if (loaded == NULL) failed = 1;
  /* Both limits are checked before any copying: inverted holds 4096 bytes and first holds capacity
     bytes. */
  if (!failed && (loaded->header[0] != block || loaded->size > kMaxBlock || loaded->size > capacity)) failed = 2;
  if (!failed) {
    memcpy(first, loaded->data, loaded->size);
    for (i = 0; i < loaded->size; ++i) inverted[i] = (uint8_t)~loaded->data[i];
    /* Both header words go back as they were loaded; the first is the block number, as the check
       above shows. stored is built here around a local array, so it is not passed to the library's
       release function. */
    stored.header[0] = loaded->header[0];
    stored.header[1] = loaded->header[1];
    stored.size = loaded->size;
    stored.data = inverted;
    stored.owner = NULL;
    qzbidi_store_eeprom_block_data(printer, &stored, err);
    /* The store returns nothing, so err is the one sign of failure at this point. A caller that
       passes NULL for err relies on the second load to show a store that changed nothing. */
    if (err != NULL && err->code != 0) failed = 3;
  }
  if (!failed) {
    qzbidi_eeprom_block_data_tag *again = qzbidi_load_eeprom_block_data(printer, block, err);
    if (again == NULL) {
      failed = 4;
    } else if (again->size != stored.size || memcmp(again->data, inverted, stored.size) != 0 ||
               again->header[0] != stored.header[0] || again->header[1] != stored.header[1]) {
      failed = 5;
    }
    qzbidi_free_eeprom_block_data(again);
  }
  qzbidi_free_eeprom_block_data(loaded);
  qzbidi_close_printer(printer);
  return failed;
}

void clientUpdateFirmware(const char *address, qzbidi_error_tag *err) {
  static const uint8_t image[8] = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40};
  qzbidi_firmware_tag component;
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  /* Clears the whole record first, so that a field not set below is zero instead of stack garbage. */
  memset(&component, 0, sizeof component);
  component.type = 2;
  component.flag = 0;
  component.version = 0x00030005u;
  component.size = sizeof image;
  component.data = image;
  qzbidi_update_firmware(printer, &component, 1, err);
  qzbidi_close_printer(printer);
}

void clientUpdateLocalTime(const char *address, time_t seconds, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  qzbidi_update_local_time(printer, seconds, err);
  qzbidi_close_printer(printer);
}

long clientControlFetchInkCartridges(const char *address, char *out, size_t capacity, qzbidi_error_tag *err) {
  qzbidi_printer_tag *printer = qzbidi_open_network_printer(address, err);
  long length = takeText(qzbidictrl_fetch_ink_cartridge_status(printer, err), out, capacity);
  qzbidi_close_printer(printer);
  return length;
}
