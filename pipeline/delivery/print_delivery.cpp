// Print-file delivery over libcups (a raw job: create, start one document of
// "application/octet-stream", write, finish) or into a new print file in the
// cache folder for the viewer, and the senders built on it.
#include "pipeline/delivery/print_delivery.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "pipeline/delivery/cache_files.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/stream/stream_records.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process_table.h"
#include "platform/stdio_file.h"
#include "vemra/delivery.h"
#include "vemra/environment.h"

namespace vemra::pipeline {
namespace {

// The process that must run for a file-output job, and its print files' extension.
constexpr const char* kViewerProcess = "VemraFileViewer";
constexpr const char* kPrintFileExtension = ".qovm";
// Print data goes to the queue as it is, without a filter. A stock Linux print
// server refuses "application/octet-stream" on a queue without filters (its
// conversion to raw is disabled by default); the raw type passes unchanged.
constexpr const char* kDocumentFormat = CUPS_FORMAT_RAW;
constexpr std::array<std::uint8_t, 4> kJobNameHead = {0x23, 0x23, 0x00, 0x22};

std::uint64_t roundUp(std::uint64_t n, std::uint64_t unit) { return (n + unit - 1) / unit * unit; }

// Writes pieces of the copy, holding back zero bytes until a non-zero byte
// follows them, so that the file's trailing zeros can make room for the block.
class CopyOutput {
 public:
  explicit CopyOutput(const DeliveryWrite& write) : write_(write) {}

  int data(std::span<const std::uint8_t> bytes) {
    std::size_t last = bytes.size();
    while (last > 0 && bytes[last - 1] == 0) --last;
    if (last == 0) {
      pending_ += bytes.size();
      return 0;
    }
    if (const int r = flushZeros(); r < 0) return r;
    if (const int r = put(bytes.first(last)); r < 0) return r;
    pending_ = bytes.size() - last;
    return 0;
  }
  // Bytes written as they are, after the zeros held back.
  int raw(std::span<const std::uint8_t> bytes) {
    if (const int r = flushZeros(); r < 0) return r;
    return put(bytes);
  }
  // The zeros held back at the end of the file make room for what follows.
  void dropZeros() { pending_ = 0; }
  int flushZeros() {
    const std::uint64_t n = pending_;
    pending_ = 0;
    return zeros(n);
  }
  int zeros(std::uint64_t n) {
    static constexpr std::array<std::uint8_t, kDeliveryChunk> kZeros{};
    while (n > 0) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, kZeros.size()));
      if (const int r = put({kZeros.data(), piece}); r < 0) return r;
      n -= piece;
    }
    return 0;
  }
  std::uint64_t written() const { return written_; }

 private:
  int put(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const int r = write_(bytes);
    if (r < 0) return r;
    written_ += bytes.size();
    return 0;
  }

  const DeliveryWrite& write_;
  std::uint64_t pending_ = 0;
  std::uint64_t written_ = 0;
};

// Finds the first job-name record across chunks and where its padded body ends.
class JobNameFinder {
 public:
  // Looks at the chunk that starts at offset; true once the insertion point is known.
  bool scan(std::span<const std::uint8_t> chunk, std::uint64_t offset) {
    for (std::size_t i = 0; i < chunk.size() && !found_; ++i) {
      const std::uint64_t at = offset + i;
      if (lengthAt_ != 0) {
        if (at == lengthAt_) {
          insertAt_ = recordStart_ + kRecordHeadSize + ((chunk[i] + 3u) & ~3u);
          found_ = true;
        }
        continue;
      }
      const std::uint8_t b = chunk[i];
      matched_ = b == kJobNameHead[matched_] ? matched_ + 1 : (b == 0x23 ? (matched_ == 2 ? 2 : 1) : 0);
      if (matched_ == kJobNameHead.size()) {
        recordStart_ = at + 1 - kJobNameHead.size();
        lengthAt_ = recordStart_ + 7;  // the length's lowest byte
      }
    }
    return found_;
  }
  bool found() const { return found_; }
  std::uint64_t insertAt() const { return insertAt_; }

 private:
  std::size_t matched_ = 0;
  std::uint64_t recordStart_ = 0, lengthAt_ = 0, insertAt_ = 0;
  bool found_ = false;
};

}  // namespace

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// ---- CSendPrn ----

struct CSendPrn::Impl {
  std::string path;        // print file, or the queue of a print-queue job
  CacheFile file;          // file output
  int job = 0;             // print-queue job id; 0 when none
  bool documentOpen = false;
};

CSendPrn::CSendPrn() : impl_(std::make_unique<Impl>()) {}

// A sender that is dropped without its Close, or reopened, was cut short:
// what it wrote must reach neither the viewer nor a printer.
CSendPrn::~CSendPrn() { Abandon(); }

const std::string& CSendPrn::Path() const { return impl_->path; }

int CSendPrn::Open(const char* queue, const char* jobTitle) {
  Abandon();
  const std::string queueName = queue ? queue : "";
  const std::string title = jobTitle ? jobTitle : "";
  const QZX_PRINTER_TYPE type = QZX_GetPrinterType(queueName.c_str());
  if ((type & QZX_PRINTER_FILE_OUTPUT) == QZX_PRINTER_FILE_OUTPUT) {
    // Only this model's viewer, folder and extension are served.
    if ((type & QZX_PRINTER_VEMRA) == 0) return -99;
    if (!platform::processRunning(kViewerProcess)) return -99;
    std::string error;
    if (!impl_->file.create(std::to_string(platform::systemClock().unixSeconds()), kPrintFileExtension, error, 0600)) return -2;
    impl_->path = impl_->file.path();
    return 0;
  }
  char identifier[260] = {};
  QZX_SUB_GetPID(identifier, queueName.c_str());
  impl_->path = identifier;
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, identifier, title.c_str(), 0, nullptr);
  if (job <= 0) return -1;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, identifier, job, title.c_str(), kDocumentFormat, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, identifier, job, 0);
    return -2;
  }
  impl_->job = job;
  impl_->documentOpen = true;
  return 0;
}

int CSendPrn::Write(const void* data, std::size_t length) {
  if (length == 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (impl_->file.active()) {
    return std::fwrite(bytes, 1, length, impl_->file.stream()) == length ? 0 : -7;
  }
  if (!impl_->documentOpen) return -6;
  // cupsWriteRequestData takes at most an int's worth at a time in practice.
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min<std::size_t>(length - done, 1u << 20);
    if (!writePrintRequest({bytes + done, piece})) return -6;
    done += piece;
  }
  return 0;
}

int CSendPrn::Close() {
  if (impl_->file.active()) {
    std::string error;
    return impl_->file.publish(error, 0777) ? 0 : -7;
  }
  if (!impl_->documentOpen) return 0;
  impl_->documentOpen = false;
  const int job = impl_->job;
  impl_->job = 0;
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, impl_->path.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE) return 0;
  // A job whose document was refused would wait for it forever and hold up
  // the queue behind it.
  cupsCancelJob2(CUPS_HTTP_DEFAULT, impl_->path.c_str(), job, 0);
  return -6;
}

void CSendPrn::Abandon() {
  if (impl_->file.active()) {
    impl_->file.discard();
    return;
  }
  if (!impl_->documentOpen) return;
  impl_->documentOpen = false;
  // Finishing the document first would let the cut job print: the job is
  // cancelled while its document is still open, over a connection of its
  // own since the default one is busy sending it.
  std::unique_ptr<http_t, void (*)(http_t*)> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr), httpClose);
  if (http) cupsCancelJob2(http.get(), impl_->path.c_str(), impl_->job, 0);
  cupsFinishDocument(CUPS_HTTP_DEFAULT, impl_->path.c_str());
  if (!http) cupsCancelJob2(CUPS_HTTP_DEFAULT, impl_->path.c_str(), impl_->job, 0);
  impl_->job = 0;
}

// ---- CResFile ----

int CResFile::Open(const char* name) {
  bytes_.clear();
  position_ = 0;
  const std::string resource = name ? name : "";
  // A resource is a plain name inside the resource folder.
  if (resource.empty() || resource.find('/') != std::string::npos || resource == "." || resource == "..") return -1;
  const std::string path = platform::resourceFolder() + "vemra/" + resource + kPrintFileExtension;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::array<std::uint8_t, kDeliveryChunk> chunk;
  for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0;) {
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    bytes_.clear();
    return -1;
  }
  return 0;
}

std::size_t CResFile::Read(void* buffer, std::size_t length) {
  const std::size_t n = std::min(length, bytes_.size() - position_);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

// ---- records and the modified copy ----

std::array<std::uint8_t, 64> computerRecordBody() {
  HostEnvironment host;
  return computerRecordBody(host);
}

std::array<std::uint8_t, 64> computerRecordBody(EnvironmentSource& source) {
  detail info{};
  fillDetail(info, source);
  std::vector<std::uint8_t> body;
  ByteWriter w(body);
  w.bytes(info.osVersion);
  w.text(std::string_view(info.processorName, sizeof info.processorName), 48);
  w.le16(info.physicalMemory);
  w.le16(info.freeMemory);
  w.le16(info.usedPlusFreeMemory);
  w.u8(1);
  w.zeros(5);
  std::array<std::uint8_t, 64> out{};
  std::copy(body.begin(), body.end(), out.begin());
  return out;
}

std::vector<std::uint8_t> insertedRecords(const std::string& fileName, std::span<const std::uint8_t, 64> computer,
                                          int optionByte) {
  std::vector<std::uint8_t> block;
  ByteWriter w(block);
  const std::size_t nameLength = std::min<std::size_t>(fileName.size(), 128);
  w.u8('#');
  w.u8('#');
  w.be16(kRecordFileName);
  w.be32(static_cast<std::uint32_t>(nameLength));
  w.text(fileName, nameLength);
  w.zeros((4 - nameLength % 4) % 4);
  w.u8('#');
  w.u8('#');
  w.be16(kRecordComputer);
  w.be32(64);
  w.bytes(computer);
  if (optionByte != 0) {
    w.u8('#');
    w.u8('#');
    w.be16(kRecordOption);
    w.be32(8);
    w.u8(static_cast<std::uint8_t>(optionByte));
    w.zeros(7);
  }
  return block;
}

int copyWithInsertedRecords(std::FILE* in, std::span<const std::uint8_t> block, bool append,
                            const DeliveryWrite& write) {
  if (in == nullptr) return -1;
  CopyOutput out(write);
  JobNameFinder finder;
  bool inserted = false;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> chunk(kDeliveryChunk);
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
    if (n == 0) break;
    const std::span<const std::uint8_t> bytes(chunk.data(), n);
    int r = 0;
    if (append) {
      r = out.raw(bytes);
    } else if (!inserted && finder.scan(bytes, offset) && finder.insertAt() <= offset + n) {
      const auto split = static_cast<std::size_t>(finder.insertAt() - offset);
      r = out.data(bytes.first(split));
      if (r >= 0) r = out.raw(block);
      if (r >= 0) r = out.data(bytes.subspan(split));
      inserted = true;
    } else {
      r = out.data(bytes);
    }
    if (r < 0) return r;
    offset += n;
  }
  if (std::ferror(in)) return -1;
  const std::uint64_t size = offset;
  std::uint64_t target = 0;
  if (append) {
    if (const int r = out.raw(block); r < 0) return r;
    target = size % kDeliveryFill ? roundUp(size, kDeliveryFill) + kDeliveryFill : size + 2 * kDeliveryFill;
  } else {
    // Without a job-name record (or one that runs past the file) the block
    // follows the file's last data byte.
    out.dropZeros();
    if (!inserted) {
      if (const int r = out.raw(block); r < 0) return r;
    }
    target = size % kDeliveryFill ? roundUp(size, kDeliveryFill) + kDeliveryFill : size;
    if (out.written() > target) target = roundUp(out.written(), kDeliveryFill) + kDeliveryFill;
  }
  return out.zeros(target - out.written());
}

int clientCode(int result) {
  if (result == -99) return -1407;
  return result < 0 ? result - 1800 : result;
}

}  // namespace vemra::pipeline

// ---- exported senders ----

using vemra::pipeline::CResFile;
using vemra::pipeline::CSendPrn;

namespace {

// Sends what produce writes into an open destination; closes it either way.
template <typename Produce>
int sendThrough(CSendPrn& destination, Produce&& produce) {
  const int r = produce();
  if (r < 0) {
    destination.Abandon();
    return r;
  }
  return destination.Close();
}

}  // namespace

int vemra::pipeline::sendFileModified(const char* queue, const std::string& path, std::FILE* in, int optionByte,
                                      bool append) {
  try {
    const std::string name = baseName(path);
    const std::string title = withoutExtension(name);
    CSendPrn destination;
    if (const int r = destination.Open(queue, title.c_str()); r < 0) return r;
    return sendThrough(destination, [&] {
      if (in == nullptr) return -1;
      const auto computer = computerRecordBody();
      const auto block = insertedRecords(name, computer, optionByte);
      return copyWithInsertedRecords(in, block, append, [&](std::span<const std::uint8_t> bytes) {
        return destination.Write(bytes.data(), bytes.size());
      });
    });
  } catch (...) {
    return -1;
  }
}

VEMRA_API int QZX_SendFileWithName(const char* queue, const char* path, const char* jobTitle) {
  try {
    CSendPrn destination;
    if (const int r = destination.Open(queue, jobTitle); r < 0) return r;
    return sendThrough(destination, [&] {
      vemra::platform::StdioFile in(path ? std::fopen(path, "rb") : nullptr);
      if (!in) return -1;
      std::vector<std::uint8_t> chunk(vemra::pipeline::kDeliveryChunk);
      for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0;) {
        if (const int r = destination.Write(chunk.data(), n); r < 0) return r;
      }
      return std::ferror(in.get()) ? -1 : 0;
    });
  } catch (...) {
    return -1;
  }
}

VEMRA_API int QZX_SendFileModified(const char* queue, const char* path, int optionByte, bool append) {
  try {
    const std::string file = path ? path : "";
    vemra::platform::StdioFile in(std::fopen(file.c_str(), "rb"));
    return vemra::pipeline::sendFileModified(queue, file, in.get(), optionByte, append);
  } catch (...) {
    return -1;
  }
}

VEMRA_API int QZX_SendResource(const char* queue, const char* resourceName) {
  try {
    CSendPrn destination;
    if (const int r = destination.Open(queue, resourceName); r < 0) return r;
    return sendThrough(destination, [&] {
      CResFile resource;
      if (const int r = resource.Open(resourceName); r < 0) return r;
      return destination.Write(resource.Bytes().data(), resource.Size());
    });
  } catch (...) {
    return -1;
  }
}

VEMRA_API int QZPrintData(const char* queue, const char* path, const char* jobTitle) {
  return vemra::pipeline::clientCode(QZX_SendFileWithName(queue, path, jobTitle));
}

VEMRA_API int QZPrintData_AJD(const char* queue, const char* path, int optionByte) {
  return vemra::pipeline::clientCode(QZX_SendFileModified(queue, path, optionByte, false));
}

VEMRA_API int VemraPrintData(const char* queue, const char* path, const char* jobTitle) {
  return QZPrintData(queue, path, jobTitle);
}

VEMRA_API int VemraPrintData_AJD(const char* queue, const char* path, int optionByte) {
  return QZPrintData_AJD(queue, path, optionByte);
}
