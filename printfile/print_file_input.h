// The reader's view of a print file: the file read in 16384-byte pieces into
// a buffer of the load's own (loads on different readers may run at once), a
// piece shorter than the buffer being the file's last; the file ends at the
// read limit, whatever follows it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "printfile/print_file_reader.h"

namespace vemra::printfile {

class CQopFile::Input {
 public:
  static constexpr std::size_t kBufferSize = 16384;

  Input(std::FILE* file, std::uint64_t limit)
      : file_(file), buffer_(std::make_unique<std::array<std::uint8_t, kBufferSize>>()), left_(limit) {}

  // The next byte, or -1 at the end of the file.
  int next() {
    if (position_ == fill_ && !refill()) return -1;
    return (*buffer_)[position_++];
  }
  // Reads up to n bytes; fewer only at the end of the file.
  std::size_t read(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      if (position_ == fill_ && !refill()) break;
      const std::size_t piece = std::min(n - done, fill_ - position_);
      std::memcpy(out + done, buffer_->data() + position_, piece);
      position_ += piece;
      done += piece;
    }
    return done;
  }
  bool readAll(std::uint8_t* out, std::size_t n) { return read(out, n) == n; }
  // Skips n bytes; false when the file ends first.
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (position_ == fill_ && !refill()) return false;
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, fill_ - position_));
      position_ += piece;
      n -= piece;
    }
    return true;
  }
  // Appends up to n bytes to a vector as the file gives them (a garbled
  // length costs no more memory than the file holds); the number appended.
  std::size_t append(std::vector<std::uint8_t>& out, std::uint64_t n) {
    std::size_t done = 0;
    while (n > 0) {
      if (position_ == fill_ && !refill()) break;
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, fill_ - position_));
      out.insert(out.end(), buffer_->data() + position_, buffer_->data() + position_ + piece);
      position_ += piece;
      done += piece;
      n -= piece;
    }
    return done;
  }

 private:
  bool refill() {
    if (last_) return false;
    const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, left_));
    fill_ = asked == 0 ? 0 : std::fread(buffer_->data(), 1, asked, file_);
    position_ = 0;
    left_ -= fill_;
    if (fill_ < asked || left_ == 0) last_ = true;
    return fill_ > 0;
  }

  std::FILE* file_;
  std::unique_ptr<std::array<std::uint8_t, kBufferSize>> buffer_;
  std::size_t fill_ = 0;
  std::size_t position_ = 0;
  std::uint64_t left_;  // bytes the read limit leaves
  bool last_ = false;
};

}  // namespace vemra::printfile
