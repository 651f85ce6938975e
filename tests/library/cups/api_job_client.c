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

#include "vemra/print_job.h"

enum { PAGE_WIDTH = 4200, PAGE_HEIGHT = 4800 };

static _VEMRA_OPTION smallPage(void) {
  _VEMRA_OPTION o;
  memset(&o, 0, sizeof o);
  o.copies = 1;
  snprintf(o.jobName, sizeof o.jobName, "%s", "api client");
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 4; /* 7x8 */
  o.ink = VEMRA_INK_COLOR_ONLY;
  o.resolution = VEMRA_RESOLUTION_1206;
  o.highlight = 1;
  o.mask = 3;
  o.inkVolume = 10;
  o.minimumWhite = 3;
  o.saturation = o.brightness = o.contrast = 20;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

static int band(QZPrintJob *job, int first, int lines) {
  if (lines < 1 || lines > PAGE_HEIGHT) return -1;
  uint8_t *rgba = malloc((size_t)PAGE_WIDTH * (size_t)lines * 4);
  if (rgba == NULL) return -1;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      uint8_t *p = rgba + ((size_t)y * PAGE_WIDTH + (size_t)x) * 4;
      p[0] = (uint8_t)(x * 255 / PAGE_WIDTH);
      p[1] = (uint8_t)(first + y);
      p[2] = 200;
      p[3] = 255;
    }
  }
  const int code = QZProcessImage_RGBA(job, QZ_PACK_SIZE(PAGE_WIDTH, lines), rgba, first, false);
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
      printf("open %d\n", QZOpenPrinter(&job, queue, smallPage()));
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
