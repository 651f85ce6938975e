// Trimming, PackBits, zlib and dot counting of plane lines. These run once per
// plane and line of a page, so they scan eight bytes at a time where they can.
#include "pipeline/stream/line_coding.h"

#include <bit>
#include <cstring>
#include <new>

namespace vemra::pipeline {
namespace {

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Index (in memory order) of the first zero byte of a word loaded from
// memory, or 8 when no byte is zero.
std::size_t firstZeroByte(std::uint64_t v) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t zeros = ~(((v & low7) + low7) | v | low7);  // 0x80 in each zero byte, exactly
  if (zeros == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8;
  return static_cast<std::size_t>(__builtin_clzll(zeros)) / 8;
}

std::size_t leadingZeroBytes(std::span<const std::uint8_t> line) {
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i + 8 <= n && load64(line.data() + i) == 0) i += 8;
  while (i < n && line[i] == 0) ++i;
  return i;
}

std::size_t trailingZeroBytes(std::span<const std::uint8_t> line) {
  std::size_t n = line.size();
  while (n >= 8 && load64(line.data() + n - 8) == 0) n -= 8;
  while (n > 0 && line[n - 1] == 0) --n;
  return line.size() - n;
}

// Per byte: the 2-bit pixel counts of values 3, 2 and 1, packed in 21-bit
// lanes so that one addition per byte counts all three sizes.
constexpr int kLane = 21;
constexpr std::array<std::uint64_t, 256> makeDropTable() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint64_t packed = 0;
    for (int shift = 0; shift < 8; shift += 2) {
      const unsigned v = (b >> shift) & 3u;
      if (v == 3) packed += 1;
      if (v == 2) packed += std::uint64_t{1} << kLane;
      if (v == 1) packed += std::uint64_t{1} << (2 * kLane);
    }
    table[b] = packed;
  }
  return table;
}
constexpr auto kDropTable = makeDropTable();
// A lane takes at most 4 a byte; flush well before 2^21.
constexpr std::size_t kBytesPerFlush = (std::size_t{1} << kLane) / 4 - 1;

// Per mask value (low three bits) and byte: the byte with the masked drop
// sizes cleared.
constexpr std::array<std::array<std::uint8_t, 256>, 8> makeMaskTables() {
  std::array<std::array<std::uint8_t, 256>, 8> tables{};
  for (unsigned mask = 0; mask < 8; ++mask) {
    for (unsigned b = 0; b < 256; ++b) {
      unsigned out = 0;
      for (int shift = 0; shift < 8; shift += 2) {
        const unsigned v = (b >> shift) & 3u;
        if (v != 0 && (mask & (1u << (v - 1))) != 0) out |= v << shift;
      }
      tables[mask][b] = static_cast<std::uint8_t>(out);
    }
  }
  return tables;
}
constexpr auto kMaskTables = makeMaskTables();

}  // namespace

TrimmedLine trimLine(std::span<const std::uint8_t> line, bool twoBitPixels) {
  std::size_t lead = leadingZeroBytes(line);
  if (lead == line.size()) return {line.size(), 0};
  std::size_t trail = trailingZeroBytes(line);
  if (twoBitPixels) {
    lead &= ~std::size_t{1};
    trail &= ~std::size_t{1};
  }
  return {lead, line.size() - trail};
}

std::optional<std::size_t> packBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t n = in.size();
  const std::size_t limit = n < out.size() ? n : out.size();
  std::size_t o = 0;
  std::size_t literalStart = 0;  // first byte not yet coded
  std::size_t i = 0;
  // Writes in[literalStart, end) as literal groups of at most 128 bytes.
  auto flushLiterals = [&](std::size_t end) {
    while (literalStart < end) {
      const std::size_t count = end - literalStart < 128 ? end - literalStart : 128;
      if (o + 1 + count > limit) return false;
      out[o++] = static_cast<std::uint8_t>(count - 1);
      std::memcpy(out.data() + o, in.data() + literalStart, count);
      o += count;
      literalStart += count;
    }
    return true;
  };
  while (i + 2 < n) {
    if (i + 10 <= n) {
      // Eight positions at a time: the first where three equal bytes start.
      const std::uint64_t x = load64(in.data() + i), y = load64(in.data() + i + 1), z = load64(in.data() + i + 2);
      const std::size_t first = firstZeroByte((x ^ y) | (x ^ z));
      if (first == 8) {
        i += 8;
        continue;
      }
      i += first;
    } else if (in[i + 1] != in[i] || in[i + 2] != in[i]) {
      ++i;
      continue;
    }
    const std::uint8_t v = in[i];
    std::size_t run = 3;
    while (i + run < n && run < 127 && in[i + run] == v) ++run;
    if (!flushLiterals(i)) return std::nullopt;
    if (o + 2 > limit) return std::nullopt;
    out[o++] = static_cast<std::uint8_t>(1 - static_cast<int>(run));
    out[o++] = v;
    i += run;
    literalStart = i;
  }
  if (!flushLiterals(n)) return std::nullopt;
  if (o >= n) return std::nullopt;
  return o;
}

bool codingPays(std::size_t codedSize, std::size_t rawSize, int thresholdPercent) {
  const std::uint64_t limit = static_cast<std::uint64_t>(rawSize) * static_cast<std::uint64_t>(thresholdPercent) / 100;
  return codedSize < limit;
}

ZlibLineCoder::ZlibLineCoder() {
  if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
}

ZlibLineCoder::~ZlibLineCoder() { deflateEnd(&stream_); }

std::optional<std::size_t> ZlibLineCoder::code(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (deflateReset(&stream_) != Z_OK) return std::nullopt;
  // zlib's interface takes non-const input; it does not write through it.
  stream_.next_in = const_cast<Bytef*>(in.data());
  stream_.avail_in = static_cast<uInt>(in.size());
  stream_.next_out = out.data();
  stream_.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
  return out.size() - stream_.avail_out;
}

void applyDropMask(std::span<std::uint8_t> line, unsigned dropMask) {
  const auto& table = kMaskTables[dropMask & 7u];
  for (auto& b : line) b = table[b];
}

void countDots(std::span<const std::uint8_t> line, bool twoBitPixels, DotCounts& counts) {
  const std::uint8_t* p = line.data();
  std::size_t n = line.size();
  if (!twoBitPixels) {
    std::uint64_t dots = 0;
    while (n >= 8) {
      dots += static_cast<std::uint64_t>(__builtin_popcountll(load64(p)));
      p += 8;
      n -= 8;
    }
    while (n-- > 0) dots += static_cast<std::uint64_t>(__builtin_popcount(*p++));
    counts[0] += static_cast<std::uint32_t>(dots);
    return;
  }
  constexpr std::uint64_t laneMask = (std::uint64_t{1} << kLane) - 1;
  while (n > 0) {
    std::size_t chunk = n < kBytesPerFlush ? n : kBytesPerFlush;
    n -= chunk;
    std::uint64_t packed = 0;
    while (chunk >= 8) {
      if (load64(p) != 0) {
        for (int k = 0; k < 8; ++k) packed += kDropTable[p[k]];
      }
      p += 8;
      chunk -= 8;
    }
    while (chunk-- > 0) packed += kDropTable[*p++];
    counts[0] += static_cast<std::uint32_t>(packed & laneMask);
    counts[1] += static_cast<std::uint32_t>((packed >> kLane) & laneMask);
    counts[2] += static_cast<std::uint32_t>((packed >> (2 * kLane)) & laneMask);
  }
}

}  // namespace vemra::pipeline
