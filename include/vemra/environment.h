/* Environment data that every print job carries (versions, operating system,
 * processor, memory), the printer-type bits of a print queue, and discovery of
 * this model's print queues through the print system. */
#ifndef VEMRA_ENVIRONMENT_H
#define VEMRA_ENVIRONMENT_H

#include <stdbool.h>
#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* Printer-type bits of a print queue, held in 64 bits. */
typedef uint64_t QZX_PRINTER_TYPE;

#define QZX_PRINTER_PEMBO ((QZX_PRINTER_TYPE)0x01)
#define QZX_PRINTER_RUNDO ((QZX_PRINTER_TYPE)0x02)
#define QZX_PRINTER_SARVO ((QZX_PRINTER_TYPE)0x04)
#define QZX_PRINTER_VEMRA ((QZX_PRINTER_TYPE)0x08) /* this model */
#define QZX_PRINTER_VEMRA_KOLARI ((QZX_PRINTER_TYPE)0x10)
#define QZX_PRINTER_VEMRA_INK_DEPOT ((QZX_PRINTER_TYPE)0x20)
#define QZX_PRINTER_WENDRA ((QZX_PRINTER_TYPE)0x40)
#define QZX_PRINTER_YOSKO ((QZX_PRINTER_TYPE)0x80)
/* Model bits live in the low 24 bits, connection bits in the top ones. */
#define QZX_PRINTER_MODEL_BITS ((QZX_PRINTER_TYPE)0x00FFFFFF)
#define QZX_PRINTER_CONNECTION_BITS (~(QZX_PRINTER_TYPE)0x00FFFFFF)
#define QZX_PRINTER_NETWORK ((QZX_PRINTER_TYPE)0x20000000)
#define QZX_PRINTER_USB ((QZX_PRINTER_TYPE)0x40000000)
/* The 32-bit value 0x80000000 widened with its sign. */
#define QZX_PRINTER_FILE_OUTPUT ((QZX_PRINTER_TYPE)0xFFFFFFFF80000000ull)

/* The 76-byte environment block: what the print data tells the printer about
 * the computer that made it (records 0x70 and 0x71). Native byte order. */
typedef struct environment {
  uint8_t kind;                 /* environment kind (4 for the library's own jobs) */
  uint8_t reservedAfterKind[3]; /* zero */
  /* -1 asks for filling: the first and third with the running application's
   * version, the second with the installed library's version. */
  int32_t versions[3];
  uint8_t osVersion[4];      /* 1, major, minor, patch */
  char processorName[48];    /* brand text, zero-filled */
  uint16_t physicalMemory;   /* MiB */
  uint16_t freeMemory;       /* MiB */
  uint16_t usedPlusFreeMemory; /* MiB: free + active + inactive + wired */
  uint8_t reservedTail[2];   /* zero */
} environment;

/* The 64-byte environment detail of records 0x71 and 0x75. */
typedef struct detail {
  uint8_t osVersion[4];        /* 1, major, minor, patch */
  char processorName[48];      /* brand text, zero-filled */
  uint16_t physicalMemory;     /* MiB */
  uint16_t freeMemory;         /* MiB */
  uint16_t usedPlusFreeMemory; /* MiB */
  uint8_t marker;              /* 1 in the records; left as the caller set it */
  uint8_t reservedTail[5];     /* zero */
} detail;

/* Called once per queue found; return false to stop the walk. */
typedef bool (*QZX_EnumPrinterCallback)(QZX_PRINTER_TYPE type, const char *queue, void *user);

/* Writes the driver folder (with its trailing slash and terminator) into out,
 * which must hold 260 bytes. */
VEMRA_API void QZX_GetDriverPath(char *out);
/* "SetupMode" of the model's settings file; 0 when it cannot be read. */
VEMRA_API int QZX_GetCustomMode(long model);
/* Fills the version values that are -1, then the operating-system version,
 * processor name and memory. */
VEMRA_API void QZX_SUB_OptionToEnvironData(environment *data, long model);
/* Operating-system version, processor name and memory only. */
VEMRA_API void QZX_SUB_GetEnvironData(detail *data);
/* Printer-type bits of a queue; 0 when there is no such queue. */
VEMRA_API QZX_PRINTER_TYPE QZX_GetPrinterType(const char *queue);
/* Calls back for every local, online queue whose type masked keeps a model
 * bit and a connection bit: 0 when the list was walked, -4 when the callback
 * stopped it. */
VEMRA_API int QZX_EnumPrinter(QZX_PRINTER_TYPE mask, QZX_EnumPrinterCallback callback, void *user);
/* Copies the host of the queue's device address into out (260 bytes, may be
 * NULL); false for an unknown queue or one without a host (USB). */
VEMRA_API bool QZX_GetPrinterAddress(const char *queue, char *out);
/* True when the text is a network address that answers an ICMP echo. */
VEMRA_API bool QZX_IsOnlineAddress(const char *address);
/* Copies the queue identifier into out (260 bytes); empty for an unknown queue. */
VEMRA_API int QZX_SUB_GetPID(char *out, const char *queue);

VEMRA_EXTERN_C_END

#endif /* VEMRA_ENVIRONMENT_H */
