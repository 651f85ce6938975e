/* The preview builder of a page: bands are sampled into a coarse grid while they
 * pass the pipeline, and the finished preview comes out as 8-bit RGB or as a
 * PNG in memory, composed as the print will look on the garment. */
#ifndef VEMRA_PREVIEW_IMAGE_H
#define VEMRA_PREVIEW_IMAGE_H

#include <stdint.h>

#include "vemra/api.h"
#include "vemra/print_info.h"

VEMRA_EXTERN_C_BEGIN

/* Codes of the preview functions. */
enum {
  QO_PREVIEW_PNG_WRITER = -1,  /* the PNG writer could not be made */
  QO_PREVIEW_PNG_INFO = -2,    /* its info block could not be made */
  QO_PREVIEW_PNG_WRITE = -3,   /* writing failed */
  QO_PREVIEW_NO_BUILDER = -4   /* no builder, or no place for the result */
};

/* A builder for bands width pixels wide on the page of print; NULL when memory
 * runs out. */
VEMRA_API void* OpenQOMakePreViewParam(int32_t width, PRINT_INFO print, OUTPUT_INFO output);
/* Samples lines firstLine .. firstLine + lines - 1: rgb rows of width x 3 bytes,
 * alpha rows of width bytes or NULL. Does nothing without builder or data; 0. */
VEMRA_API int32_t QOMakePreview(void* builder, const uint8_t* rgb, const uint8_t* alpha, int32_t firstLine,
                                int32_t lines);
/* Has no effect; 0. */
VEMRA_API int32_t QOResetMakePreviewParam(void);
/* The preview as 8-bit RGB in a buffer the caller frees with free(). */
VEMRA_API int32_t QOGetPreviewRAW(void* builder, int32_t* size, uint8_t** rgb);
/* The preview as a PNG in a buffer the caller frees with free(). */
VEMRA_API int32_t QOGetPreviewPNG(void* builder, int32_t* size, uint8_t** png);
/* Frees the builder; 0, also for none. */
VEMRA_API int32_t CloseQOMakePreViewParam(void* builder);

VEMRA_EXTERN_C_END

#endif /* VEMRA_PREVIEW_IMAGE_H */
