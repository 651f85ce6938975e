// The exported C interface of the RGB tables: handles are the tables
// themselves, owned by the caller between open and close.
#include <memory>

#include "pipeline/colour/rgb_lut.h"
#include "vemra/rgb_lut.h"

namespace {

namespace pl = vemra::pipeline;

void* const kFailedHandle = reinterpret_cast<void*>(-1);

pl::_QO_LUT_PARAM* tableOf(void* handle) {
  return handle == nullptr || handle == kFailedHandle ? nullptr : static_cast<pl::_QO_LUT_PARAM*>(handle);
}

}  // namespace

extern "C" {

void* OpenQOLutParam(const char* path, int8_t makeWeights, int32_t* error) {
  int code = pl::kLutOpenFailed;
  pl::LutHandle lut = path ? pl::OpenQOLutParam(path, makeWeights != 0, &code) : nullptr;
  if (error) *error = lut ? 0 : code;
  return lut ? lut.release() : kFailedHandle;
}

int32_t CloseQOLutParam(void* handle) {
  pl::LutHandle lut(tableOf(handle));
  return pl::CloseQOLutParam(lut);
}

int32_t QOLut(void* handle, const uint8_t* in, uint8_t* out, int32_t count) {
  if (!in || !out || count < 0) return pl::kRgbLutNull;
  return pl::QOLut(tableOf(handle), in, out, count);
}

int32_t QOAdjustLUT(void* handle, const uint16_t* curve, int32_t curveDepth) {
  if (!curve) return pl::kLutAdjustNull;
  return pl::QOAdjustLUT(tableOf(handle), std::span<const std::uint16_t, 256>(curve, 256), curveDepth);
}

}  // extern "C"
