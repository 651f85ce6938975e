// A stream buffer for replies that announce far more than they bring: it
// serves runs of given bytes, each followed by so many zero bytes, produced
// only as they are read, and counts what it served. A test can so announce
// gigabytes at no memory cost, and see how far a parser read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <streambuf>
#include <utility>
#include <vector>

namespace QzBidi::test {

class AnnouncingStream : public std::streambuf {
 public:
  // Each run: its bytes, then that many zero bytes.
  using Run = std::pair<std::vector<std::uint8_t>, std::uint64_t>;
  explicit AnnouncingStream(std::vector<Run> runs) : runs_(std::move(runs)) {}

  // Bytes handed to the reader so far (at most one buffer ahead of what it took).
  std::uint64_t served() const { return served_; }

 protected:
  int_type underflow() override {
    std::size_t n = 0;
    while (n < buffer_.size() && run_ < runs_.size()) {
      const auto& [bytes, zeros] = runs_[run_];
      if (at_ < bytes.size()) {
        const std::size_t take = std::min(bytes.size() - at_, buffer_.size() - n);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at_), take, buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        at_ += take;
        n += take;
      } else if (at_ - bytes.size() < zeros) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(zeros - (at_ - bytes.size()), buffer_.size() - n));
        std::fill_n(buffer_.begin() + static_cast<std::ptrdiff_t>(n), take, char{0});
        at_ += take;
        n += take;
      } else {
        ++run_;
        at_ = 0;
      }
    }
    if (n == 0) return traits_type::eof();
    served_ += n;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::vector<Run> runs_;
  std::size_t run_ = 0;
  std::uint64_t at_ = 0;  // within the current run
  std::uint64_t served_ = 0;
  std::array<char, 4096> buffer_{};
};

}  // namespace QzBidi::test
