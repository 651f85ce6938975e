// Reading and checking firmware packages.
#include "apps/firmup/firmware_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bytes.h"

namespace vemra::firmup {
namespace {

// Bytes read from the package file at a time.
constexpr std::size_t kReadBlock = 64 * 1024;

// An open file, closed when it goes.
struct Descriptor {
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  const int fd;
};

}  // namespace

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
  // Opened without waiting, so that a pipe or a device at the name answers
  // at once, and judged by what was opened, not by a look at the name before.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) {
    return {FirmwarePackage(), errno == ENOENT || errno == ENOTDIR ? PackageCheck::Missing : PackageCheck::Unreadable};
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return {FirmwarePackage(), PackageCheck::Unreadable};
  // Only a regular file is read whole: a device or a pipe might never end.
  if (!S_ISREG(info.st_mode)) return {FirmwarePackage(), PackageCheck::NotAFile};
  if (info.st_size > static_cast<off_t>(kMaxPackageBytes)) return {FirmwarePackage(), PackageCheck::TooLarge};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::vector<std::uint8_t> block(kReadBlock);
  while (true) {
    const ssize_t n = ::read(file.fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {FirmwarePackage(std::move(bytes)), PackageCheck::Unreadable};
    if (n == 0) break;
    // A file that grows while it is read is still held to the limit.
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxPackageBytes) return {FirmwarePackage(), PackageCheck::TooLarge};
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
  }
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
