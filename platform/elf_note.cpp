// Maps the file read-only and walks its SHT_NOTE sections (falling back to its
// PT_NOTE segments when the section table is gone) for the version note.
// Every offset comes from the file, so every read goes through ByteReader.
#include "platform/elf_note.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/bytes.h"

namespace vemra::platform {
namespace {

// The explicit length keeps the closing zero byte in the view, since an ELF note counts that byte
// in its name size: seven letters and the zero make 8.
constexpr std::string_view kNoteName{"Zorvane\0", 8};
constexpr std::uint32_t kVersionNoteType = 1;
constexpr std::uint32_t kSectionNote = 7;  // SHT_NOTE
constexpr std::uint32_t kSegmentNote = 4;  // PT_NOTE

// Owns a read-only mapping of a whole file. A failure at any step leaves it empty, which mapped()
// reports. It cannot be copied, as two owners would unmap the same memory twice.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // mmap refuses a length of zero, so an empty file counts as not mapped, as does anything that
    // is not a regular file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = static_cast<const std::uint8_t*>(at);
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  bool mapped() const { return data_ != nullptr; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Reads fields of one ELF file in its class and byte order.
class ElfView {
 public:
  ElfView(std::span<const std::uint8_t> file, bool wide, Endian order)
      : file_(file), wide_(wide), order_(order) {}

  std::uint32_t word(ByteReader& in) const { return in.read<std::uint32_t>(order_); }
  // Reads a field whose width follows the file's class: 8 bytes in a 64-bit file, 4 in a 32-bit
  // one, widened so that callers handle both alike.
  std::uint64_t address(ByteReader& in) const {
    return wide_ ? in.read<std::uint64_t>(order_) : in.read<std::uint32_t>(order_);
  }
  std::uint16_t half(ByteReader& in) const { return in.read<std::uint16_t>(order_); }
  ByteReader at(std::uint64_t offset) const {
    ByteReader in(file_);
    // Compared at 64 bits before the cast, which could otherwise cut a large offset down to a
    // valid one where size_t is 32 bits.
    if (offset > file_.size()) throw ShortInput();
    in.seek(static_cast<std::size_t>(offset));
    return in;
  }
  std::span<const std::uint8_t> range(std::uint64_t offset, std::uint64_t size) const {
    // Subtracting from the file size avoids the sum offset + size, which could wrap round and pass
    // the test. The first comparison keeps the subtraction from going below zero.
    if (offset > file_.size() || size > file_.size() - offset) throw ShortInput();
    return file_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  }
  bool wide() const { return wide_; }

  // Name and description are each followed by zero bytes up to a multiple of 4.
  static void skipFill(ByteReader& in, std::uint32_t size) {
    // A size of 5 gives (4 - 1) % 4 = 3 fill bytes; a size of 8 gives 4 % 4 = 0.
    const std::size_t fill = (4 - size % 4) % 4;
    // The last note of an area may end without its fill, so the skip stops at the end of the area.
    in.skip(fill < in.remaining() ? fill : in.remaining());
  }

  // Walks the notes of one note area for ours.
  bool findNote(std::span<const std::uint8_t> area, std::uint32_t& version) const {
    ByteReader in(area);
    // A note header is three 32-bit words, 12 bytes. Each pass consumes at least these, so the
    // loop ends even when both sizes are zero; a shorter tail is ignored.
    while (in.remaining() >= 12) {
      const std::uint32_t nameSize = word(in);
      const std::uint32_t descriptionSize = word(in);
      const std::uint32_t type = word(in);
      const auto name = in.take(nameSize);
      skipFill(in, nameSize);
      const auto description = in.take(descriptionSize);
      skipFill(in, descriptionSize);
      const std::string_view nameText(reinterpret_cast<const char*>(name.data()), name.size());
      // Type numbers have meaning only under their owner's name, so both must match. Notes of
      // other owners are stepped over, and version stays untouched until a match.
      if (type == kVersionNoteType && nameText == kNoteName && description.size() >= 4) {
        ByteReader value(description);
        version = value.read<std::uint32_t>(order_);
        return true;
      }
    }
    return false;
  }

 private:
  std::span<const std::uint8_t> file_;
  bool wide_;
  Endian order_;
};

// Takes the header reader by value, so its seeks do not move the caller's. The offsets are those
// of the ELF header, 64-bit first: the section table's position, then its entry size and entry
// count, which lie side by side.
bool searchSections(const ElfView& elf, ByteReader header, std::uint32_t& version) {
  header.seek(elf.wide() ? 0x28 : 0x20);
  const std::uint64_t tableOffset = elf.address(header);
  header.seek(elf.wide() ? 0x3A : 0x2E);
  const std::uint16_t entrySize = elf.half(header);
  const std::uint16_t count = elf.half(header);
  if (tableOffset == 0 || count == 0) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Widened to 64 bits before multiplying, since two 16-bit values can overflow an int. With a
    // table at 0x1000 and 64-byte entries, entry 3 lies at 0x10C0.
    ByteReader entry = elf.at(tableOffset + std::uint64_t{i} * entrySize);
    entry.skip(4);  // name
    if (elf.word(entry) != kSectionNote) continue;
    entry.skip(elf.wide() ? 16 : 8);  // flags, address
    const std::uint64_t offset = elf.address(entry);
    const std::uint64_t size = elf.address(entry);
    if (elf.findNote(elf.range(offset, size), version)) return true;
  }
  return false;
}

// Does the same as searchSections over the program headers, which a file needs for loading and so
// keeps when its section table is stripped.
bool searchSegments(const ElfView& elf, ByteReader header, std::uint32_t& version) {
  header.seek(elf.wide() ? 0x20 : 0x1C);
  const std::uint64_t tableOffset = elf.address(header);
  header.seek(elf.wide() ? 0x36 : 0x2A);
  const std::uint16_t entrySize = elf.half(header);
  const std::uint16_t count = elf.half(header);
  if (tableOffset == 0 || count == 0) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    ByteReader entry = elf.at(tableOffset + std::uint64_t{i} * entrySize);
    if (elf.word(entry) != kSegmentNote) continue;
    if (elf.wide()) entry.skip(4);  // flags come second in 64-bit headers
    const std::uint64_t offset = elf.address(entry);
    entry.skip(elf.wide() ? 16 : 8);  // virtual and physical address
    // This is the size in the file; the size in memory comes after it and is not read, as the note
    // is taken from the file's bytes.
    const std::uint64_t size = elf.address(entry);
    if (elf.findNote(elf.range(offset, size), version)) return true;
  }
  return false;
}

}  // namespace

// Checks the magic, class byte (1 for 32-bit, 2 for 64-bit) and byte-order byte (1 little, 2 big)
// before anything else is read. Segments are searched whenever the sections hold no matching note.
// A ShortInput from either search ends the whole read as kNoteNotElf.
int readVersionNote(std::span<const std::uint8_t> file, std::uint32_t& version) {
  if (file.size() < 16 || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F') {
    return kNoteNotElf;
  }
  const bool wide = file[4] == 2;
  if ((file[4] != 1 && !wide) || (file[5] != 1 && file[5] != 2)) return kNoteNotElf;
  const ElfView elf(file, wide, file[5] == 1 ? Endian::Little : Endian::Big);
  try {
    ByteReader header(file);
    if (searchSections(elf, header, version)) return kNoteFound;
    if (searchSegments(elf, header, version)) return kNoteFound;
    return kNoteMissing;
  } catch (const ShortInput&) {
    return kNoteNotElf;
  }
}

int readVersionNote(const std::string& path, std::uint32_t& version) {
  // The mapping lasts until the return, which is long enough because the version is copied out as
  // a number.
  const MappedFile file(path);
  if (!file.mapped()) return kNoteFileNotMapped;
  return readVersionNote(file.bytes(), version);
}

}  // namespace vemra::platform
