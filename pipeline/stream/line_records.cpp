// Line records and point-ordered buffers: allocation, shape-checked copies,
// reset and accessors. A record array is one zeroed block (records, plane
// pointer tables, planes), so freeing it cannot leak a plane.
#include "pipeline/stream/line_records.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vemra::pipeline {
namespace {

constexpr std::size_t kPlaneAlign = 64;  // each plane starts on a cache line

// Works by division, so `to` need not be a power of two: roundUp(65, 64) is 128, and roundUp(0,
// 64) stays 0. The sum n + to - 1 must not wrap.
constexpr std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// B16bit can be compared as a plain value because the allocator stores it as exactly 0 or 1.
bool sameShape(const _LINE_ORDERING_DATA& a, const _LINE_ORDERING_DATA& b) {
  return a.B16bit == b.B16bit && a.ColorNum == b.ColorNum && a.DataSize == b.DataSize;
}

// DataSize counts samples, not bytes: 100 samples take 200 bytes in a 16-bit record and 100 in an
// 8-bit one.
std::size_t planeBytes(const _LINE_ORDERING_DATA& line) {
  return static_cast<std::size_t>(line.DataSize) * (line.B16bit ? 2u : 1u);
}

// Does no range check, so callers must keep p within 0 to ColorNum - 1. The allocator sets only
// the table that matches B16bit; reading the other one would go through a null pointer.
void* planePointer(const _LINE_ORDERING_DATA& line, int32_t p) {
  return line.B16bit ? static_cast<void*>(line.pData16[p]) : static_cast<void*>(line.pData[p]);
}

}  // namespace

// The deleter is built with the count before the result is tested. The allocator answers bad
// dimensions and exhausted memory alike with null, so both end in bad_alloc.
LineRecords::LineRecords(int32_t count, int32_t dataSize, int32_t colorNum, bool sixteenBit)
    : lines_(QOAlloc_N_LineOrderingData(count, dataSize, colorNum, sixteenBit ? 1 : 0), LineRecordsFree{count}),
      count_(count) {
  if (!lines_) throw std::bad_alloc();
}

// The span's length is in samples. A record of the other width or a plane out of range gives an
// empty span, so callers can test for that instead of checking the shape first.
std::span<uint16_t> plane16(const _LINE_ORDERING_DATA& line, int32_t p) {
  if (!line.B16bit || p < 0 || p >= line.ColorNum) return {};
  return {line.pData16[p], static_cast<std::size_t>(line.DataSize)};
}

std::span<uint8_t> plane8(const _LINE_ORDERING_DATA& line, int32_t p) {
  if (line.B16bit || p < 0 || p >= line.ColorNum) return {};
  return {line.pData[p], static_cast<std::size_t>(line.DataSize)};
}

}  // namespace vemra::pipeline

using vemra::pipeline::planeBytes;
using vemra::pipeline::planePointer;
using vemra::pipeline::roundUp;
using vemra::pipeline::sameShape;
using vemra::pipeline::kPlaneAlign;

extern "C" {

// Lays out one block as records, pointer tables, alignment slack, then planes. For 2 records of 3
// planes with 100 16-bit samples, each plane's 200 bytes round up to a stride of 256, and the 6
// planes take 1536 bytes. Plane 2 of record 1 is plane number 5 and starts 1280 bytes into the
// plane area.
_LINE_ORDERING_DATA* QOAlloc_N_LineOrderingData(int32_t count, int32_t dataSize, int32_t colorNum, int8_t b16bit) {
  if (count <= 0 || dataSize < 0 || colorNum <= 0) return nullptr;
  const std::size_t sampleBytes = b16bit ? 2 : 1;
  const std::size_t n = static_cast<std::size_t>(count);
  const std::size_t planes = n * static_cast<std::size_t>(colorNum);
  const std::size_t stride = roundUp(static_cast<std::size_t>(dataSize) * sampleBytes, kPlaneAlign);
  const std::size_t headBytes = roundUp(n * sizeof(_LINE_ORDERING_DATA), alignof(void*));
  const std::size_t tableBytes = roundUp(planes * sizeof(void*), kPlaneAlign);
  // Every factor is below 2^31, so only the plane area can pass the size range.
  if (stride != 0 && planes > (std::numeric_limits<std::size_t>::max() - headBytes - tableBytes - kPlaneAlign) / stride)
    return nullptr;
  // The extra kPlaneAlign bytes leave room for moving the plane area up to the next boundary, a
  // shift of at most 63 bytes.
  const std::size_t total = headBytes + tableBytes + kPlaneAlign + planes * stride;
  // Zeroed memory is relied on: BNULL, Invalid and the unused table pointer are not set below, and
  // every sample starts at 0.
  auto* block = static_cast<unsigned char*>(std::calloc(1, total));
  if (!block) return nullptr;

  auto* lines = reinterpret_cast<_LINE_ORDERING_DATA*>(block);
  auto* tables = block + headBytes;
  // Planes start on the next cache line of the block, whatever calloc aligned it to.
  const auto planeArea = roundUp(reinterpret_cast<std::uintptr_t>(tables + tableBytes), kPlaneAlign);
  auto* planeData = reinterpret_cast<unsigned char*>(planeArea);
  for (std::size_t i = 0; i < n; ++i) {
    _LINE_ORDERING_DATA& line = lines[i];
    line.DataSize = dataSize;
    line.ColorNum = colorNum;
    line.B16bit = b16bit ? 1 : 0;
    // Each record owns colorNum consecutive entries of the shared table area. These pointers lead
    // back into the block, so a record copied by plain assignment would share its planes with the
    // source.
    void** table = reinterpret_cast<void**>(tables) + i * static_cast<std::size_t>(colorNum);
    for (int32_t p = 0; p < colorNum; ++p)
      table[p] = planeData + (i * static_cast<std::size_t>(colorNum) + static_cast<std::size_t>(p)) * stride;
    if (line.B16bit)
      line.pData16 = reinterpret_cast<uint16_t**>(table);
    else
      line.pData = reinterpret_cast<uint8_t**>(table);
  }
  return lines;
}

// One free releases records, tables and planes together, so the pointer must be the first record
// of the array, never a later one. The count plays no part.
int32_t QOFree_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int32_t /*count*/) {
  if (!lines) return QO_LINE_FREE_NULL;
  std::free(lines);
  return 0;
}

int32_t QOCopyLineOrderingData(_LINE_ORDERING_DATA* dst, const _LINE_ORDERING_DATA* src) {
  if (!src || !dst) return QO_LINE_COPY_NULL;
  if (!sameShape(*dst, *src)) return QO_LINE_COPY_SHAPE;
  dst->BNULL = src->BNULL;
  // For a blank source only the flag travels; the destination's planes keep their earlier bytes,
  // so readers must look at BNULL before using them.
  if (src->BNULL) return 0;
  const std::size_t bytes = planeBytes(*src);
  for (int32_t p = 0; p < src->ColorNum; ++p) std::memcpy(planePointer(*dst, p), planePointer(*src, p), bytes);
  return 0;
}

// Copies an inclusive plane range to the start of dst. With firstPlane 2 and lastPlane 3, dst must
// have exactly 2 planes, and source planes 2 and 3 land in its planes 0 and 1.
int32_t QOCopyLineOrderingDataPlanes(_LINE_ORDERING_DATA* dst, const _LINE_ORDERING_DATA* src, int32_t firstPlane,
                                     int32_t lastPlane) {
  if (!src || !dst) return QO_LINE_COPY_PLANES_NULL;
  if (dst->B16bit != src->B16bit || dst->DataSize != src->DataSize || firstPlane < 0 || lastPlane < firstPlane ||
      lastPlane >= src->ColorNum || dst->ColorNum != lastPlane - firstPlane + 1)
    return QO_LINE_COPY_PLANES_SHAPE;
  dst->BNULL = src->BNULL;
  if (src->BNULL) return 0;
  const std::size_t bytes = planeBytes(*src);
  for (int32_t p = firstPlane; p <= lastPlane; ++p)
    std::memcpy(planePointer(*dst, p - firstPlane), planePointer(*src, p), bytes);
  return 0;
}

// Shape and plane pointers survive, so the array can be filled again without reallocating. A reset
// line counts as not blank although its samples are all zero. The count must not exceed the number
// allocated.
int32_t QOReset_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int32_t count) {
  if (!lines) return QO_LINE_RESET_NULL;
  for (int32_t i = 0; i < count; ++i) {
    _LINE_ORDERING_DATA& line = lines[i];
    line.BNULL = 0;
    line.Invalid = 0;
    const std::size_t bytes = planeBytes(line);
    for (int32_t p = 0; p < line.ColorNum; ++p) std::memset(planePointer(line, p), 0, bytes);
  }
  return 0;
}

uint8_t* QOGetByteData_LineOrdering(const _LINE_ORDERING_DATA* line, int32_t plane) {
  if (!line || line->B16bit || plane < 0 || plane >= line->ColorNum) return nullptr;
  return line->pData[plane];
}

uint16_t* QOGet16bitData_LineOrdering(const _LINE_ORDERING_DATA* line, int32_t plane) {
  if (!line || !line->B16bit || plane < 0 || plane >= line->ColorNum) return nullptr;
  return line->pData16[plane];
}

// From here on a null record reads as 0, which callers cannot tell from a stored 0; for the flags
// it means not blank, valid and 8-bit.
int32_t QOGetDataSize_LineOrdering(const _LINE_ORDERING_DATA* line) { return line ? line->DataSize : 0; }
int32_t QOGetColorNum_LineOrdering(const _LINE_ORDERING_DATA* line) { return line ? line->ColorNum : 0; }
int8_t QOGetBNULL_LineOrderingData(const _LINE_ORDERING_DATA* line) { return line ? line->BNULL : 0; }
void QOSetBNULL_LineOrderingData(_LINE_ORDERING_DATA* line, int8_t blank) {
  if (line) line->BNULL = blank ? 1 : 0;
}
int8_t QOGetInvalid_LineOrderingData(const _LINE_ORDERING_DATA* line) { return line ? line->Invalid : 0; }
void QOSetInvalid_LineOrderingData(_LINE_ORDERING_DATA* line, int8_t invalid) {
  if (line) line->Invalid = invalid ? 1 : 0;
}
int8_t QOGetB16bit_LineOrderingData(const _LINE_ORDERING_DATA* line) { return line ? line->B16bit : 0; }

// Unlike line records, each line gets a separate buffer, all planes in one piece of samples x
// planes bytes.
_POINT_ORDERING_DATA* QOAlloc_NLine_PointOrderingData(int32_t lines, int32_t samples, int32_t planes) {
  if (lines <= 0 || samples < 0 || planes <= 0) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(samples) * static_cast<uint64_t>(planes);
  // ByteSize is 32 bits wide, so a larger product must be refused here rather than cut short when
  // stored.
  if (bytes > std::numeric_limits<uint32_t>::max()) return nullptr;
  auto* data = static_cast<_POINT_ORDERING_DATA*>(std::calloc(static_cast<std::size_t>(lines), sizeof(_POINT_ORDERING_DATA)));
  if (!data) return nullptr;
  for (int32_t i = 0; i < lines; ++i) {
    // calloc of zero bytes may give NULL; one spare byte keeps "no buffer" meaning a fault.
    data[i].pData = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(bytes) + 1, 1));
    if (!data[i].pData) {
      // Only the buffers before i exist at this point; they go first, because the array holds the
      // only pointers to them.
      for (int32_t j = 0; j < i; ++j) std::free(data[j].pData);
      std::free(data);
      return nullptr;
    }
    data[i].ByteSize = static_cast<uint32_t>(bytes);
    data[i].Planes = planes;
  }
  return data;
}

// A missing buffer does not stop the release: the rest and the array are still freed, and the code
// is returned afterwards. Pass the allocated line count, since a smaller one leaks buffers and a
// larger one reads past the array.
int32_t QOFree_NLine_PointOrderingData(_POINT_ORDERING_DATA* data, int32_t lines) {
  if (!data) return QO_POINT_FREE_NULL;
  bool missing = false;
  for (int32_t i = 0; i < lines; ++i) {
    if (data[i].pData)
      std::free(data[i].pData);
    else
      missing = true;
  }
  std::free(data);
  return missing ? QO_POINT_FREE_NO_BUFFER : 0;
}

uint8_t* QOGetByteData_PointOrdering(const _POINT_ORDERING_DATA* line) { return line ? line->pData : nullptr; }
// The size leaves out the spare byte added at allocation, so it can be 0 while the buffer pointer
// is not null.
uint32_t QOGetByteSize_PointOrdering(const _POINT_ORDERING_DATA* line) { return line ? line->ByteSize : 0; }
int8_t QOGetBNULL_PointOrderingData(const _POINT_ORDERING_DATA* line) { return line ? line->BNULL : 0; }

}  // extern "C"
