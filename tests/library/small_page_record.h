/* Test helper for clients in C and C++: a valid option record for a small
 * page ("7x8", 4200 x 4800 pixels), as a client fills it before opening a job. */
#ifndef VEMRA_TESTS_SMALL_PAGE_RECORD_H
#define VEMRA_TESTS_SMALL_PAGE_RECORD_H

#include <stdio.h>
#include <string.h>

#include "vemra/job_options.h"

enum { SMALL_PAGE_WIDTH = 4200, SMALL_PAGE_HEIGHT = 4800 };

static inline _VEMRA_OPTION smallPageRecord(const char *jobName, uint8_t ink, uint8_t resolution) {
  _VEMRA_OPTION o;
  memset(&o, 0, sizeof o);
  o.copies = 1;
  snprintf(o.jobName, sizeof o.jobName, "%s", jobName);
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 4;
  o.ink = ink;
  o.resolution = resolution;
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

#endif /* VEMRA_TESTS_SMALL_PAGE_RECORD_H */
