/* Line records: one image line in 4 (K, Y, C, M) or 5 (with W) planes, 8-bit or
 * 16-bit, as they travel through colour conversion, choke and halftoning; and
 * the point-ordered buffer kind of the same toolkit. */
#ifndef VEMRA_LINE_RECORDS_H
#define VEMRA_LINE_RECORDS_H

#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* One image line of ColorNum planes of DataSize samples each. */
typedef struct _LINE_ORDERING_DATA {
  uint8_t** pData;    /* 8-bit planes (used when B16bit is 0) */
  int32_t DataSize;   /* samples per plane line */
  int32_t ColorNum;   /* number of planes: 4 colour inks, 5 with white */
  int8_t BNULL;       /* 1: the line is blank; its planes are not read */
  int8_t Invalid;     /* 1: the slot holds no line yet; consumers skip it */
  int8_t B16bit;      /* 1: the planes are 16-bit (pData16) */
  uint16_t** pData16; /* 16-bit planes (used when B16bit is 1) */
} _LINE_ORDERING_DATA;

/* One line of point-ordered data in a single packed buffer. */
typedef struct _POINT_ORDERING_DATA {
  uint8_t* pData;    /* samples x planes bytes */
  uint32_t ByteSize; /* samples x planes */
  int32_t Planes;
  int8_t BNULL;
} _POINT_ORDERING_DATA;

/* Codes of the line-record operations. */
enum {
  QO_LINE_FREE_NULL = -221,
  QO_POINT_FREE_NO_BUFFER = -222,
  QO_POINT_FREE_NULL = -223,
  QO_LINE_COPY_NULL = -225,
  QO_LINE_RESET_NULL = -226,
  QO_LINE_COPY_SHAPE = -228,
  QO_LINE_COPY_PLANES_SHAPE = -229,
  QO_LINE_COPY_PLANES_NULL = -230
};

/* An array of count records with zeroed planes and all flags 0; NULL when a
 * size is negative or the lines do not fit in memory. Free with
 * QOFree_N_LineOrderingData. */
VEMRA_API _LINE_ORDERING_DATA* QOAlloc_N_LineOrderingData(int32_t count, int32_t dataSize,
                                                          int32_t colorNum, int8_t b16bit);
VEMRA_API int32_t QOFree_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int32_t count);
/* Copies the blank flag and, for a line that is not blank, every plane. */
VEMRA_API int32_t QOCopyLineOrderingData(_LINE_ORDERING_DATA* dst, const _LINE_ORDERING_DATA* src);
/* Copies planes first..last of src into planes 0.. of dst (and the blank flag). */
VEMRA_API int32_t QOCopyLineOrderingDataPlanes(_LINE_ORDERING_DATA* dst, const _LINE_ORDERING_DATA* src,
                                               int32_t firstPlane, int32_t lastPlane);
/* Clears both flags and zeroes every plane of count records. */
VEMRA_API int32_t QOReset_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int32_t count);

/* Accessors; a NULL record or a plane outside the record gives NULL or 0. */
VEMRA_API uint8_t* QOGetByteData_LineOrdering(const _LINE_ORDERING_DATA* line, int32_t plane);
VEMRA_API uint16_t* QOGet16bitData_LineOrdering(const _LINE_ORDERING_DATA* line, int32_t plane);
VEMRA_API int32_t QOGetDataSize_LineOrdering(const _LINE_ORDERING_DATA* line);
VEMRA_API int32_t QOGetColorNum_LineOrdering(const _LINE_ORDERING_DATA* line);
VEMRA_API int8_t QOGetBNULL_LineOrderingData(const _LINE_ORDERING_DATA* line);
VEMRA_API void QOSetBNULL_LineOrderingData(_LINE_ORDERING_DATA* line, int8_t blank);
VEMRA_API int8_t QOGetInvalid_LineOrderingData(const _LINE_ORDERING_DATA* line);
VEMRA_API void QOSetInvalid_LineOrderingData(_LINE_ORDERING_DATA* line, int8_t invalid);
VEMRA_API int8_t QOGetB16bit_LineOrderingData(const _LINE_ORDERING_DATA* line);

/* lines buffers of samples x planes zeroed bytes; NULL on bad sizes. */
VEMRA_API _POINT_ORDERING_DATA* QOAlloc_NLine_PointOrderingData(int32_t lines, int32_t samples, int32_t planes);
VEMRA_API int32_t QOFree_NLine_PointOrderingData(_POINT_ORDERING_DATA* data, int32_t lines);
VEMRA_API uint8_t* QOGetByteData_PointOrdering(const _POINT_ORDERING_DATA* line);
VEMRA_API uint32_t QOGetByteSize_PointOrdering(const _POINT_ORDERING_DATA* line);
VEMRA_API int8_t QOGetBNULL_PointOrderingData(const _POINT_ORDERING_DATA* line);

VEMRA_EXTERN_C_END

#ifdef __cplusplus
/* The plane-range copy under the toolkit's overloaded name. */
inline int32_t QOCopyLineOrderingData(_LINE_ORDERING_DATA* dst, const _LINE_ORDERING_DATA* src,
                                      int32_t firstPlane, int32_t lastPlane) {
  return QOCopyLineOrderingDataPlanes(dst, src, firstPlane, lastPlane);
}
#endif

#endif /* VEMRA_LINE_RECORDS_H */
