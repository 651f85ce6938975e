// Bounds-checked reading and writing of byte formats. Every multi-byte field of
// print data, control jobs, payloads and table files goes through these, in the
// byte order the format names; no pointer casts over wire bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <span>
#include <stdexcept>
#include <streambuf>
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

// Field decoding shared by the span and stream forms of the reader: each form
// supplies fetch(out, n), which fills exactly n bytes or throws ShortInput.
template <typename Derived>
class ByteFields {
 public:
  // Unsigned integer of N bytes (1, 2, 4 or 8) in the given byte order.
  template <typename T>
  T read(Endian order) {
    static_assert(std::is_integral_v<T>);
    std::uint8_t field[sizeof(T)];
    self().fetch(field, sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::size_t index = order == Endian::Big ? i : sizeof(T) - 1 - i;
      value = static_cast<std::make_unsigned_t<T>>((value << 8) | field[index]);
    }
    return static_cast<T>(value);
  }
  std::uint8_t u8() { return read<std::uint8_t>(Endian::Big); }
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

  // Copies the next out.size() bytes into caller storage.
  void readInto(std::span<std::uint8_t> out) { self().fetch(out.data(), out.size()); }

 protected:
  template <typename To, typename From>
  static To bitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// Reads fields from a byte range, front to back, refusing to read past its end.
// A failed read leaves the position where it was.
class ByteReader : public ByteFields<ByteReader> {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return position_ == bytes_.size(); }
  // The next byte without taking it, or -1 at the end.
  int peek() const { return atEnd() ? -1 : bytes_[position_]; }

  // The next n bytes as a view into the input.
  std::span<const std::uint8_t> take(std::size_t n) {
    if (n > remaining()) throw ShortInput();
    const auto field = bytes_.subspan(position_, n);
    position_ += n;
    return field;
  }
  // Appends the next n bytes to a vector; n is checked before anything is
  // allocated, so a garbled length field costs nothing.
  void appendTo(std::vector<std::uint8_t>& out, std::uint64_t n) {
    if (n > remaining()) throw ShortInput();
    const auto field = take(static_cast<std::size_t>(n));
    out.insert(out.end(), field.begin(), field.end());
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

  void fetch(std::uint8_t* out, std::size_t n) {
    const auto field = take(n);
    if (n != 0) std::memcpy(out, field.data(), n);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Reads fields from a stream buffer (a file, a socket, a USB pipe) one byte at
// a time, asking the stream for a byte only when a field needs it: a parser
// built on it stops at the last byte of what it parses and never waits for
// more. The stream's own failures (a port time-out) pass through unchanged.
// An optional limit bounds the bytes it may take (a frame's declared length).
class StreamByteReader : public ByteFields<StreamByteReader> {
 public:
  explicit StreamByteReader(std::streambuf& source) : source_(&source) {}
  explicit StreamByteReader(std::istream& in) : source_(in.rdbuf()) {
    if (source_ == nullptr) throw ShortInput();
  }

  // Bytes taken so far.
  std::uint64_t position() const { return position_; }
  // From now on take at most n more bytes; a read past that is ShortInput. A
  // limit beyond what a count can reach is no limit (the sum must not wrap).
  void limit(std::uint64_t n) {
    limit_ = n > static_cast<std::uint64_t>(-1) - position_ ? static_cast<std::uint64_t>(-1) : position_ + n;
  }
  std::uint64_t remainingLimit() const { return limit_ - position_; }

  // The next byte without taking it, or -1 at the end (of the stream or limit).
  // It blocks until the stream has that byte, so call it only when the byte
  // belongs to what is being parsed.
  int peek() {
    if (position_ >= limit_) return -1;
    const auto c = source_->sgetc();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<int>(c) & 0xFF;
  }
  bool atEnd() { return peek() < 0; }

  void fetch(std::uint8_t* out, std::size_t n) {
    if (n > limit_ - position_) throw ShortInput();
    // sgetn asks the stream for exactly these bytes and no more.
    const auto got = source_->sgetn(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    position_ += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) != n) throw ShortInput();
  }
  // Appends the next n bytes to a vector, growing it as the bytes arrive, so a
  // garbled length field fails at the stream's end rather than allocating it.
  // On failure the vector keeps only what it held before.
  void appendTo(std::vector<std::uint8_t>& out, std::uint64_t n) {
    constexpr std::uint64_t kChunk = 64 * 1024;
    if (n > limit_ - position_) throw ShortInput();
    const std::size_t before = out.size();
    try {
      while (n > 0) {
        const std::size_t piece = static_cast<std::size_t>(n < kChunk ? n : kChunk);
        const std::size_t at = out.size();
        out.resize(at + piece);
        fetch(out.data() + at, piece);
        n -= piece;
      }
    } catch (...) {
      out.resize(before);
      throw;
    }
  }
  void skip(std::uint64_t n) {
    for (; n > 0; --n) next();
  }

 private:
  std::uint8_t next() {
    if (position_ >= limit_) throw ShortInput();
    const auto c = source_->sbumpc();
    if (c == std::char_traits<char>::eof()) throw ShortInput();
    ++position_;
    return static_cast<std::uint8_t>(c);
  }

  std::streambuf* source_;
  std::uint64_t position_ = 0;
  std::uint64_t limit_ = static_cast<std::uint64_t>(-1);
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
    // Compared without adding to the offset, which could wrap past zero.
    if (offset > out_.size() || out_.size() - offset < 4) throw ShortInput();
    for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace vemra
