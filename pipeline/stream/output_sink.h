// The output sink of a print job (`SENDDATA_PARAM`): the job's stream (a
// caller's file, standard output) or, with no stream, the current print-queue
// request; plus temporary streams that park a layer until the page ends.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "platform/stdio_file.h"
#include "vemra/stream_types.h"

namespace vemra::pipeline {

// Why a sink's first failed write or read failed, as the system said it,
// kept for the job's report.
struct SinkFailure {
  bool failed = false;
  int error = 0;           // errno; 0 when the system gave no reason (the print queue gives none)
  bool temporary = false;  // on a temporary stream, not on the output
};

struct SENDDATA_PARAM {
  using TempStream = platform::StdioFile;

  // One temporary stream for each layer writer after writer 0: a print-file
  // job with four layers has four of them.
  static constexpr int kTempStreams = 4;

  // Bytes written modulo 4 since the last padding, per destination (0 output, 1-4 temporary).
  std::array<std::int32_t, kTempStreams + 1> remainder{};
  std::FILE* output = nullptr;  // not owned; none: the current print-queue request
  std::array<TempStream, kTempStreams> temps;  // unnamed temporary files, destinations 1-4
  SinkFailure failure;                          // the first failure only
};

// Writes to the current request of the default print-system connection (a job
// whose document was started); false unless the print system asks for more.
bool writePrintRequest(std::span<const std::uint8_t> data);

// True when send is the library's own send function (QOSendData).
bool librarySend(QOSendDataFunction send);

// True when send is the library's own, writing through this sink to a file or
// stream, which any thread may write to (one at a time). Every other send
// function is called on the thread that called the stage function: a
// client's own may keep state of that thread's, and the print queue's
// request belongs to the thread that made it.
bool sendsFromAnyThread(void* sink, QOSendDataFunction send);

// The sink on output (null: the print queue), or null with errno set when a
// temporary stream cannot be made in the temporary folder (the caller reports
// -1406).
SENDDATA_PARAM* OpenSendDataParam(std::FILE* output);
// Closes the temporary streams still open and frees the sink; -2 for none.
int CloseQOSendDataParam(SENDDATA_PARAM* sink);

// The send function of every command writer. destination 0 is the output,
// 1-4 a temporary stream; pad follows the data with zero bytes up to a
// multiple of 4; appendTemp copies temporary stream `destination` to the
// output and closes it instead of writing data.
int QOSendData(const std::uint8_t* data, int length, void* sink, std::int8_t pad, int destination,
               std::int8_t appendTemp);

}  // namespace vemra::pipeline
