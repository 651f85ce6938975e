// Byte reader and writer: field order, bounds and fixed-width text.
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace vemra {
namespace {

// Checks the reader and writer against literal bytes instead of against each other, so a mistake
// shared by both cannot cancel out. Fields are taken in sequence from a moving position, and input
// that ends too soon is reported as ShortInput. The stream tests reuse the span test's bytes and
// expect the same values.
TEST(ByteReader, ReadsBothByteOrdersFromHandWrittenBytes) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04};
  ByteReader r(bytes);
  EXPECT_EQ(r.be32(), 0x12345678u);
  // FF FE read high byte first is 0xFFFE, or 65534, which as a signed 16-bit value is 65534 -
  // 65536 = -2.
  EXPECT_EQ(r.beI16(), -2);
  EXPECT_EQ(r.le32(), 0x04030201u);
  EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, RefusesToReadPastTheEndAndKeepsItsPlace) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ByteReader r(bytes);
  EXPECT_THROW(r.be32(), ShortInput);
  EXPECT_EQ(r.position(), 0u);
  // The refused be32 consumed nothing, so this read still starts at the first byte. It leaves one
  // byte, too few for skip(2).
  EXPECT_EQ(r.be16(), 0x0102);
  EXPECT_THROW(r.skip(2), ShortInput);
  EXPECT_THROW(r.seek(4), ShortInput);
}

TEST(ByteReader, TextStopsAtZeroOrWidth) {
  const std::vector<std::uint8_t> bytes = {'a', 'b', 0, 'x', 'c', 'd', 'e', 'f'};
  ByteReader r(bytes);
  EXPECT_EQ(r.text(4), "ab");
  // The first field uses up all four bytes although its text ends at the zero, so 'x' is dropped.
  // The second fills its width and has no terminator.
  EXPECT_EQ(r.text(4), "cdef");
}

TEST(ByteWriter, WritesFieldsInTheirOrderAndPatchesLengths) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be16(0x2323);
  w.be32(0);
  w.le32(0x01020304);
  w.text("abcdef", 4);
  w.text("z", 3);
  // Offset 2 is the zero placeholder written after the two bytes of be16; patching overwrites it
  // without moving what follows.
  w.patchBe32(2, 0xA0B0C0D0);
  const std::vector<std::uint8_t> expected = {0x23, 0x23, 0xA0, 0xB0, 0xC0, 0xD0, 0x04, 0x03, 0x02, 0x01,
                                              'a',  'b',  'c',  'd',  'z',  0,    0};
  EXPECT_EQ(out, expected);
  // The output is 17 bytes long, and four bytes from offset 15 would need 19.
  EXPECT_THROW(w.patchBe32(15, 1), ShortInput);
}

TEST(ByteWriter, PatchAtAnOffsetNearTheTopOfTheRangeIsRefused) {
  // offset + 4 wraps past zero for these; the check must not let them through.
  std::vector<std::uint8_t> out(8, 0);
  ByteWriter w(out);
  for (const std::size_t offset : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 3}) {
    EXPECT_THROW(w.patchBe32(offset, 1), ShortInput) << offset;
  }
  EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0));
}


// A stream buffer over fixed bytes that fails loudly when asked for a byte past
// them, as a socket would block: it shows the reader never asks for more than
// the fields need.
class ExactBytes : public std::streambuf {
 public:
  explicit ExactBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    char* begin = reinterpret_cast<char*>(bytes_.data());
    // The get area covers all of bytes_, so underflow is reached only once every byte has been
    // consumed.
    setg(begin, begin, begin + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("asked for a byte past the data"); }

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(StreamByteReader, ReadsTheSameFieldsAsTheSpanFormAndStopsAtTheLastOne) {
  ExactBytes source({0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04});
  StreamByteReader r(source);
  EXPECT_EQ(r.peek(), 0x12);
  EXPECT_EQ(r.be32(), 0x12345678u);
  EXPECT_EQ(r.beI16(), -2);
  EXPECT_EQ(r.le32(), 0x04030201u);
  EXPECT_EQ(r.position(), 10u);
  EXPECT_THROW(r.u8(), std::runtime_error) << "the eleventh byte is asked for only when wanted";
}

TEST(StreamByteReader, EndOfStreamAndLimitAreShortInput) {
  std::istringstream in(std::string("\x01\x02\x03\x04\x05", 5));
  StreamByteReader r(in);
  r.limit(3);
  std::vector<std::uint8_t> out;
  EXPECT_THROW(r.appendTo(out, 4), ShortInput) << "more than the limit allows";
  r.appendTo(out, 3);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(r.peek(), -1) << "the limit reads as the end";
  // A limit counts from the current position: at position 3, two more bytes admit 04 and 05.
  r.limit(2);
  EXPECT_EQ(r.be16(), 0x0405);
  EXPECT_TRUE(r.atEnd());
  r.limit(10);
  EXPECT_TRUE(r.atEnd());
  EXPECT_THROW(r.u8(), ShortInput);
}

TEST(StreamByteReader, LimitPastTheCountingRangeIsNoLimit) {
  std::istringstream in(std::string("\x01\x02\x03", 3));
  StreamByteReader r(in);
  // Position must be above 0 here, or adding UINT64_MAX would not wrap.
  EXPECT_EQ(r.u8(), 1);
  r.limit(UINT64_MAX);  // position + n would wrap to 0, below the position
  EXPECT_EQ(r.peek(), 2);
  EXPECT_EQ(r.be16(), 0x0203);
  EXPECT_THROW(r.u8(), ShortInput) << "the stream's own end still counts";
}

TEST(StreamByteReader, GarbledLengthFailsWithoutAllocatingIt) {
  std::istringstream in(std::string(100, 'x'));
  StreamByteReader r(in);
  std::vector<std::uint8_t> out;
  EXPECT_THROW(r.appendTo(out, 0xFFFFFFFFull), ShortInput);
  // Capacity below 1 MiB shows that the claimed length of almost 4 GiB was not reserved up front.
  EXPECT_LT(out.capacity(), 1u << 20);
}

}  // namespace
}  // namespace vemra
