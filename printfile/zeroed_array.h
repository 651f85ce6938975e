// Zeroed memory that is only paid for once written: the reader's big planes,
// of which a layer often touches a part (a white layer leaves its colour
// plane empty).
#pragma once

#include <cstddef>
#include <memory>

namespace vemra::printfile {

template <typename T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  // False when the memory cannot be had.
  bool allocate(std::size_t count);
  void reset() {
    values_.reset();
    count_ = 0;
  }
  T* get() const { return values_.get(); }
  std::size_t size() const { return count_; }
  explicit operator bool() const { return values_ != nullptr; }

 private:
  struct Release {
    std::size_t mappedBytes = 0;  // 0: from calloc
    void operator()(T* p) const;
  };
  std::unique_ptr<T[], Release> values_;
  std::size_t count_ = 0;
};

}  // namespace vemra::printfile
