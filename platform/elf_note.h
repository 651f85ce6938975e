// The version of a library file, read from the "Zorvane" ELF note that the
// library carries, without loading the library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vemra::platform {

// Results of readVersionNote.
inline constexpr int kNoteFound = 0;
inline constexpr int kNoteFileNotMapped = -1;   // missing, unreadable or empty file
inline constexpr int kNoteNotElf = -2;          // not an ELF file (or a broken one)
inline constexpr int kNoteMissing = -3;         // no "Zorvane" note of type 1

// Reads the note's 32-bit word (major << 16 | minor << 8 | patch).
int readVersionNote(const std::string& path, std::uint32_t& version);
// The same over the bytes of an ELF file (32- or 64-bit, either byte order).
int readVersionNote(std::span<const std::uint8_t> file, std::uint32_t& version);

}  // namespace vemra::platform
