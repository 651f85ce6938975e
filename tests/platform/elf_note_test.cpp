// The version note read from ELF files laid out field by field here (both
// classes, both byte orders, note in a section or only in a segment), from
// broken files, and from the library this build made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/build_config.h"
#include "platform/bytes.h"
#include "platform/elf_note.h"

namespace vemra::platform {
namespace {

// Builds small ELF images in memory and checks which result code and version readVersionNote gives
// for them. elfFile lays out the file header, then the note area, then one table that points back
// to the area. The byte order given to versionNote must match the one given to elfFile, because
// the description is a number in the file's own order. The bad files are made by changing the
// notes or by damaging a good image, and the last tests read by path instead of from memory.
struct Note {
  std::string name;  // with its terminating zero
  std::uint32_t type;
  std::vector<std::uint8_t> description;
};

// An ELF file holding one note area, found through a SHT_NOTE section or,
// without a section table, a PT_NOTE segment.
std::vector<std::uint8_t> elfFile(bool wide, Endian order, const std::vector<Note>& notes, bool inSection) {
  std::vector<std::uint8_t> area;
  ByteWriter a(area);
  for (const Note& note : notes) {
    // The three words before each note are 32 bits wide in both classes, and the sizes they hold
    // leave out the padding.
    a.write<std::uint32_t>(static_cast<std::uint32_t>(note.name.size()), order);
    a.write<std::uint32_t>(static_cast<std::uint32_t>(note.description.size()), order);
    a.write<std::uint32_t>(note.type, order);
    a.bytes({reinterpret_cast<const std::uint8_t*>(note.name.data()), note.name.size()});
    // Pads to a multiple of four: a 7-byte name gets (4 - 3) % 4 = 1 zero. The outer % 4 turns the
    // 4 that an 8-byte name would give into 0.
    a.zeros((4 - note.name.size() % 4) % 4);
    a.bytes(note.description);
    a.zeros((4 - note.description.size() % 4) % 4);
  }
  const std::uint64_t headerSize = wide ? 64 : 52;
  const std::uint64_t areaOffset = headerSize;
  // The table comes straight after the notes, so its offset is known before the header that names
  // it is written.
  const std::uint64_t tableOffset = areaOffset + area.size();

  std::vector<std::uint8_t> file;
  ByteWriter w(file);
  // Offsets, addresses and sizes take 8 bytes in the 64-bit class and 4 in the 32-bit one, which
  // lets one sequence of calls lay out both.
  auto address = [&](std::uint64_t v) {
    if (wide) w.write<std::uint64_t>(v, order);
    else w.write<std::uint32_t>(static_cast<std::uint32_t>(v), order);
  };
  auto half = [&](std::uint16_t v) { w.write<std::uint16_t>(v, order); };
  auto word = [&](std::uint32_t v) { w.write<std::uint32_t>(v, order); };
  w.bytes(std::vector<std::uint8_t>{0x7F, 'E', 'L', 'F', std::uint8_t(wide ? 2 : 1),
                                    std::uint8_t(order == Endian::Little ? 1 : 2), 1});
  // Seven bytes are written so far; nine zeros complete the 16-byte identification.
  w.zeros(9);
  half(3);   // shared object
  half(62);  // machine
  word(1);
  address(0);                                // entry
  // Just one of the two table offsets is non-zero, so the reader has a single way to the notes and
  // each case tests that way alone.
  address(inSection ? 0 : tableOffset);      // program headers
  address(inSection ? tableOffset : 0);      // section headers
  word(0);                                   // flags
  half(static_cast<std::uint16_t>(headerSize));
  half(wide ? 56 : 32);
  half(inSection ? 0 : 1);
  half(wide ? 64 : 40);
  half(inSection ? 2 : 0);
  // No section name table is given, so the note section can be recognised only by its type.
  half(0);
  w.bytes(area);
  if (inSection) {
    w.zeros(wide ? 64 : 40);  // the null section
    word(0);                  // name
    word(7);                  // SHT_NOTE
    address(2);               // flags: allocated
    address(0);               // address
    address(areaOffset);
    address(area.size());
    word(0);
    word(0);
    address(4);
    address(0);
  } else {
    word(4);  // PT_NOTE
    // The flags word follows the type in a 64-bit program header but comes after the sizes in a
    // 32-bit one, hence the two conditional writes.
    if (wide) word(4);
    address(areaOffset);
    address(0);
    address(0);
    address(area.size());
    address(area.size());
    if (!wide) word(4);
    address(4);
  }
  return file;
}

std::vector<std::uint8_t> versionWord(std::uint32_t v, Endian order) {
  std::vector<std::uint8_t> bytes;
  ByteWriter(bytes).write<std::uint32_t>(v, order);
  return bytes;
}

// The explicit length keeps the terminating zero in the name; built from the literal alone, the
// string would stop before it.
const Note buildId{std::string("GNU\0", 4), 3, std::vector<std::uint8_t>(20, 0xAB)};

Note versionNote(std::uint32_t v, Endian order) {
  return {std::string("Zorvane\0", 8), 1, versionWord(v, order)};
}

TEST(VersionNote, FoundInEveryClassOrderAndPlace) {
  struct Case {
    const char* name;
    bool wide;
    Endian order;
    bool inSection;
  };
  const Case cases[] = {
      {"64-bit little-endian section", true, Endian::Little, true},
      {"64-bit big-endian section", true, Endian::Big, true},
      {"32-bit little-endian section", false, Endian::Little, true},
      {"32-bit big-endian section", false, Endian::Big, true},
      {"64-bit segment only", true, Endian::Little, false},
      {"32-bit big-endian segment only", false, Endian::Big, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The build id comes first, so the reader has to step over a foreign note, with its name and
    // 20-byte description, to reach the version.
    const auto file = elfFile(c.wide, c.order, {buildId, versionNote(0x020103, c.order)}, c.inSection);
    std::uint32_t version = 0;
    EXPECT_EQ(kNoteFound, readVersionNote(file, version));
    // The three low bytes differ, so a value read in the wrong order would show: 0x020103 would
    // become 0x03010200.
    EXPECT_EQ(0x020103u, version);
  }
}

TEST(VersionNote, ResultCodesOfBadFiles) {
  const auto good = elfFile(true, Endian::Little, {versionNote(1, Endian::Little)}, true);
  auto truncated = good;
  // The image is 64 + 24 + 128 = 216 bytes with its section table at 88, so the cut to 186 falls
  // inside the second entry.
  truncated.resize(good.size() - 30);  // the section table runs past the end
  auto badClass = good;
  // Byte 4 holds the class, for which only 1 (32-bit) and 2 (64-bit) are defined.
  badClass[4] = 3;
  const std::string text = "#!/bin/sh\necho not a library\n";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
  };
  const Case cases[] = {
      {"no note of ours", elfFile(true, Endian::Little, {buildId}, true), kNoteMissing},
      {"our name, other type", elfFile(true, Endian::Little, {{std::string("Zorvane\0", 8), 2, {1, 2, 3, 4}}}, true), kNoteMissing},
      {"other name, our type", elfFile(true, Endian::Little, {{std::string("Zorvan\0", 7), 1, {1, 2, 3, 4}}}, true), kNoteMissing},
      {"short description", elfFile(true, Endian::Little, {{std::string("Zorvane\0", 8), 1, {1, 2}}}, true), kNoteMissing},
      {"no tables", elfFile(true, Endian::Little, {}, true), kNoteMissing},
      {"not ELF", std::vector<std::uint8_t>(text.begin(), text.end()), kNoteNotElf},
      {"unknown class", badClass, kNoteNotElf},
      {"truncated", truncated, kNoteNotElf},
      {"four bytes", {0x7F, 'E', 'L', 'F'}, kNoteNotElf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t version = 0xDEAD;
    EXPECT_EQ(c.expected, readVersionNote(c.bytes, version));
  }
}

TEST(VersionNote, FilesThatCannotBeMapped) {
  std::uint32_t version = 0;
  EXPECT_EQ(kNoteFileNotMapped, readVersionNote("/nonexistent/libVemraApi.so", version));
  // A directory exists but cannot be mapped as a file.
  EXPECT_EQ(kNoteFileNotMapped, readVersionNote("/tmp", version));
  // The process id keeps test runs at the same time from sharing the file.
  const auto empty =
      std::filesystem::temp_directory_path() / ("vemra-empty-library-" + std::to_string(::getpid()) + ".so");
  std::ofstream(empty).close();
  // mmap refuses a length of zero, so an empty file counts as not mapped, not as not ELF.
  EXPECT_EQ(kNoteFileNotMapped, readVersionNote(empty.string(), version));
  std::filesystem::remove(empty);
}

TEST(VersionNote, BuiltLibraryCarriesItsVersion) {
  std::uint32_t version = 0;
  ASSERT_EQ(kNoteFound, readVersionNote(VEMRA_BINARY_DIR "/library/libVemraApi.so", version));
  // The note packs one byte each for minor and patch below the major number, so 2.1.3 would be
  // 0x020103.
  EXPECT_EQ(std::uint32_t{VEMRA_VERSION_MAJOR << 16 | VEMRA_VERSION_MINOR << 8 | VEMRA_VERSION_PATCH}, version);
}

}  // namespace
}  // namespace vemra::platform
