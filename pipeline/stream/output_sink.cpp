// Sink writes: every piece goes to one destination and is followed, when asked,
// by the zero bytes that keep that destination's length a multiple of 4.
#include "pipeline/stream/output_sink.h"

#include <cups/cups.h>

#include <cerrno>
#include <new>

#include "platform/temporary_stream.h"

#include "vemra/stream_types.h"

// The exported send function, defined at the end of this file.
extern "C" VEMRA_API int QOSendData(const uint8_t* data, int length, void* sink, int8_t pad, int destination,
                                    int8_t appendTemp);

namespace vemra::pipeline {
namespace {

constexpr std::uint8_t kZeros[4] = {};
constexpr std::size_t kAppendChunk = 2048;

// Writes to the output stream, or to the print queue when there is none. A
// C stream may take the whole length although writing it failed (an
// unbuffered one retries the bytes one by one and keeps the last): its error
// flag tells. The flag is read without the stream's lock, as one thread at a
// time writes through the sink.
bool writeOutput(SENDDATA_PARAM& sink, const std::uint8_t* data, std::size_t length) {
  if (length == 0) return true;
  if (sink.output == nullptr) return writePrintRequest({data, length});
  return std::fwrite(data, 1, length, sink.output) == length && !ferror_unlocked(sink.output);
}

bool writeTemp(std::FILE* f, const std::uint8_t* data, std::size_t length) {
  return length == 0 || std::fwrite(data, 1, length, f) == length;
}

// Keeps the system's reason for the sink's first failure, taken from errno
// right after the call that failed (cleared before it). The print queue's
// request gives none.
void noteFailure(SENDDATA_PARAM& sink, bool temporary) {
  if (sink.failure.failed) return;
  sink.failure = {true, !temporary && sink.output == nullptr ? 0 : errno, temporary};
}

int appendTemp(SENDDATA_PARAM& sink, int destination) {
  if (destination < 1 || destination > SENDDATA_PARAM::kTempStreams || !sink.temps[destination - 1]) return QO_SINK_APPEND_NO_TEMP;
  std::FILE* temp = sink.temps[destination - 1].get();
  // What is still buffered must reach the stream, and nothing written to it
  // may have failed (a full disk): rewinding clears the error flag, and the
  // layer would go out cut.
  errno = 0;
  if (std::fflush(temp) != 0 || std::ferror(temp)) {
    noteFailure(sink, true);
    sink.temps[destination - 1].reset();
    return QO_SINK_APPEND_READ_FAILED;
  }
  std::rewind(temp);
  std::uint8_t chunk[kAppendChunk];
  int result = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, temp);
    if (!writeOutput(sink, chunk, got)) {
      noteFailure(sink, false);
      result = QO_SINK_APPEND_SHORT_WRITE;
      break;
    }
    if (got < sizeof chunk) {
      // A short read is the end only when it is not a read error: else the
      // layer would go out cut.
      if (std::ferror(temp)) {
        noteFailure(sink, true);
        result = QO_SINK_APPEND_READ_FAILED;
      }
      break;
    }
  }
  sink.temps[destination - 1].reset();
  return result;
}

}  // namespace

bool librarySend(QOSendDataFunction send) { return send == &QOSendData || send == &::QOSendData; }

bool sendsFromAnyThread(void* sink, QOSendDataFunction send) {
  if (!librarySend(send)) return false;
  return sink != nullptr && static_cast<const SENDDATA_PARAM*>(sink)->output != nullptr;
}

bool writePrintRequest(std::span<const std::uint8_t> data) {
  return cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data.data()), data.size()) ==
         HTTP_STATUS_CONTINUE;
}

SENDDATA_PARAM* OpenSendDataParam(std::FILE* output) {
  auto sink = std::unique_ptr<SENDDATA_PARAM>(new (std::nothrow) SENDDATA_PARAM);
  if (!sink) {
    errno = ENOMEM;
    return nullptr;
  }
  sink->output = output;
  for (auto& temp : sink->temps) {
    temp = platform::openTemporaryStream();
    if (!temp) {
      // The streams made so far close with the sink; the caller reads why.
      const int error = errno;
      sink.reset();
      errno = error;
      return nullptr;
    }
  }
  return sink.release();
}

int CloseQOSendDataParam(SENDDATA_PARAM* sink) {
  if (sink == nullptr) return QO_SINK_CLOSE_NO_SINK;
  delete sink;
  return 0;
}

int QOSendData(const std::uint8_t* data, int length, void* user, std::int8_t pad, int destination,
               std::int8_t appendTemporary) {
  auto* sink = static_cast<SENDDATA_PARAM*>(user);
  if (sink == nullptr) return QO_SINK_NO_SINK;
  if (appendTemporary) return appendTemp(*sink, destination);
  if (length < 0 || (length > 0 && data == nullptr)) return destination == 0 ? QO_SINK_NO_SINK : QO_SINK_TEMP_SHORT_WRITE;
  const auto size = static_cast<std::size_t>(length);
  std::int32_t* remainder = nullptr;
  int shortCode = QO_SINK_NO_SINK;
  bool ok = false;
  errno = 0;
  if (destination == 0) {
    remainder = &sink->remainder[0];
    ok = writeOutput(*sink, data, size);
  } else {
    if (destination < 1 || destination > SENDDATA_PARAM::kTempStreams || !sink->temps[destination - 1]) return QO_SINK_NO_TEMP;
    remainder = &sink->remainder[destination];
    shortCode = QO_SINK_TEMP_SHORT_WRITE;
    ok = writeTemp(sink->temps[destination - 1].get(), data, size);
  }
  if (!ok) {
    noteFailure(*sink, destination != 0);
    return shortCode;
  }
  *remainder = static_cast<std::int32_t>((*remainder + size) % 4);
  if (pad && *remainder != 0) {
    const std::size_t fill = 4 - static_cast<std::size_t>(*remainder);
    const bool filled = destination == 0 ? writeOutput(*sink, kZeros, fill)
                                          : writeTemp(sink->temps[destination - 1].get(), kZeros, fill);
    if (!filled) {
      noteFailure(*sink, destination != 0);
      return shortCode;
    }
    *remainder = 0;
  }
  return 0;
}

}  // namespace vemra::pipeline

// The send function of the exported sink: a C client hands it to the stage
// functions, which tell by it that their writes go to a stream of the sink's.
extern "C" VEMRA_API int QOSendData(const uint8_t* data, int length, void* sink, int8_t pad, int destination,
                                    int8_t appendTemp) {
  try {
    return vemra::pipeline::QOSendData(data, length, sink, pad, destination, appendTemp);
  } catch (...) {
    return appendTemp ? QO_SINK_APPEND_SHORT_WRITE : destination == 0 ? QO_SINK_NO_SINK : QO_SINK_TEMP_SHORT_WRITE;
  }
}
