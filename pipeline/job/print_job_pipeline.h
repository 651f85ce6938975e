// The print-data side of a direct or caller-stream print job: the output sink
// on the job's stream, the page pipeline, and in side-file making mode the
// transparency side-file writer that takes the bands instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "vemra/job_options.h"
#include "vemra/print_info.h"

namespace vemra {

namespace pipeline {
class PagePipeline;
struct SENDDATA_PARAM;
struct MakeTransFileParam;
}  // namespace pipeline

// Why a job failed, as the system said it: the errno of the sink's first
// failed write or read (and whether on a temporary stream), or of a band that
// processing could not finish (ENOMEM for memory).
struct JobFailure {
  enum class Where { Nowhere, Output, Temporary, Processing };
  Where where = Where::Nowhere;  // Nowhere: no failure whose reason is known
  int error = 0;                 // errno; 0 when the system gave none (the print queue)
};

class JobPipeline {
 public:
  JobPipeline();
  ~JobPipeline();
  JobPipeline(const JobPipeline&) = delete;
  JobPipeline& operator=(const JobPipeline&) = delete;

  // Opens the sink on output and the page pipeline (and the side-file writer
  // in making mode); 0 or a negative code.
  int open(std::FILE* output, const PRINT_INFO& printInfo, const OUTPUT_INFO& outputInfo,
           const _VEMRA_OPTION& option);
  bool isOpen() const { return stages_ != nullptr; }

  // One band already cut to the page. A gap between nextLine and firstLine is
  // first processed as empty lines; nextLine then moves past the band.
  int processRgb(const std::uint8_t* rgb, int width, int rows, int firstLine, int& nextLine);
  int processRgba(std::uint8_t* rgba, int width, int rows, int firstLine, int& nextLine);

  // A failure that escaped processing (memory, threads): latched in the page
  // pipeline and here, so that no later band, page end or close writes on.
  // Called inside the handler that caught it, which tells the reason.
  int latchFailure();

  // The reason for the first failure, kept after close.
  JobFailure failure() const;

  // Ends the page and closes everything: the sink's code if negative, else the
  // pipeline's, else the page end's, else the side-file writer's, else 0. A
  // band error that was latched is returned too.
  int close();

 private:
  // Keeps the first band failure, which close reports again.
  int remember(int result);

  pipeline::SENDDATA_PARAM* sink_ = nullptr;
  std::unique_ptr<pipeline::PagePipeline> stages_;
  std::unique_ptr<pipeline::MakeTransFileParam> sideFileMaker_;
  int latchedError_ = 0;
  JobFailure failure_;  // set when the reason is known, before the sink closes
};

}  // namespace vemra
