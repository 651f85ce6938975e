// vemra-preview PRINT-FILE OUT.png: copies the preview image of a print file
// (the PNG that its page-trailer record 0x65 carries) into a file, so that a
// person can look at what a job will print.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/bytes.h"
#include "platform/staged_file.h"

namespace {

constexpr std::size_t kLeadingZeros = 2432;
constexpr std::size_t kStartBlock = 32;
constexpr std::uint16_t kPreviewRecord = 0x65;

// Walks the records after the start block up to the preview record.
bool findPreview(const std::vector<std::uint8_t>& data, std::span<const std::uint8_t>& png) {
  vemra::ByteReader reader(data);
  reader.skip(kLeadingZeros + kStartBlock);
  while (reader.remaining() >= 8) {
    if (reader.u8() != '#' || reader.u8() != '#') return false;  // the end block or damage
    const std::uint16_t code = reader.be16();
    const std::uint32_t length = reader.be32();
    const auto payload = reader.take(length);
    reader.skip((4 - length % 4) % 4);
    if (code == kPreviewRecord) {
      png = payload;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PRINT-FILE OUT.png\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
  std::span<const std::uint8_t> png;
  try {
    if (!findPreview(data, png)) {
      std::fprintf(stderr, "%s: no preview record\n", argv[1]);
      return 1;
    }
  } catch (const vemra::ShortInput&) {
    std::fprintf(stderr, "%s: not a complete print file\n", argv[1]);
    return 1;
  }
  vemra::platform::StagedFile out(argv[2]);
  if (!out.Write({reinterpret_cast<const char*>(png.data()), png.size()}) || !out.Commit()) {
    std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(out.Error()));
    return 1;
  }
  return 0;
}
