// Direct quantisation to four dot sizes (`Case_BH13v4`): the top two bits of
// each sample are its level; no state, no error.
#pragma once

#include <cstdint>

namespace vemra::pipeline {

// One plane row: 2 bits per pixel, or in double-width mode the level in both
// halves of 4 bits (level x 5). The last partial byte keeps its low bits 0.
void quantiseLine(bool doubleWidth, const std::uint16_t* in, std::uint8_t* out, int width);

}  // namespace vemra::pipeline
