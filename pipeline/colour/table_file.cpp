// Reading of the driver folder's table files (see table_file.h).
#include "pipeline/colour/table_file.h"

#include <fstream>

#include "platform/bytes.h"
#include "platform/folders.h"

namespace vemra::pipeline {

// Table files are loaded whole and then parsed from memory, with readTableHeader checking identity
// and readCurve picking curves by index. A file longer than maxBytes is cut without an error and a
// shorter one shrinks the buffer to what arrived, so the parsers test sizes themselves and return
// none when bytes are lacking.
std::optional<std::vector<std::uint8_t>> readTableFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(maxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(maxBytes));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The magic is compared over its full length, including any NUL padding it contains.
std::optional<TableHeader> readTableHeader(std::span<const std::uint8_t> bytes, std::string_view magic) {
  if (bytes.size() < kTableHeaderSize) return std::nullopt;
  ByteReader r(bytes);
  const auto head = r.take(magic.size());
  for (std::size_t i = 0; i < magic.size(); ++i)
    if (head[i] != static_cast<std::uint8_t>(magic[i])) return std::nullopt;
  r.seek(32);
  TableHeader h;
  h.kind = r.leI32();
  h.second = r.leI32();
  return h;
}

// Curves count from 0 and take 512 bytes each: curve 1 starts at 116 + 512 = 628 and needs a file
// of at least 1140 bytes.
std::optional<Curve256> readCurve(std::span<const std::uint8_t> bytes, std::size_t n) {
  const std::size_t offset = kTableHeaderSize + n * 512;
  if (bytes.size() < offset + 512) return std::nullopt;
  ByteReader r(bytes.subspan(offset, 512));
  Curve256 curve;
  for (auto& v : curve) v = r.le16();
  return curve;
}

std::string driverFile(std::string_view name) { return platform::driverFolder() + std::string(name); }

}  // namespace vemra::pipeline
