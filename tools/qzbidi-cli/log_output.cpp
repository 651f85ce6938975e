// Hex text of a log, written through one small buffer as the pieces arrive.
#include "log_output.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qzbidi_cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

LogOutput::LogOutput(std::string opening, std::FILE* out) : opening_(std::move(opening)), out_(out) {}

bool LogOutput::Receive(void* context, const std::uint8_t* data, std::size_t size) {
  auto& log = *static_cast<LogOutput*>(context);
  if (data == nullptr) {
    ++log.end_marks_;
    return !log.failed_;
  }
  log.size_ += size;
  if (log.failed_ || !log.Open()) return false;
  // A piece may be a whole event-log chunk: its text goes out a slice at a time.
  std::array<char, 8192> text;
  while (size > 0) {
    const std::size_t n = std::min(size, text.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
      text[2 * i] = kHexDigits[data[i] >> 4];
      text[2 * i + 1] = kHexDigits[data[i] & 0x0F];
    }
    if (!log.Write(std::string_view(text.data(), 2 * n))) return false;
    data += n;
    size -= n;
  }
  return true;
}

bool LogOutput::Close(std::string_view closing) {
  const bool written = Open() && Write(closing) && Write("\n");
  return std::fflush(out_) == 0 && written && !failed_;
}

void LogOutput::Abandon() {
  if (opened_) Write("\n");
  std::fflush(out_);
}

bool LogOutput::Open() {
  if (!opened_) {
    opened_ = true;
    Write(opening_);
  }
  return !failed_;
}

bool LogOutput::Write(std::string_view text) {
  if (!failed_ && std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
  return !failed_;
}

}  // namespace qzbidi_cli
