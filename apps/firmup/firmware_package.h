// The firmware package file ("zwf") as the update reads it: the model magic,
// the format word, a CRC-16 over a range that the header states, and the
// table of the six components it carries (version, data offset and size of
// each). Numbers are big-endian; a word index w names the 32-bit number at
// byte 4w (the 16-bit number at byte 2w).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/firmup/ids_keys.h"

namespace vemra::firmup {

// One firmware component: the type it is sent under and the word indices of
// its three header fields.
struct Component {
  std::uint32_t type;
  int versionWord;
  int offsetWord;
  int sizeWord;
  Ids nameKey;
};

inline constexpr std::size_t kComponentCount = 6;
inline constexpr std::array<Component, kComponentCount> kComponents = {{
    {1, 104, 151, 162, Ids::IDS_FIRM_MAIN},
    {2, 109, 168, 173, Ids::IDS_FIRM_ACTUATOR},
    {3, 121, 179, 184, Ids::IDS_FIRM_MESSAGE},
    {5, 132, 189, 204, Ids::IDS_FIRM_TEST},
    {6, 139, 215, 224, Ids::IDS_FIRM_HEAD},
    {7, 145, 229, 239, Ids::IDS_FIRM_LCD},
}};
// Row of the main component, whose version every component is sent with.
inline constexpr std::size_t kMainComponent = 0;
// The installed version of every component in demo mode (0.01.0000).
inline constexpr std::uint32_t kDemoInstalledVersion = 0x10000;

using Versions = std::array<std::uint32_t, kComponentCount>;

// Header bytes every package has: up to the end of the last size word.
inline constexpr std::size_t kHeaderBytes = 960;
// The largest package read: well above the firmware of every board together.
inline constexpr std::size_t kMaxPackageBytes = 128u << 20;
inline constexpr int kFormatWord = 57;  // 16-bit, byte 114
inline constexpr std::uint16_t kFormat = 0x0400;
inline constexpr std::size_t kMagicOffset = 116;
inline constexpr std::string_view kModelMagic = "KQMV902";  // stored complemented
inline constexpr int kCrcStartWord = 71;                    // byte 284
inline constexpr int kCrcLengthWord = 83;                   // byte 332
inline constexpr int kCrcWord = 96;                         // byte 384: the CRC in its upper half

// CRC-16/GENIBUS: polynomial 0x1021, initial 0xFFFF, no reflection, result
// complemented ("123456789" gives 0xD64E, no bytes 0).
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

// Why a package was refused; the wizard tells the operator one thing for all.
enum class PackageCheck {
  Valid,
  NoPath,
  Missing,   // nothing by that name
  NotAFile,  // a directory, a device, a pipe
  Unreadable,
  TooShort,  // fewer than kHeaderBytes
  WrongMagic,
  WrongFormat,
  BadCrcRange,  // not inside the file
  CrcMismatch,
  ComponentOutside,  // a component's data runs past the end of the file
  TooLarge,          // more than kMaxPackageBytes
};

class FirmwarePackage {
 public:
  FirmwarePackage() = default;
  explicit FirmwarePackage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // The file whole, with the verdict on it. The bytes are those read, also
  // when the check fails (none when nothing could be read).
  static std::pair<FirmwarePackage, PackageCheck> read(const std::string& path);
  // The checks on bytes already read.
  PackageCheck check() const;

  // Big-endian reads by word index; a word past the end throws
  // std::out_of_range (a package that passed its check holds every word of
  // the component table).
  std::uint16_t getUInt16(int word) const;
  std::uint32_t getUInt32(int word) const;
  // The CRC of all bytes.
  std::uint16_t crc16() const { return firmup::crc16(bytes_); }

  // The version of a component of the table.
  std::uint32_t version(std::size_t row) const { return getUInt32(kComponents.at(row).versionWord); }
  // The versions of all six, in table order.
  Versions versions() const;
  // A component's data; none when its range does not lie in the file.
  std::optional<std::span<const std::uint8_t>> component(std::size_t row) const;

  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vemra::firmup
