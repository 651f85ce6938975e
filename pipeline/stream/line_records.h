// C++ side of the line records: an owner that frees a record array on every
// path, and views of a record's planes as spans.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vemra/line_records.h"

namespace vemra::pipeline {

// Frees a record array of `count` records. Declared outside LineRecords: a
// nested deleter with a member initialiser is not default-constructible until
// the enclosing class is complete, which clang holds against `= default`.
struct LineRecordsFree {
  int32_t count = 0;
  void operator()(_LINE_ORDERING_DATA* lines) const { QOFree_N_LineOrderingData(lines, count); }
};

// Owns an array made by QOAlloc_N_LineOrderingData.
class LineRecords {
 public:
  LineRecords() = default;
  // Throws std::bad_alloc when the sizes are bad or do not fit in memory.
  LineRecords(int32_t count, int32_t dataSize, int32_t colorNum, bool sixteenBit);

  _LINE_ORDERING_DATA* get() const { return lines_.get(); }
  int32_t count() const { return count_; }
  _LINE_ORDERING_DATA& operator[](int32_t i) const { return lines_.get()[i]; }
  explicit operator bool() const { return lines_ != nullptr; }

 private:
  std::unique_ptr<_LINE_ORDERING_DATA, LineRecordsFree> lines_;
  int32_t count_ = 0;
};

// Plane p of a 16-bit record (empty for a plane outside the record or an 8-bit record).
std::span<uint16_t> plane16(const _LINE_ORDERING_DATA& line, int32_t p);
// Plane p of an 8-bit record (empty for a plane outside the record or a 16-bit record).
std::span<uint8_t> plane8(const _LINE_ORDERING_DATA& line, int32_t p);

}  // namespace vemra::pipeline
