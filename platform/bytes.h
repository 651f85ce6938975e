// Bounds-checked reading and writing of byte formats. Every multi-byte field of
// print data, control jobs, payloads and table files goes through these, in the
// byte order the format names; no pointer casts over wire bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vemra {

// Raised when a reader is asked for bytes past the end of its input.
class ShortInput : public std::out_of_range {
 public:
  ShortInput() : std::out_of_range("input ends before the field") {}
};

enum class Endian { Big, Little };

// Reads fields from a byte range, front to back, refusing to read past its end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return position_ == bytes_.size(); }

  // Unsigned integer of N bytes (1, 2, 4 or 8) in the given byte order.
  template <typename T>
  T read(Endian order) {
    static_assert(std::is_integral_v<T>);
    const auto field = take(sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::size_t index = order == Endian::Big ? i : sizeof(T) - 1 - i;
      value = static_cast<std::make_unsigned_t<T>>((value << 8) | field[index]);
    }
    return static_cast<T>(value);
  }
  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t be16() { return read<std::uint16_t>(Endian::Big); }
  std::uint32_t be32() { return read<std::uint32_t>(Endian::Big); }
  std::uint64_t be64() { return read<std::uint64_t>(Endian::Big); }
  std::int16_t beI16() { return read<std::int16_t>(Endian::Big); }
  std::int32_t beI32() { return read<std::int32_t>(Endian::Big); }
  std::uint16_t le16() { return read<std::uint16_t>(Endian::Little); }
  std::uint32_t le32() { return read<std::uint32_t>(Endian::Little); }
  std::int32_t leI32() { return read<std::int32_t>(Endian::Little); }
  float beFloat() { return bitCast<float>(be32()); }
  float leFloat() { return bitCast<float>(le32()); }

  // The next n bytes as a view into the input.
  std::span<const std::uint8_t> take(std::size_t n) {
    if (n > remaining()) throw ShortInput();
    const auto field = bytes_.subspan(position_, n);
    position_ += n;
    return field;
  }
  // A fixed-width text field: up to its first zero byte, never past its width.
  std::string text(std::size_t width) {
    const auto field = take(width);
    std::size_t length = 0;
    while (length < width && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field.data()), length);
  }
  void skip(std::size_t n) { take(n); }
  void seek(std::size_t offset) {
    if (offset > bytes_.size()) throw ShortInput();
    position_ = offset;
  }

 private:
  template <typename To, typename From>
  static To bitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Appends fields to a byte vector in the byte order asked for.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  template <typename T>
  void write(T value, Endian order) {
    static_assert(std::is_integral_v<T>);
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::size_t shift = order == Endian::Big ? (sizeof(T) - 1 - i) * 8 : i * 8;
      out_.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
  }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void be16(std::uint16_t v) { write(v, Endian::Big); }
  void be32(std::uint32_t v) { write(v, Endian::Big); }
  void be64(std::uint64_t v) { write(v, Endian::Big); }
  void le16(std::uint16_t v) { write(v, Endian::Little); }
  void le32(std::uint32_t v) { write(v, Endian::Little); }
  void beFloat(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    be32(bits);
  }
  void bytes(std::span<const std::uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  // A fixed-width text field: the text cut to the width, zero-filled after it.
  void text(std::string_view s, std::size_t width) {
    const std::size_t n = s.size() < width ? s.size() : width;
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    zeros(width - n);
  }
  // Overwrites a big-endian 32-bit field written earlier (lengths known only later).
  void patchBe32(std::size_t offset, std::uint32_t v) {
    if (offset + 4 > out_.size()) throw ShortInput();
    for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace vemra
