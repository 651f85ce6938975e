// Helpers for writing expected wire bytes out by hand in the communication tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "comm/control_job.h"

namespace QzBidi::test {

using Bytes = std::vector<std::uint8_t>;

// Joins hand-written byte runs into one buffer.
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// A control start block written out: ESC |10@, type 0C, kind 43, 00, the id.
inline Bytes StartBlock(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return Join({{0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x43, 0x00, b0, b1, b2, b3}, Zeros(20)});
}
// A control end block written out: ESC |10$, 00, 00 00, the id, four zeros.
inline Bytes EndBlock(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return {0x1B, 0x7C, 0x31, 0x30, 0x24, 0x00, 0x00, 0x00, b0, b1, b2, b3, 0x00, 0x00, 0x00, 0x00};
}
// The padded request job around hand-written record bytes (the fill to 10240).
inline Bytes PaddedJob(const Bytes& start, const Bytes& records, const Bytes& end) {
  Bytes job = Join({Zeros(2432), start, records, end, Zeros(2048)});
  job.resize(job.size() + 10240 - job.size() % 10240, 0);
  return job;
}

// A reply job of job id 1 holding the given records.
inline RundoJob ReplyJob(std::vector<Command> commands) { return {{0x0C, 0x43, 1}, std::move(commands), {0, 1}}; }

}  // namespace QzBidi::test
