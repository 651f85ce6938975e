/* RGB-to-RGB look-up tables of the driver's LUT file format (kind 1, 8 or 16
 * bits per value): open a table, convert 8-bit RGB through it, and rebuild a
 * 16-bit table through a tone curve. */
#ifndef VEMRA_RGB_LUT_H
#define VEMRA_RGB_LUT_H

#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* Opens a kind-1 LUT file; makeWeights nonzero also builds the trilinear
 * weight table. Returns the handle, or (void*)-1 with *error set (-701 no
 * file, -703 short data, -704 wrong header). */
VEMRA_API void* OpenQOLutParam(const char* path, int8_t makeWeights, int32_t* error);
/* -605 for a NULL or -1 handle. */
VEMRA_API int32_t CloseQOLutParam(void* handle);
/* count pixels of 3 bytes from in to out through an 8-bit table; -707 for a
 * NULL or -1 handle or a table that is not 8-bit RGB. */
VEMRA_API int32_t QOLut(void* handle, const uint8_t* in, uint8_t* out, int32_t count);
/* Rebuilds a table through curve (256 values of curveDepth bits): -708 for a
 * NULL or -1 handle, -709 when curveDepth is not the table's depth, -710 when
 * it is not 10, 12 or 16. */
VEMRA_API int32_t QOAdjustLUT(void* handle, const uint16_t* curve, int32_t curveDepth);

VEMRA_EXTERN_C_END

#endif /* VEMRA_RGB_LUT_H */
