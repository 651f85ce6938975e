// Non-owning view (pointer and count) over reply bytes or reply jobs. Parsers
// take payloads through it; it is valid only while the viewed storage lives.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

namespace QzBidi {

template <typename T>
class SequenceRef {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr SequenceRef() = default;
  constexpr SequenceRef(const T* data, std::size_t size) : data_(data), size_(size) {}
  SequenceRef(const std::vector<T>& v) : data_(v.data()), size_(v.size()) {}  // NOLINT: views convert implicitly
  constexpr SequenceRef(std::span<const T> s) : data_(s.data()), size_(s.size()) {}  // NOLINT

  constexpr const T* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T* begin() const { return data_; }
  constexpr const T* end() const { return data_ + size_; }
  constexpr const T& operator[](std::size_t i) const { return data_[i]; }
  constexpr std::span<const T> span() const { return {data_, size_}; }

  // The view from `position` on, at most `count` elements; a position past the
  // end is refused, a count past the end is cut to it.
  SequenceRef substr(std::size_t position, std::size_t count = npos) const {
    if (position > size_) throw std::out_of_range("SequenceRef::substr");
    const std::size_t rest = size_ - position;
    return SequenceRef(data_ + position, count < rest ? count : rest);
  }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace QzBidi
