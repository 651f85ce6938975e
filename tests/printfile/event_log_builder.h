// Test helper: event logs written byte by byte. A record is the magic
// "EdGe", the time (big-endian seconds since 2000), two unused bytes, the
// payload length, the flags, the code as four little-endian bytes, and the
// payload padded with zeros to whole words.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vemra::testing {

using LogBytes = std::vector<std::uint8_t>;

// A payload of a fixed length, filled field by field.
struct LogPayload {
  explicit LogPayload(std::size_t length) : bytes(length, 0) {}
  LogPayload& be32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return *this;
  }
  LogPayload& le32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  LogPayload& word(std::size_t index, std::uint32_t value) { return be32(4 * index, value); }
  LogPayload& byte(std::size_t offset, std::uint8_t value) {
    bytes.at(offset) = value;
    return *this;
  }
  LogPayload& text(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(text[i]);
    return *this;
  }
  std::vector<std::uint8_t> bytes;
};

// Flags of a record that is not an operation fault (bit 2 set).
inline constexpr std::uint8_t kPlainRecord = 0x04;

class EventLogBuilder {
 public:
  EventLogBuilder& record(std::uint32_t time, std::uint32_t code, const LogPayload& payload,
                          std::uint8_t flags = kPlainRecord) {
    const auto length = payload.bytes.size();
    log_.insert(log_.end(), {'E', 'd', 'G', 'e'});
    for (int i = 0; i < 4; ++i) log_.push_back(static_cast<std::uint8_t>(time >> (24 - 8 * i)));
    log_.insert(log_.end(), {0, 0, static_cast<std::uint8_t>(length), flags});
    for (int i = 0; i < 4; ++i) log_.push_back(static_cast<std::uint8_t>(code >> (8 * i)));
    log_.insert(log_.end(), payload.bytes.begin(), payload.bytes.end());
    log_.resize(log_.size() + (4 - length % 4) % 4, 0);
    return *this;
  }
  // A record whose payload is just these words.
  EventLogBuilder& words(std::uint32_t time, std::uint32_t code, std::vector<std::uint32_t> values,
                         std::uint8_t flags = kPlainRecord) {
    LogPayload payload(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) payload.word(i, values[i]);
    return record(time, code, payload, flags);
  }
  // Bytes that are no record (the scan steps over them).
  EventLogBuilder& raw(std::vector<std::uint8_t> bytes) {
    log_.insert(log_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const LogBytes& bytes() const { return log_; }

 private:
  LogBytes log_;
};

}  // namespace vemra::testing
