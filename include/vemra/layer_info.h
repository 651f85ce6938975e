/* One layer of a page's print: whether it prints colour and which white
 * channels it uses. The page pipeline builds up to four entries; line writing
 * and halftoning read them. */
#ifndef VEMRA_LAYER_INFO_H
#define VEMRA_LAYER_INFO_H

#include <stdint.h>

#include "vemra/api.h"

VEMRA_EXTERN_C_BEGIN

/* 24 bytes per entry. White channel numbers: 4 = W1, 5 = W2, 6 = W3; -1 = none. */
typedef struct LAYER_INFO {
  int8_t colorLayer;          /* nonzero: the layer also prints K, Y, C and M */
  int32_t firstWhiteChannel;  /* 0 or more: the layer prints white */
  int32_t secondWhiteChannel;
  int32_t whiteMode;          /* 0: one white channel; 2: a second channel is named */
  int32_t repeatCount;
  int32_t whiteLevel;
} LAYER_INFO;

VEMRA_EXTERN_C_END

#endif /* VEMRA_LAYER_INFO_H */
