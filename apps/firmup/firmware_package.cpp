// Reading and checking firmware packages.
#include "apps/firmup/firmware_package.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/bytes.h"

namespace vemra::firmup {

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return static_cast<std::uint16_t>(~crc);
}

std::pair<FirmwarePackage, PackageCheck> FirmwarePackage::read(const std::string& path) {
  if (path.empty()) return {FirmwarePackage(), PackageCheck::NoPath};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {FirmwarePackage(), errno == ENOENT || errno == ENOTDIR ? PackageCheck::Missing : PackageCheck::Unreadable};
  }
  // Only a regular file is read whole: a device or a pipe might never end.
  if (!S_ISREG(info.st_mode)) return {FirmwarePackage(), PackageCheck::NotAFile};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {FirmwarePackage(), PackageCheck::Unreadable};
  std::vector<std::uint8_t> bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    return {FirmwarePackage(), PackageCheck::Unreadable};
  }
  if (in.bad()) return {FirmwarePackage(std::move(bytes)), PackageCheck::Unreadable};
  FirmwarePackage package(std::move(bytes));
  const PackageCheck verdict = package.check();
  return {std::move(package), verdict};
}

std::uint16_t FirmwarePackage::getUInt16(int word) const {
  ByteReader r(bytes_);
  r.seek(2 * static_cast<std::size_t>(word));
  return r.be16();
}

std::uint32_t FirmwarePackage::getUInt32(int word) const {
  ByteReader r(bytes_);
  r.seek(4 * static_cast<std::size_t>(word));
  return r.be32();
}

PackageCheck FirmwarePackage::check() const {
  if (bytes_.size() < kHeaderBytes) return PackageCheck::TooShort;
  for (std::size_t i = 0; i < kModelMagic.size(); ++i) {
    if (static_cast<std::uint8_t>(~bytes_[kMagicOffset + i]) != static_cast<std::uint8_t>(kModelMagic[i])) {
      return PackageCheck::WrongMagic;
    }
  }
  if (getUInt16(kFormatWord) != kFormat) return PackageCheck::WrongFormat;
  // In 64 bits, so that a start and a length that wrap past 32 bits are not
  // taken for a range inside the file.
  const std::uint64_t start = getUInt32(kCrcStartWord);
  const std::uint64_t length = getUInt32(kCrcLengthWord);
  if (length >= bytes_.size() || start + length > bytes_.size()) return PackageCheck::BadCrcRange;
  const auto range = std::span<const std::uint8_t>(bytes_).subspan(start, length);
  if (firmup::crc16(range) != getUInt32(kCrcWord) >> 16) return PackageCheck::CrcMismatch;
  for (std::size_t row = 0; row < kComponentCount; ++row) {
    if (!component(row)) return PackageCheck::ComponentOutside;
  }
  return PackageCheck::Valid;
}

Versions FirmwarePackage::versions() const {
  Versions out{};
  for (std::size_t row = 0; row < kComponentCount; ++row) out[row] = version(row);
  return out;
}

std::optional<std::span<const std::uint8_t>> FirmwarePackage::component(std::size_t row) const {
  const Component& c = kComponents.at(row);
  if (bytes_.size() < kHeaderBytes) return std::nullopt;
  const std::uint64_t offset = getUInt32(c.offsetWord);
  const std::uint64_t size = getUInt32(c.sizeWord);
  if (offset + size > bytes_.size()) return std::nullopt;
  return std::span<const std::uint8_t>(bytes_).subspan(offset, size);
}

}  // namespace vemra::firmup
