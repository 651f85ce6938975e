// A stored print file read and written one command at a time: the NUL runs,
// job blocks and "##" records that the print-data stream is made of. Every
// print-file editor copies its inputs to its outputs through these classes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "printfile/edit_files.h"

namespace vemra::printfile {

// Owner of one standard-I/O stream.
class TFile {
 public:
  TFile() = default;
  ~TFile() { Close(); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens a file for reading; 1 on success, 0 on failure. A file is read
  // only when it is a regular file (opened without waiting), and no further
  // than the size it had when it was opened.
  int Open(const char* path);
  // Writes through a copy of a caller's descriptor, a staged file's
  // (platform/staged_file.h); 1 on success, 0 on failure.
  int OpenDescriptor(int fd);
  // False when the stream could not be closed (its last bytes may be lost).
  bool Close();
  // False when buffered writes could not be written out.
  bool Flush();
  bool IsOpen() const { return stream_ != nullptr; }
  std::size_t Read(void* buffer, std::size_t length);
  std::size_t Write(const void* data, std::size_t length);
  // The new position, or -1 when the stream cannot seek there.
  std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t GetPosition();
  // The stream's length; the position is kept.
  std::int64_t GetLength();
  // The file opened for reading.
  const FileId& Identity() const { return identity_; }

 private:
  FILE* stream_ = nullptr;
  FileId identity_;
  std::int64_t position_ = 0;  // of a file opened for reading
  std::int64_t end_ = -1;      // where reading stops; -1 for a file opened for writing
};

// A fixed-capacity byte buffer with a logical size and big-endian accessors
// that never reach past that size: reads beyond it give 0, writes beyond it
// are dropped.
class TByteArray {
 public:
  static constexpr std::size_t kDefaultCapacity = 65536;

  explicit TByteArray(std::size_t capacity = kDefaultCapacity);
  ~TByteArray();
  TByteArray(const TByteArray&) = delete;
  TByteArray& operator=(const TByteArray&) = delete;

  std::uint8_t* GetData() { return data_.get(); }
  const std::uint8_t* GetData() const { return data_.get(); }
  int GetSize() const { return static_cast<int>(size_); }
  std::size_t GetCapacity() const { return capacity_; }

  // size = min(n, capacity); a negative n is 0.
  void SetSize(std::int64_t n);
  void RemoveAll() { size_ = 0; }
  // Zeroes the first size bytes.
  void Clear();
  // size = min(n, capacity), then that many bytes from source.
  void Copy(std::int64_t n, const std::uint8_t* source);
  // Takes another buffer's contents and size (at most this capacity).
  void Copy(const TByteArray& other);

  // The byte at i within the size, else the buffer's first byte.
  std::uint8_t& operator[](int i);
  std::uint8_t GetByte(int i) const;
  std::uint16_t GetWord(int i) const;
  std::uint32_t GetDWord(int i) const;
  void SetByte(int i, std::uint8_t v);
  void SetWord(int i, std::uint16_t v);
  void SetDWord(int i, std::uint32_t v);

 private:
  // True when width bytes from i lie within the size.
  bool Holds(int i, int width) const;

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

// What a CQopCmd command is, by its first byte (and the ESC block's marker).
enum CommandKind : int {
  kNulRun = -1,
  kStartBlock = -2,  // ESC "|10@"
  kEndBlock = -3,    // ESC "|10$"
  kOtherBlock = -4,  // ESC with another marker
  kNoCommand = -5,   // nothing read
};

// Opcodes of the records the edits look at.
namespace record {
inline constexpr int kPlatenSize = 0x04;
inline constexpr int kHeadMove = 0x08;  // the header's last record
inline constexpr int kCompression = 0x0B;
inline constexpr int kDriverSettings2 = 0x2C;
inline constexpr int kDriverSettings = 0x2D;
inline constexpr int kGraphicStart = 0x50;
inline constexpr int kGraphicEnd = 0x51;
inline constexpr int kDotCounts = 0x53;
inline constexpr int kJobLayout = 0x54;
inline constexpr int kLineNumber = 0x56;
inline constexpr int kPreview = 0x65;
inline constexpr int kLayerInk = 0x73;
inline constexpr int kFastMode = 0x90;
inline constexpr int kSpecialDotCounts = 0xA6;

// Raster planes: black, yellow, cyan, magenta; white; the alternative colour
// planes; special inks.
constexpr bool IsColourPlane(int op) { return op >= 0x57 && op <= 0x5A; }
constexpr bool IsWhitePlane(int op) { return op >= 0x5B && op <= 0x64; }
constexpr bool IsAlternativePlane(int op) { return op >= 0x93 && op <= 0x96; }
constexpr bool IsSpecialPlane(int op) { return op >= 0xAB && op <= 0xAE; }
constexpr bool IsRaster(int op) {
  return IsColourPlane(op) || IsWhitePlane(op) || IsAlternativePlane(op) || IsSpecialPlane(op);
}
}  // namespace record

// Fields the edit functions read and rewrite, as offsets in a record's body.
inline constexpr int kPlatenWidthAt = 2, kPlatenHeightAt = 4;  // platen size (0x04)
inline constexpr int kReversalAt = 14;                         // driver settings 2 (0x2C)
inline constexpr int kPassTimeAt = 14, kWhitenessAt = 23;      // driver settings (0x2D)
inline constexpr int kWhiteVolumeAt = 128;                     // dot counts (0x53)

// Codes of reading a command (0 or a byte count on success).
enum CommandCode : int {
  kOpenFailed = -101,
  kWriteFailed = -105,  // an output took fewer bytes than it was given
  kShortMarker = -201,
  kShortStartBlock = -202,
  kShortLongStartBlock = -203,
  kShortEndBlock = -204,
  kShortRecordHead = -205,
  kShortRecordBody = -206,
  kNoCommandByte = -301,
};

// Sees every command a CQopCmd writes, at the output position where it starts.
class CommandWatcher {
 public:
  virtual void Writing(std::uint64_t position, const TByteArray& head, const TByteArray& body) = 0;

 protected:
  ~CommandWatcher() = default;
};

// One print file and its current command: a head buffer (the NUL run, the
// five-byte ESC marker or the eight-byte record head) and a body buffer (the
// block's 11 or 27 bytes, or the record body rounded up to 4 bytes).
class CQopCmd {
 public:
  // The largest record body a command can hold. Raster records stay below
  // 64 KiB; the preview record of a large platen can pass it, so the body
  // has room to spare.
  static constexpr std::size_t kBodyCapacity = 1u << 20;
  static constexpr int kEscMarkerSize = 5;
  static constexpr int kRecordHeadSize = 8;

  CQopCmd();
  ~CQopCmd();
  CQopCmd(const CQopCmd&) = delete;
  CQopCmd& operator=(const CQopCmd&) = delete;

  // For reading; 0 or -101. Outputs are never opened by name: an editor
  // writes into staged files, put in place only when whole.
  int Open(const char* path);
  // For writing, through a copy of the caller's descriptor; 0 or -101.
  // Writes return the byte count, or -105 when the output took fewer bytes.
  int OpenDescriptor(int fd);
  int Close();
  // Back to the start of the file with both buffers empty.
  int Reset();
  // To a position noted with GetPosition, with both buffers empty; 0, or -1
  // when the stream cannot seek there.
  int Seek(std::int64_t position);

  // The next command into head and body: its length, 0 at the end of the
  // file, or a negative code.
  int ReadCommand();
  int Read() { return ReadCommand(); }

  // Writes this object's command, another's, or a buffer's logical bytes.
  int WriteCommand();
  int WriteCommand(const CQopCmd& other);
  // A command kept apart from any CQopCmd: its head and body.
  int WriteCommand(const TByteArray& head, const TByteArray& body) { return Put(head, body); }
  int WriteBuff(const TByteArray& buffer);
  int Write() { return WriteCommand(); }
  int Write(const CQopCmd& other) { return WriteCommand(other); }
  int Write(const TByteArray& buffer) { return WriteBuff(buffer); }
  // Takes over another object's current head and body.
  int CopyCommand(const CQopCmd& other);
  int Copy(const CQopCmd& other) { return CopyCommand(other); }

  // Builds and writes a compression record (0 none, 1 PackBits, 2 zlib).
  int WriteCompMode(int type);
  int WriteCommand_Compress(int type) { return WriteCompMode(type); }
  // Builds and writes a line-number record.
  int WriteLineNo(int line);
  int WriteCommand_LineNo(int line) { return WriteLineNo(line); }
  // Zero fill to a multiple of 2048 bytes and one more 2048-byte block.
  int WriteLast();
  int WriteLastNULL() { return WriteLast(); }

  // size = min(n, capacity) bytes read from the stream; the number read.
  int ReadBuff(TByteArray& buffer, std::int64_t n);
  // Grows the buffer to n bytes from the stream, or shrinks it and steps the
  // stream back, so that the bytes cut off are read again.
  int ReReadBuff(TByteArray& buffer, std::int64_t n);

  TByteArray& Head() { return head_; }
  const TByteArray& Head() const { return head_; }
  TByteArray& Body() { return body_; }
  const TByteArray& Body() const { return body_; }

  // kNulRun, kStartBlock, kEndBlock, kOtherBlock, kNoCommand, or the
  // record's opcode.
  int Kind() const;
  bool Is(int kind) const { return Kind() == kind; }
  // A record's length field (its body's own bytes, without the fill).
  std::uint32_t RecordLength() const { return head_.GetDWord(4); }
  // Makes the current command a record with this opcode and body length;
  // the body is zeroed and sized to the length rounded up to 4.
  void MakeRecord(int opcode, std::uint32_t length);

  // Position of the stream: bytes read, or bytes written.
  std::int64_t GetPosition() { return file_.GetPosition(); }
  std::uint64_t Written() const { return written_; }
  // True once a write, or the flush and close at Close, came up short since Open.
  bool WriteFailed() const { return writeFailed_; }
  // True when the last thing written since Open was the final zero fill.
  bool Complete() const { return complete_; }
  // The file opened for reading.
  const FileId& Identity() const { return file_.Identity(); }
  void SetWatcher(CommandWatcher* watcher) { watcher_ = watcher; }

 private:
  int ReadNullCommand();
  int ReadEscapeCommand();
  int ReadQoxCommand();
  int Put(const TByteArray& head, const TByteArray& body);
  int PutBytes(const std::uint8_t* data, std::size_t length);

  TFile file_;
  TByteArray head_;
  TByteArray body_;
  std::uint64_t written_ = 0;
  bool writeFailed_ = false;
  bool complete_ = false;
  CommandWatcher* watcher_ = nullptr;
};

}  // namespace vemra::printfile
