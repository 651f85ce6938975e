// The older flat choke interface: a thin C layer over the pipeline's choke, so
// outside callers get the same cut as the page pipeline.
#include <exception>

#include "pipeline/page/choke.h"
#include "vemra/choke.h"

namespace {

using vemra::CutWhiteOutline2;

void* const kFailed = reinterpret_cast<void*>(-1);

CutWhiteOutline2* block(void* handle) {
  return handle == nullptr || handle == kFailed ? nullptr : static_cast<CutWhiteOutline2*>(handle);
}

}  // namespace

extern "C" {

VEMRA_API void* OpenQOCutWhiteOutlineParam(WHITEDATA_TYPE whiteData, int32_t width, int32_t* err) {
  if (err != nullptr) *err = 0;
  try {
    return CutWhiteOutline2::Create(whiteData, width).release();
  } catch (const std::exception&) {  // radii out of range, or no memory for the ring
    if (err != nullptr) *err = QO_CUT_NO_NEIGHBOURHOOD;
  }
  return kFailed;
}

VEMRA_API int32_t CloseQOCutWhiteOutlineParam(void* handle) {
  CutWhiteOutline2* choke = block(handle);
  if (choke == nullptr) return QO_CUT_CLOSE_NO_BLOCK;
  delete choke;  // made by Create and released to the caller in Open
  return 0;
}

VEMRA_API int32_t SetWhiteData(void* handle, _LINE_ORDERING_DATA* line) {
  CutWhiteOutline2* choke = block(handle);
  if (choke == nullptr) return QO_CUT_SET_NO_BLOCK;
  choke->AddLine(line);
  return 0;
}

VEMRA_API int32_t CutWhiteOutline(void* handle, _LINE_ORDERING_DATA* line, int32_t) {
  CutWhiteOutline2* choke = block(handle);
  if (choke == nullptr) return QO_CUT_CUT_NO_BLOCK;
  choke->Cut(line);
  return 0;
}

}  // extern "C"
