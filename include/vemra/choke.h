/* The older flat interface of the white-underbase choke, for outside callers:
 * white rows go in one line at a time and each cut takes the white away from the
 * line entered m rows earlier (m = the larger radius) where it lies near no white. */
#ifndef VEMRA_CHOKE_H
#define VEMRA_CHOKE_H

#include <stdint.h>

#include "vemra/api.h"
#include "vemra/line_records.h"
#include "vemra/print_info.h"

VEMRA_EXTERN_C_BEGIN

/* Codes of the older choke interface. */
enum {
  QO_CUT_CLOSE_NO_BLOCK = -302,
  QO_CUT_SET_NO_BLOCK = -303,
  QO_CUT_CUT_NO_BLOCK = -305,
  QO_CUT_NO_NEIGHBOURHOOD = -306
};

/* A parameter block for lines of width pixels, or (void*)-1 with *err = -306
 * when no neighbourhood can be made of the radii (negative, or above 255). */
VEMRA_API void* OpenQOCutWhiteOutlineParam(WHITEDATA_TYPE whiteData, int32_t width, int32_t* err);
VEMRA_API int32_t CloseQOCutWhiteOutlineParam(void* block);
/* Enters the white plane of the next line; a NULL or blank line enters a row
 * without white. */
VEMRA_API int32_t SetWhiteData(void* block, _LINE_ORDERING_DATA* line);
/* Takes the white away from line, the line entered m rows before the last one,
 * where a pixel without white, a page edge or a row without white lies inside its
 * ellipse (with white as a base, only where the pixel has colour ink). The last
 * argument is not used. */
VEMRA_API int32_t CutWhiteOutline(void* block, _LINE_ORDERING_DATA* line, int32_t unused);

VEMRA_EXTERN_C_END

#endif /* VEMRA_CHOKE_H */
