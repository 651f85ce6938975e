/* A client program of the API-mode job functions, in C as a client of the
 * library writes one, driven line by line on its standard input by the
 * print-server tests (or by hand):
 *
 *   open QUEUE         QZOpenPrinter, a colour-only job on the 7x8 platen
 *   band FIRST LINES   QZProcessImage_RGBA, a band of ink on every line
 *   close              QZClosePrinter
 *   pause MS           waits, as a client that makes its bands slowly
 *
 * It answers each command with its name and code on standard output. At the
 * end of its input it ends at once, without closing an open job, as a client
 * that dies does. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "library/small_page_record.h"
#include "vemra/print_job.h"

static int band(QZPrintJob *job, int first, int lines) {
  if (lines < 1 || lines > SMALL_PAGE_HEIGHT) return -1;
  uint8_t *rgba = malloc((size_t)SMALL_PAGE_WIDTH * (size_t)lines * 4);
  if (rgba == NULL) return -1;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < SMALL_PAGE_WIDTH; ++x) {
      uint8_t *p = rgba + ((size_t)y * SMALL_PAGE_WIDTH + (size_t)x) * 4;
      p[0] = (uint8_t)(x * 255 / SMALL_PAGE_WIDTH);
      p[1] = (uint8_t)(first + y);
      p[2] = 200;
      p[3] = 255;
    }
  }
  const int code = QZProcessImage_RGBA(job, QZ_PACK_SIZE(SMALL_PAGE_WIDTH, lines), rgba, first, false);
  free(rgba);
  return code;
}

int main(void) {
  QZPrintJob *job = NULL;
  char line[512];
  while (fgets(line, sizeof line, stdin) != NULL) {
    char queue[256];
    int first = 0, lines = 0, ms = 0;
    if (sscanf(line, "open %255s", queue) == 1) {
      const _VEMRA_OPTION option = smallPageRecord("api client", VEMRA_INK_COLOR_ONLY, VEMRA_RESOLUTION_1206);
      printf("open %d\n", QZOpenPrinter(&job, queue, option));
    } else if (sscanf(line, "band %d %d", &first, &lines) == 2) {
      printf("band %d\n", band(job, first, lines));
    } else if (strncmp(line, "close", 5) == 0) {
      printf("close %d\n", QZClosePrinter(job));
      job = NULL;
    } else if (sscanf(line, "pause %d", &ms) == 1) {
      const struct timespec wait = {ms / 1000, (long)(ms % 1000) * 1000000L};
      nanosleep(&wait, NULL);
      printf("pause 0\n");
    } else {
      printf("unknown -1\n");
    }
    fflush(stdout);
  }
  _exit(0);
}
