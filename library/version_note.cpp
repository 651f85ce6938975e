// The library's version as an ELF note, so that a program can read the version
// of the installed library file without loading it (the filter does so).
// Layout: name "Zorvane", type 1, one 32-bit word: major << 16 | minor << 8 | patch.
#include <cstdint>

namespace {

struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descriptionSize;
  std::uint32_t type;
  char name[8];
  std::uint32_t version;
};

[[gnu::used, gnu::section(".note.zorvane.version"), gnu::aligned(4)]]
const VersionNote versionNote = {
    8, 4, 1, "Zorvane",
    (VEMRA_VERSION_MAJOR << 16) | (VEMRA_VERSION_MINOR << 8) | VEMRA_VERSION_PATCH};

}  // namespace
