// Reading shared by the job port and the control channel: the "@@" frame head
// (marker, 16-bit code, 32-bit length), the splitting of a payload into pieces
// through one fixed buffer, and the rule that input ending early is a malformed
// reply. Private to comm/.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "comm/control_job.h"
#include "comm/error.h"
#include "platform/bytes.h"

namespace QzBidi::frames {

inline constexpr std::uint8_t kFrameMark = '@';

struct FrameHead {
  std::uint16_t code = 0;      // the job port sends 00 00 here and ignores it on replies
  std::uint64_t length = 0;    // bytes after the head
};

// Scans for the first "@" followed by "@" (everything before is consumed
// unread), then reads the code and the length. Input ending on the way is
// ShortInput.
template <typename Reader>
FrameHead ParseFrameHead(Reader& r) {
  bool after_mark = false;
  for (;;) {
    const std::uint8_t b = r.u8();
    if (after_mark && b == kFrameMark) break;
    after_mark = b == kFrameMark;
  }
  FrameHead head;
  head.code = r.be16();
  head.length = r.be32();
  return head;
}

// Reads a payload of `length` bytes through one buffer: length / kPieceSize
// whole pieces, then the rest (possibly none), each handed to f when `deliver`
// is set, then the end mark (code, nullptr, 0). Memory stays the same for any
// length; a piece cut short is ShortInput (pieces handed over stay handed over).
template <typename Reader>
void ReadInPieces(Reader& r, unsigned int code, std::uint64_t length, const PieceCallback& f, bool deliver) {
  std::array<std::uint8_t, kPieceSize> piece;
  const std::uint64_t whole = length / kPieceSize;
  for (std::uint64_t i = 0; i <= whole; ++i) {
    const std::size_t size = i < whole ? kPieceSize : static_cast<std::size_t>(length % kPieceSize);
    r.readInto(std::span(piece.data(), size));
    if (deliver) f(code, piece.data(), size);
  }
  if (deliver) f(code, nullptr, 0);
}

// Runs a parse and reports input that ends early as a malformed reply (1006).
// A link's own exceptions (a time-out) pass through unchanged.
template <typename Parse>
auto AsReply(Parse parse) {
  try {
    return parse();
  } catch (const vemra::ShortInput&) {
    throw Error::IncorrectResponse(nullptr);
  }
}

}  // namespace QzBidi::frames
