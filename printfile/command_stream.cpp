// Cutting a print file into commands and writing commands back out.
#include "printfile/command_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/bytes.h"

namespace vemra::printfile {

namespace {

// Commands are read in small pieces, one byte and then a marker or record head, so a large stdio
// buffer saves a system call for each piece.
constexpr std::size_t kStreamBuffer = 256 * 1024;
constexpr int kNulStep = 256;
constexpr std::uint8_t kEsc = 0x1B;
constexpr int kShortBlockBody = 11;
constexpr int kLongBlockBody = 27;

// The sign is tested before the cast to unsigned, since -1 would otherwise become a huge number
// and clamp to the full capacity. With a capacity of 65536, -1 gives 0 and 70000 gives 65536.
std::size_t clampSize(std::int64_t n, std::size_t capacity) {
  if (n <= 0) return 0;
  return std::min(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(capacity));
}

}  // namespace

// ---- TFile

int TFile::Open(const char* path) {
  // Closing first resets the identity, position and end, so a failed open leaves nothing of the
  // previous file behind.
  Close();
  if (path == nullptr || path[0] == '\0') return 0;
  // A FIFO would wait for a writer, /dev/zero never ends, a folder reads
  // nothing: only a regular file is read, and only as far as its size now
  // (one that grows meanwhile is read that far).
  struct stat info {};
  // release() hands ownership to stream_, and from here on Close must fclose it.
  stream_ = OpenRegularStream(path, info).release();
  if (stream_ == nullptr) return 0;
  identity_ = IdOf(info);
  // A non-negative end_ is what makes Read apply its limit; output streams keep the -1 set by
  // Close.
  end_ = info.st_size;
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return 1;
}

int TFile::OpenDescriptor(int fd) {
  Close();
  if (fd < 0) return 0;
  // The copy belongs to the stream, so fclose in Close leaves the caller's descriptor open. Both
  // share one file offset.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return 0;
  stream_ = ::fdopen(copy, "wb");
  // A failed fdopen does not take over the descriptor, so the copy has to be closed by hand.
  if (stream_ == nullptr) {
    ::close(copy);
    return 0;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  return 1;
}

bool TFile::Close() {
  // fclose gives up the stream even when it reports an error, so the pointer is dropped either way
  // and a second Close returns true.
  const bool closed = stream_ == nullptr || std::fclose(stream_) == 0;
  stream_ = nullptr;
  identity_ = {};
  position_ = 0;
  end_ = -1;
  return closed;
}

bool TFile::Flush() { return stream_ == nullptr || std::fflush(stream_) == 0; }

std::size_t TFile::Read(void* buffer, std::size_t length) {
  if (stream_ == nullptr) return 0;
  if (end_ >= 0) {
    // A seek may land past end_; the max turns that negative remainder into 0. With end_ 100 and
    // position_ 96, a request for 8 bytes reads 4.
    const std::int64_t left = std::max<std::int64_t>(end_ - position_, 0);
    length = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), left));
  }
  if (length == 0) return 0;
  const std::size_t got = std::fread(buffer, 1, length, stream_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t TFile::Write(const void* data, std::size_t length) {
  // An empty write returns 0, which equals the requested length, so callers that compare the two
  // do not take an empty body for a failure.
  return stream_ != nullptr && length > 0 ? std::fwrite(data, 1, length, stream_) : 0;
}

std::int64_t TFile::Seek(std::int64_t offset, int whence) {
  if (stream_ == nullptr || ::fseeko(stream_, static_cast<off_t>(offset), whence) != 0) return -1;
  // Read measures its limit from position_, so each successful seek has to refresh it; a failed
  // one leaves it alone.
  position_ = GetPosition();
  return position_;
}

std::int64_t TFile::GetPosition() { return stream_ != nullptr ? ::ftello(stream_) : -1; }

std::int64_t TFile::GetLength() {
  const std::int64_t saved = GetPosition();
  if (saved < 0) return -1;
  // The length is found by going to the end and back. Both moves use Seek so that position_ stays
  // in step with the stream.
  const std::int64_t end = Seek(0, SEEK_END);
  Seek(saved, SEEK_SET);
  return end;
}

// ---- TByteArray

TByteArray::TByteArray(std::size_t capacity)
    : data_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity) {}

TByteArray::~TByteArray() { size_ = 0; }

// Growing does not clear the added bytes, which hold whatever the storage held before. Callers
// that need zeros call Clear afterwards, as MakeRecord and WriteLast do.
void TByteArray::SetSize(std::int64_t n) { size_ = clampSize(n, capacity_); }

void TByteArray::Clear() { std::memset(data_.get(), 0, size_); }

void TByteArray::Copy(std::int64_t n, const std::uint8_t* source) {
  size_ = source != nullptr ? clampSize(n, capacity_) : 0;
  if (size_ > 0) std::memcpy(data_.get(), source, size_);
}

void TByteArray::Copy(const TByteArray& other) {
  // memcpy must not be given overlapping areas, which copying a buffer onto itself would do.
  if (&other == this) return;
  // Bytes past the logical size cannot be read, so only the size is copied.
  Copy(static_cast<std::int64_t>(other.size_), other.data_.get());
}

bool TByteArray::Holds(int i, int width) const {
  // The sign test has to come first: cast to size_t, -1 plus a width of 2 wraps round to 1 and
  // would pass. With a size of 10, four bytes fit at 6 but not at 7.
  return i >= 0 && static_cast<std::size_t>(i) + static_cast<std::size_t>(width) <= size_;
}

// A reference has to refer to some byte, so an index outside the size yields the first one, unlike
// SetByte, which drops the write.
std::uint8_t& TByteArray::operator[](int i) { return Holds(i, 1) ? data_[static_cast<std::size_t>(i)] : data_[0]; }

std::uint8_t TByteArray::GetByte(int i) const { return Holds(i, 1) ? data_[static_cast<std::size_t>(i)] : 0; }

std::uint16_t TByteArray::GetWord(int i) const {
  // A value that lies only partly within the size reads as 0, not as the bytes that are there.
  if (!Holds(i, 2)) return 0;
  return ByteReader(std::span<const std::uint8_t>(data_.get() + i, 2)).be16();
}

std::uint32_t TByteArray::GetDWord(int i) const {
  if (!Holds(i, 4)) return 0;
  return ByteReader(std::span<const std::uint8_t>(data_.get() + i, 4)).be32();
}

void TByteArray::SetByte(int i, std::uint8_t v) {
  if (Holds(i, 1)) data_[static_cast<std::size_t>(i)] = v;
}

void TByteArray::SetWord(int i, std::uint16_t v) {
  if (!Holds(i, 2)) return;
  data_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> 8);
  data_[static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(v);
}

void TByteArray::SetDWord(int i, std::uint32_t v) {
  if (!Holds(i, 4)) return;
  // The highest byte goes first: 0x00010203 is stored as 00 01 02 03.
  for (int k = 0; k < 4; ++k) data_[static_cast<std::size_t>(i + k)] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// ---- CQopCmd

CQopCmd::CQopCmd() : head_(TByteArray::kDefaultCapacity), body_(kBodyCapacity) {}

CQopCmd::~CQopCmd() { Close(); }

int CQopCmd::Open(const char* path) {
  Close();
  // The flags are reset after Close, because closing the previous file can itself set
  // writeFailed_.
  written_ = 0;
  writeFailed_ = false;
  complete_ = false;
  return file_.Open(path) ? 0 : kOpenFailed;
}

int CQopCmd::OpenDescriptor(int fd) {
  Close();
  written_ = 0;
  writeFailed_ = false;
  complete_ = false;
  return file_.OpenDescriptor(fd) ? 0 : kOpenFailed;
}

int CQopCmd::Close() {
  // The result is 0 even when buffered bytes are lost; that shows only in WriteFailed(), which an
  // output's caller must ask after closing. written_ and complete_ keep their values until the
  // next open.
  if (file_.IsOpen() && !file_.Flush()) writeFailed_ = true;
  if (!file_.Close()) writeFailed_ = true;
  head_.RemoveAll();
  body_.RemoveAll();
  return 0;
}

int CQopCmd::Reset() {
  file_.Seek(0, SEEK_SET);
  head_.RemoveAll();
  body_.RemoveAll();
  return 0;
}

int CQopCmd::Seek(std::int64_t position) {
  head_.RemoveAll();
  body_.RemoveAll();
  return file_.Seek(position, SEEK_SET) == position ? 0 : -1;
}

int CQopCmd::ReadBuff(TByteArray& buffer, std::int64_t n) {
  // SetSize cuts the request to the capacity before reading, and the second call cuts the size to
  // what arrived. A result below n means the file ended, the read failed or the buffer was too
  // small.
  buffer.SetSize(n);
  const std::size_t got = file_.Read(buffer.GetData(), static_cast<std::size_t>(buffer.GetSize()));
  buffer.SetSize(static_cast<std::int64_t>(got));
  return static_cast<int>(got);
}

int CQopCmd::ReReadBuff(TByteArray& buffer, std::int64_t n) {
  const std::int64_t size = buffer.GetSize();
  if (n > size) {
    const std::size_t target = clampSize(n, buffer.GetCapacity());
    // New bytes are appended behind those held, so the buffer must end exactly where the stream
    // stands.
    const std::size_t got = file_.Read(buffer.GetData() + size, target - static_cast<std::size_t>(size));
    buffer.SetSize(size + static_cast<std::int64_t>(got));
    return buffer.GetSize();
  }
  if (n < size) {
    buffer.SetSize(n);
    // The offset is negative: cutting 512 bytes to 300 moves the stream back 212, and the next
    // read starts with the first byte cut off.
    file_.Seek(buffer.GetSize() - size, SEEK_CUR);
    return buffer.GetSize();
  }
  return buffer.GetSize();
}

int CQopCmd::ReadCommand() {
  body_.RemoveAll();
  // The first byte alone decides how the rest is read. An unknown one stays in the head with the
  // stream just past it.
  if (ReadBuff(head_, 1) == 0) {
    head_.RemoveAll();
    return 0;
  }
  switch (head_.GetByte(0)) {
    case 0x00:
      return ReadNullCommand();
    case kEsc:
      return ReadEscapeCommand();
    case '#':
      return ReadQoxCommand();
    default:
      return kNoCommandByte;
  }
}

int CQopCmd::ReadNullCommand() {
  int scanned = 1;
  for (;;) {
    // The head grows to the next multiple of 256. For a run of 300 zeros the first pass fills 256
    // bytes and the second 512; the scan stops at index 300 and the 212 bytes after the run go
    // back to the stream.
    const int want = (head_.GetSize() / kNulStep + 1) * kNulStep;
    const int size = ReReadBuff(head_, want);
    const std::uint8_t* data = head_.GetData();
    for (int k = scanned; k < size; ++k) {
      if (data[k] != 0) return ReReadBuff(head_, k);
    }
    // Bytes below this index are known to be zero and are not scanned again.
    scanned = size;
    // The file ends inside the run, or the head is full: the rest of a run
    // longer than the head becomes the next command.
    if (size < want || static_cast<std::size_t>(size) == head_.GetCapacity()) return size;
  }
}

int CQopCmd::ReadEscapeCommand() {
  if (ReReadBuff(head_, kEscMarkerSize) < kEscMarkerSize) return kShortMarker;
  const int got = ReadBuff(body_, kShortBlockBody);
  if (head_.GetByte(4) == '@') {
    if (got < kShortBlockBody) return kShortStartBlock;
    const std::uint8_t type = body_.GetByte(0);
    // The 11 bytes already read are kept and 16 more are appended for these two types, so the
    // whole command is 32 bytes instead of 16.
    if ((type == 11 || type == 12) && ReReadBuff(body_, kLongBlockBody) < kLongBlockBody) return kShortLongStartBlock;
  } else if (got < kShortBlockBody) {
    return kShortEndBlock;
  }
  return head_.GetSize() + body_.GetSize();
}

int CQopCmd::ReadQoxCommand() {
  if (ReReadBuff(head_, kRecordHeadSize) < kRecordHeadSize) return kShortRecordHead;
  // Rounded in 64 bits: a length near 2^32 must not wrap to a short body.
  const std::uint64_t rounded = (static_cast<std::uint64_t>(RecordLength()) + 3) / 4 * 4;
  // ReadBuff would silently cut an oversized request to the capacity, so the size is checked
  // first. A length of 10 rounds to 12, making a 20-byte command; a length of 0 is valid and has
  // no body.
  if (rounded > body_.GetCapacity()) return kShortRecordBody;
  if (static_cast<std::uint64_t>(ReadBuff(body_, static_cast<std::int64_t>(rounded))) < rounded) {
    return kShortRecordBody;
  }
  return kRecordHeadSize + body_.GetSize();
}

int CQopCmd::PutBytes(const std::uint8_t* data, std::size_t length) {
  // Each write passes through here and withdraws the mark of a finished file, so WriteLast can set
  // it only after its own write.
  complete_ = false;
  const std::size_t put = file_.Write(data, length);
  // These are bytes the stdio buffer accepted; an error in storing them may surface only at the
  // flush in Close.
  written_ += put;
  if (put != length) {
    writeFailed_ = true;
    return kWriteFailed;
  }
  return static_cast<int>(put);
}

int CQopCmd::Put(const TByteArray& head, const TByteArray& body) {
  // The watcher is called before any byte goes out, while written_ is still the command's start.
  // WriteBuff bypasses it.
  if (watcher_ != nullptr) watcher_->Writing(written_, head, body);
  const int h = PutBytes(head.GetData(), static_cast<std::size_t>(head.GetSize()));
  if (h < 0) return h;
  const int b = PutBytes(body.GetData(), static_cast<std::size_t>(body.GetSize()));
  return b < 0 ? b : h + b;
}

int CQopCmd::WriteCommand() { return Put(head_, body_); }

int CQopCmd::WriteCommand(const CQopCmd& other) { return Put(other.head_, other.body_); }

int CQopCmd::WriteBuff(const TByteArray& buffer) {
  return PutBytes(buffer.GetData(), static_cast<std::size_t>(buffer.GetSize()));
}

int CQopCmd::CopyCommand(const CQopCmd& other) {
  head_.Copy(other.head_);
  body_.Copy(other.body_);
  return 0;
}

void CQopCmd::MakeRecord(int opcode, std::uint32_t length) {
  // The size is set before the fields, because the setters drop writes beyond it.
  head_.SetSize(kRecordHeadSize);
  head_.SetByte(0, '#');
  head_.SetByte(1, '#');
  head_.SetWord(2, static_cast<std::uint16_t>(opcode));
  head_.SetDWord(4, length);
  body_.SetSize(static_cast<std::int64_t>((static_cast<std::uint64_t>(length) + 3) / 4 * 4));
  // Clearing removes the previous command's bytes, including those in the fill that gets written
  // after the record's own length.
  body_.Clear();
}

int CQopCmd::WriteCompMode(int type) {
  // This replaces the object's current command, so one that was read here and is still needed must
  // be written or copied first.
  MakeRecord(0x0B, 8);
  body_.SetByte(0, static_cast<std::uint8_t>(type));
  return WriteCommand();
}

int CQopCmd::WriteLineNo(int line) {
  MakeRecord(0x56, 8);
  // The field holds 16 bits, so only the low half of the line number is stored.
  body_.SetWord(0, static_cast<std::uint16_t>(line));
  return WriteCommand();
}

int CQopCmd::WriteLast() {
  constexpr std::uint64_t kBlock = 2048;
  const std::uint64_t rest = written_ % kBlock;
  // After 5000 bytes the rest is 904, so 4096 - 904 = 3192 zeros bring the file to 8192. After
  // exactly 4096 bytes one block of 2048 is added.
  head_.SetSize(static_cast<std::int64_t>(rest == 0 ? kBlock : 2 * kBlock - rest));
  head_.Clear();
  body_.RemoveAll();
  const int r = WriteCommand();
  complete_ = r >= 0;
  return r;
}

int CQopCmd::Kind() const {
  // Opcodes are 0 to 65535 and the other kinds are negative, so the two cannot collide in one int.
  if (head_.GetSize() == 0) return kNoCommand;
  switch (head_.GetByte(0)) {
    case 0x00:
      return kNulRun;
    case kEsc:
      switch (head_.GetByte(4)) {
        case '@':
          return kStartBlock;
        case '$':
          return kEndBlock;
        default:
          return kOtherBlock;
      }
    case '#':
      return head_.GetWord(2);
    default:
      return kNoCommand;
  }
}

}  // namespace vemra::printfile
