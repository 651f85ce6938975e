// The files an edit names, judged before anything is read or written. An
// input is read only when it is a regular file, opened without waiting (a
// FIFO or a device answers at once) and read no further than the size its
// descriptor gave. An output may take the place only of a regular file or a
// link, and no two of an edit's files may be one file: two outputs would
// write over each other, and an output over an input replaces what is read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <span>

#include "platform/file_id.h"
#include "platform/stdio_file.h"

namespace vemra::printfile {

using platform::FileId;
using platform::IdOf;

// Opens path for reading without waiting and keeps it only when it is a
// regular file: its descriptor with info filled from it, or -1 (errno set;
// EINVAL for anything else than a regular file).
int OpenRegularFile(const char* path, struct stat& info);
// The same as a C stream for reading: null (errno set) when it cannot be.
platform::StdioFile OpenRegularStream(const char* path, struct stat& info);

enum class OutputFault {
  kNone,
  kNotAFile,  // an output path names a folder, a device, a FIFO or a socket
  kSameFile,  // two outputs name one file, or an output names an input
};

// Judges an edit's output paths against each other and against the files of
// its inputs. Two paths name one file when they are one entry of one folder
// (o.qovm and ./o.qovm), when they reach one file (hard links, a link and
// its target), or when one is a link to the other. Null or empty paths are
// left out (they cannot be made, which the edit reports).
OutputFault CheckOutputs(std::span<const FileId> inputs, std::span<const char* const> outputs);

// A caller's code for a fault of its outputs (0 for none).
constexpr int CodeOf(OutputFault fault, int sameFile, int notAFile) {
  return fault == OutputFault::kSameFile ? sameFile : fault == OutputFault::kNotAFile ? notAFile : 0;
}

}  // namespace vemra::printfile
