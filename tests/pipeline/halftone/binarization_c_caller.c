/* A C caller of the halftoning interface: in C any int converts to the type
   enum, so a caller can pass a value the enum does not name. */
#include "vemra/halftoning.h"

void* openBinarizationWithRawType(int type, int* err) {
  RESOLUTION resolution = {0, 0};
  return OpenQOBinarizationParam((BINARIZATION_TYPE)type, resolution, 0, 16, 1, 0, 0, 0, 0, 0, err);
}
