// Delivery of stored print data: the destination of one job (`CSendPrn`), a
// print file among the resources (`CResFile`), and the copy that inserts the
// file-name, environment and option records into a stored print file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pipeline/options/environment.h"

namespace vemra::pipeline {

// Chunk size of every copy of a stored print file.
inline constexpr std::size_t kDeliveryChunk = 40960;
// A modified copy ends in zero bytes up to a multiple of this size.
inline constexpr std::uint64_t kDeliveryFill = 10240;

// One destination: a raw job on a print queue, or a new print file in the
// cache folder for a file-output queue.
class CSendPrn {
 public:
  CSendPrn();
  ~CSendPrn();  // abandons what is still open: only Close delivers
  CSendPrn(const CSendPrn&) = delete;
  CSendPrn& operator=(const CSendPrn&) = delete;

  // 0, or -1 (job not created), -2 (document or file not created), -99 (file
  // output while no viewer process runs, or for a model this system does not
  // serve). A destination still open is abandoned first.
  int Open(const char* queue, const char* jobTitle);
  // 0, -7 (short file write) or -6 (print-queue write not accepted).
  int Write(const void* data, std::size_t length);
  // Finishes the document or publishes the file (mode 0777): 0, or -6 when the
  // print system refuses the job, -7 when the file cannot be completed.
  int Close();
  // Gives up after a failure: a print file is removed, a queue's job cancelled.
  void Abandon();
  // The print file's path, or the queue of a print-queue job.
  const std::string& Path() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A print file among the application's resources: "<name>.qovm" in the
// resource folder's "vemra/" folder.
class CResFile {
 public:
  int Open(const char* name);  // 0, or -1 for no such resource
  std::size_t Size() const { return bytes_.size(); }
  // Copies at most length bytes from the read position; the count copied.
  std::size_t Read(void* buffer, std::size_t length);
  void Close() {}
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The records inserted into a sent print file: 0x21 with the file name (at
// most 128 bytes), 0x75 with this computer's environment detail and, when the
// option byte is not 0, 0x8D with it.
std::vector<std::uint8_t> insertedRecords(const std::string& fileName, std::span<const std::uint8_t, 64> computer,
                                          int optionByte);
// The 0x75 body of a computer (memory fields little-endian); the host's when
// no source is given.
std::array<std::uint8_t, 64> computerRecordBody(EnvironmentSource& source);
std::array<std::uint8_t, 64> computerRecordBody();

using DeliveryWrite = std::function<int(std::span<const std::uint8_t>)>;

// Copies a print file in chunks of 40960 bytes through write, with block
// inserted after the file's first job-name record (or, with append or without
// such a record, after the file's data), and zero-fills the end to a multiple
// of 10240 bytes. No non-zero byte of the file is dropped: when the block does
// not fit in the file's trailing zeros the output grows. Returns 0, the first
// negative code of write, or -1 when the file cannot be read.
int copyWithInsertedRecords(std::FILE* in, std::span<const std::uint8_t> block, bool append,
                            const DeliveryWrite& write);

// QZX_SendFileModified on a print file already open: read from `in` (none:
// the file cannot be read, -1), its job named after the file name of `path`.
// A caller that holds the file open sends what it holds, whatever its name
// holds meanwhile.
int sendFileModified(const char* queue, const std::string& path, std::FILE* in, int optionByte, bool append);

// The file name of a path (after its last "/"), and a name without its extension.
std::string baseName(const std::string& path);
std::string withoutExtension(const std::string& name);

// Client code of a sender's result: -99 -> -1407, other negative r -> r - 1800.
int clientCode(int result);

}  // namespace vemra::pipeline
