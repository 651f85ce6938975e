// The print-data side of a direct or caller-stream job: sink, page pipeline
// and side-file maker, opened, fed and closed in the order the job needs.
#include "pipeline/job/print_job_pipeline.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>
#include <vector>

#include "pipeline/stream/output_sink.h"
#include "pipeline/page/page_pipeline.h"
#include "pipeline/stream/command_writer.h"
#include "pipeline/colour/side_file.h"
#include "vemra/print_job.h"

namespace vemra {

using pipeline::PagePipeline;

// Defined here because the unique_ptr members point to types the header only declares; creating
// and destroying them needs the full types from the includes above.
JobPipeline::JobPipeline() = default;

// Frees an abandoned or half-opened job without ending the page. The side-file maker goes first,
// since its records are sent through a writer of stages_, and the sink last, since stages_ was
// opened on it. After close() all three are null and nothing is closed twice.
JobPipeline::~JobPipeline() {
  if (sideFileMaker_) pipeline::CloseQOMakeTransFileParam(sideFileMaker_);
  stages_.reset();
  if (sink_) pipeline::CloseQOSendDataParam(sink_);
}

// A failure at any step returns at once and leaves what was already opened to the destructor.
int JobPipeline::open(std::FILE* output, const PRINT_INFO& printInfo, const OUTPUT_INFO& outputInfo,
                      const _VEMRA_OPTION& option) {
  sink_ = pipeline::OpenSendDataParam(output);
  if (!sink_) return QZ_JOB_SINK_NOT_MADE;
  int error = 0;
  stages_ = PagePipeline::open(printInfo.platen.width, sink_, pipeline::QOSendData, &error, printInfo, outputInfo);
  // A null result whose error was left at 0 still has to come back as a failure, not as success.
  if (!stages_) return error < 0 ? error : QZ_JOB_PROCESSING_FAILED;
  if (option.sideFileMode == VEMRA_SIDE_FILE_MAKE) {
    // The side file's records go out through the job's first writer, which
    // counts them for the final zero fill.
    pipeline::_SENDCMD_PARAM* writer = stages_->firstWriter();
    pipeline::SideFileWriter send;
    if (writer) {
      // The lambda keeps a bare pointer to a writer obtained from stages_, so the maker must be
      // closed before stages_ is reset.
      send = [writer](std::span<const std::uint8_t> record) {
        const int result =
            writer->send(record.data(), static_cast<int>(record.size()), writer->user, 1, writer->destination, 0);
        if (result < 0) return result;
        writer->bytesWritten += record.size();
        return 0;
      };
    }
    sideFileMaker_ = pipeline::OpenQOMakeTransFileParam(send, printInfo.platen.width, option.resolution,
                                                        option.pageSize, &error);
    if (!sideFileMaker_) return error < 0 ? error : QZ_JOB_PROCESSING_FAILED;
  }
  return 0;
}

// Passes each result through unchanged: after -5 and then -7 the second caller gets -7, while
// latchedError_ stays -5.
int JobPipeline::remember(int result) {
  if (result < 0 && latchedError_ == 0) latchedError_ = result;
  return result;
}

int JobPipeline::latchFailure() {
  const std::exception_ptr current = std::current_exception();
  // Rethrowing is how the exception's type is found; a reason recorded earlier is kept.
  if (current && failure_.where == JobFailure::Where::Nowhere) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      failure_ = {JobFailure::Where::Processing, ENOMEM};
    } catch (const std::system_error& e) {
      const std::error_category& category = e.code().category();
      // Only in these two categories is the value an errno; any other error leaves the reason
      // unknown.
      if (category == std::generic_category() || category == std::system_category()) {
        failure_ = {JobFailure::Where::Processing, e.code().value()};
      }
    } catch (...) {
    }
  }
  if (stages_) return remember(stages_->latchFailure());
  return remember(QZ_JOB_PROCESSING_FAILED);
}

// A processing reason takes precedence over the sink's, which can be read only while sink_ is
// open.
JobFailure JobPipeline::failure() const {
  if (failure_.where != JobFailure::Where::Nowhere || !sink_ || !sink_->failure.failed) return failure_;
  return {sink_->failure.temporary ? JobFailure::Where::Temporary : JobFailure::Where::Output, sink_->failure.error};
}

int JobPipeline::processRgb(const std::uint8_t* rgb, int width, int rows, int firstLine, int& nextLine) {
  if (sideFileMaker_) {
    nextLine = firstLine + rows;
    return remember(pipeline::QOMakeTransFile(sideFileMaker_.get(), rgb, width, rows, firstLine));
  }
  if (nextLine < firstLine) {
    if (const int gap = stages_->process(nullptr, width, firstLine - nextLine, nextLine, 0, 0); gap < 0) {
      return remember(gap);
    }
  }
  nextLine = firstLine + rows;
  return remember(stages_->process(rgb, width, rows, firstLine, 0, 0));
}

int JobPipeline::processRgba(std::uint8_t* rgba, int width, int rows, int firstLine, int& nextLine) {
  if (sideFileMaker_) {
    // The side file records colour only; alpha has been composed already.
    std::vector<std::uint8_t> rgb(std::size_t(width) * rows * 3);
    // Pixel 2, for example, moves from bytes 8 to 10 into bytes 6 to 8.
    for (std::size_t i = 0, n = std::size_t(width) * rows; i < n; ++i) {
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    }
    nextLine = firstLine + rows;
    return remember(pipeline::QOMakeTransFile(sideFileMaker_.get(), rgb.data(), width, rows, firstLine));
  }
  if (nextLine < firstLine) {
    if (const int gap = stages_->processRgba(nullptr, width, firstLine - nextLine, nextLine, 0, 0); gap < 0) {
      return remember(gap);
    }
  }
  nextLine = firstLine + rows;
  return remember(stages_->processRgba(rgba, width, rows, firstLine, 0, 0));
}

// Needs an open pipeline, as stages_ is used unchecked. Every step runs even after one fails, and
// the code to return is chosen at the end.
int JobPipeline::close() {
  int sideFile = 0;
  if (sideFileMaker_) sideFile = pipeline::CloseQOMakeTransFileParam(sideFileMaker_);
  sideFileMaker_.reset();
  const int pageEnd = stages_->endPage(0);
  const int stages = stages_->close();
  stages_.reset();
  // Copies the sink's reason while the sink still exists, so failure() can answer after close.
  failure_ = failure();
  const int sink = pipeline::CloseQOSendDataParam(sink_);
  sink_ = nullptr;
  if (sink < 0) return sink;
  if (stages < 0) return stages;
  if (pageEnd < 0) return pageEnd;
  if (sideFile < 0) return sideFile;
  // Reached when closing itself went well: 0, or the first band's error.
  return latchedError_;
}

}  // namespace vemra
