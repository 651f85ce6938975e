/* Halftoning of the pipeline's 16-bit ink planes into packed dot bits: the
 * per-job halftoning handle and its line functions, the ordered dither, the
 * direct four-level quantisation, and the Morvik, Variable and BH13 error
 * diffusion states with their line writers. */
#ifndef VEMRA_HALFTONING_H
#define VEMRA_HALFTONING_H

#include <stdint.h>

#include "vemra/api.h"
#include "vemra/layer_info.h"
#include "vemra/line_records.h"
#include "vemra/print_info.h"

VEMRA_EXTERN_C_BEGIN

/* Halftoning method of a job. */
typedef enum BINARIZATION_TYPE {
  BINARIZATION_DITHER = 0,       /* ordered dither with the fixed 600-dpi matrices */
  BINARIZATION_MORVIK = 1,       /* Morvik error diffusion, 1 bit */
  BINARIZATION_BH13V2 = 2,       /* BH13 two-level error diffusion, 1 bit */
  BINARIZATION_BH13V4 = 3,       /* BH13 four-level error diffusion, 2 bits */
  Case_BH13v4 = 4,               /* direct quantisation to four levels, 2 bits */
  BINARIZATION_BH13V4_V2W = 5,   /* BH13v4 for colour, the two-level kernel for white */
  BINARIZATION_VARIABLE = 6      /* Variable error diffusion, 1 bit */
} BINARIZATION_TYPE;

/* Codes of the halftoning functions. */
enum {
  QO_BIN_OPEN_FAILED = -141,     /* the method state could not be made, or the type is unknown */
  QO_BIN_NO_INPUT_PLANES = -142, /* the input line has no 16-bit plane set */
  QO_BIN_LINE_MISFIT = -143,     /* a plane the call needs is missing, the line is wider than the
                                    handle was opened for, or an output row is too short */
  QO_BIN_RESET_INVALID = -144,   /* QOResetBinarizationParam: the handle is null or -1 */
  QO_BIN_RESET_NO_STATE = -145,  /* a method's reset got no state */
  QO_BIN_CLOSE_INVALID = -149,   /* CloseQOBinarizationParam: the handle is null or -1 */
  QO_DITHER_CLOSE_INVALID = -160,/* CloseQODitherParam: the block is null or -1 */
  QO_DITHER_INVALID = -161       /* QODither16: the block is null or -1 */
};

/* The handle: a job's halftoning method with its state. On failure returns
 * (void*)-1 and sets *err negative. whiteOn builds the states for 5 planes
 * (else 4); tableFileFlag and tableFilePath reach only BH13v2. */
VEMRA_API void* OpenQOBinarizationParam(BINARIZATION_TYPE type, RESOLUTION resolution, signed char widthKeep,
                                        int width, signed char whiteOn, signed char unused,
                                        signed char tableFileFlag, char* tableFilePath, int layerCount,
                                        LAYER_INFO* layers, int* err);
VEMRA_API int32_t CloseQOBinarizationParam(void* handle);
/* Resets the method state unless it is already in its reset state. */
VEMRA_API int32_t QOResetBinarizationParam(void* handle);
/* Halftones all planes of one line (16-bit input record, 8-bit output record);
 * line is the page line number, used by the ordered dither only. A null or -1
 * handle does nothing and returns 0. */
VEMRA_API int32_t QOBinarization(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line);
/* The plane groups, safe to run at the same time for one handle: planes 0 and 1
 * (K and C for the BH13 types), planes 2 and 3 (M and Y for BH13), plane 4. */
VEMRA_API int32_t QOBinarization_KY(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line);
VEMRA_API int32_t QOBinarization_CM(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line);
VEMRA_API int32_t QOBinarization_W(void* handle, _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int line);

/* Ordered dither. resolution.horizontal 3 gives two thresholds (two output
 * pixels) per input pixel. NULL when memory runs out. */
VEMRA_API void* OpenQODitherParam(RESOLUTION resolution);
VEMRA_API int32_t CloseQODitherParam(void* block);
/* Planes firstPlane .. endPlane - 1 of one line. */
VEMRA_API int32_t QODither16(void* block, uint16_t** in, uint8_t** out, int width, int line, int firstPlane,
                             int endPlane);

/* Direct quantisation: level = sample >> 14, 2 bits per pixel, or the level
 * in both halves of 4 bits when doubleWidth is set. Planes 0-3, 0-1, 2-3, 4. */
VEMRA_API int32_t WriteCase_BH13v4_CMYK(int doubleWidth, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteCase_BH13v4_KY(int doubleWidth, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteCase_BH13v4_CM(int doubleWidth, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteCase_BH13v4_WHITE(int doubleWidth, uint16_t** in, uint8_t** out, int width);

/* Morvik and Variable error diffusion. The layer table is not read by the
 * writers declared here. NULL when memory runs out or a size is bad. */
VEMRA_API void* OpenErrdiff_Morvik(int width, int planes, int layerCount, LAYER_INFO* layers, int doubleWidth);
VEMRA_API int32_t ResetErrdiff_Morvik(void* state);
VEMRA_API int32_t CloseErrdiff_Morvik(void* state);
VEMRA_API void* OpenErrdiff_Variable(int width, int planes, int layerCount, LAYER_INFO* layers, int doubleWidth);
VEMRA_API int32_t ResetErrdiff_Variable(void* state);
VEMRA_API int32_t CloseErrdiff_Variable(void* state);
/* Line writers: 16-bit rows in plane order in, 1-bit rows out. 0, or
 * QO_BIN_LINE_MISFIT for a null state, a missing row or a line wider than the state. */
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_CMYK(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_KY(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_CM(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00_WHITE(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Morvik_InFF00(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_CMYK(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_KY(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_CM(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00_WHITE(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From2_Variable_InFF00(void* state, uint16_t** in, uint8_t** out, int width);

/* Several lines at once by the Morvik rules (both families): plane p's input
 * holds `lines` rows of `width` samples one after another, full ink 255 (8-bit)
 * or 0xFFFF (16-bit); output rows lie `stride` bytes apart and are filled as
 * big-endian 32-bit words, first pixel in the top bit. QO_BIN_LINE_MISFIT when
 * the stride is shorter than the words of a row or a plane is missing. */
VEMRA_API int32_t WriteErrdiff_From2_Morvik(void* state, int planes, uint8_t** in, uint8_t** out, int width,
                                            int stride, int lines);
VEMRA_API int32_t WriteErrdiff_From2_Morvik_In16bit(void* state, int planes, uint16_t** in, uint8_t** out, int width,
                                                    int stride, int lines);
VEMRA_API int32_t WriteErrdiff_From2_Variable(void* state, int planes, uint8_t** in, uint8_t** out, int width,
                                              int stride, int lines);
VEMRA_API int32_t WriteErrdiff_From2_Variable_In16bit(void* state, int planes, uint16_t** in, uint8_t** out,
                                                      int width, int stride, int lines);

/* BH13 multi-level error diffusion. Plane count, layer count and layer table
 * are not read; BH13v2 reads neither the resolution nor whitePresent. NULL when
 * the level table cannot be loaded or memory runs out. */
VEMRA_API void* OpenErrdiff_BH13v2(signed char tableFileFlag, char* tableFilePath, RESOLUTION resolution,
                                   int doubleWidth, int whitePresent, int width, int planes, int layerCount,
                                   LAYER_INFO* layers);
VEMRA_API void* OpenErrdiff_BH13v4(signed char tableFileFlag, char* tableFilePath, RESOLUTION resolution,
                                   int doubleWidth, int whitePresent, int width, int planes, int layerCount,
                                   LAYER_INFO* layers);
VEMRA_API int32_t ResetErrdiff_BH13v2(void* state);
VEMRA_API int32_t ResetErrdiff_BH13v4(void* state);
VEMRA_API int32_t CloseErrdiff_BH13v2(void* state);
VEMRA_API int32_t CloseErrdiff_BH13v4(void* state);
/* Line writers over pipeline planes K=0, Y=1, C=2, M=3, W=4; 1 bit (v2) or
 * 2 bits (v4) per output pixel. 0, or QO_BIN_LINE_MISFIT as above. */
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_CMYKW(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_CMYK(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_KC(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_MY(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v2_InFF00_W(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_CMYKW(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_CMYK(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_KC(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_MY(void* state, uint16_t** in, uint8_t** out, int width);
VEMRA_API int32_t WriteErrdiff_From_BH13v4_InFF00_W(void* state, uint16_t** in, uint8_t** out, int width);
/* Four levels for K, C, M and Y and the two-level kernel for W in one pass. */
VEMRA_API int32_t WriteErrdiff_From_BH13v4v2_InFF00_CMYKW(void* state, uint16_t** in, uint8_t** out, int width);

VEMRA_EXTERN_C_END

#endif /* VEMRA_HALFTONING_H */
