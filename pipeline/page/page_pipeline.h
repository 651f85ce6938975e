// The page pipeline's stage block: built once per job from its settings, it
// owns the line maker, the layer writers and line writers, the preview and the
// side-file reader, runs each band through them and writes the page trailer.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pipeline/page/layer_plan.h"
#include "pipeline/page/line_maker.h"
#include "pipeline/stream/command_writer.h"
#include "platform/parallel_tasks.h"
#include "vemra/print_info.h"

namespace vemra::pipeline {

// Lines a band is processed in at most: larger bands and long blank runs go in
// sub-bands of this even height, so memory stays bounded (two sub-bands are in
// hand at once) and the 900-dpi even/odd line rule sees the same parity as in
// one band.
inline constexpr int kBandCapacity = 300;
// Writers a job can open: four layers and the leading print-file writer.
inline constexpr int kMaxWriters = kMaxLayers + 1;

struct _SET_NLINE_PARAM;
class PreviewBuilder;

// One layer's share of the page's ink: its line writer's dot counts of planes
// 0-4 and the layer entry that says where and how often they print.
struct LayerDots {
  LAYER_INFO layer{};
  std::array<DotCounts, 5> dots{};
};

// What the dot-count record carries: six groups of three counts (K, Y, C, M,
// W1, and W2 to W4 together; large, medium, small drops) and the ink amount
// of each group.
struct PageInk {
  std::array<std::int32_t, 18> groups{};
  std::array<float, 6> sums{};
};

// The page's dot counts over its layers: each layer's counts as often as it
// repeats, its white plane on every white channel it names (W1 to W4) and
// weighted by its white level; the ink per drop size by resolution (fine: 1200
// dpi across), the white amounts raised when whiteReduced.
PageInk pageInk(std::span<const LayerDots> layers, bool fine, bool whiteReduced);

// How a job's pipeline runs: the threads its page is spread over, and the clock its writers
// stamp the job id and print time with (none: the system clock).
struct PipelineOptions {
  int threads = platform::defaultThreads();  // threads of the page: the caller and its workers
  const platform::Clock* clock = nullptr;
};

class PagePipeline {
 public:
  // Builds the stage block for pages of width pixels and writes the start
  // records; nullptr with *error set on failure.
  static std::unique_ptr<PagePipeline> open(int width, void* sink, SendFunction send, int* error,
                                            const PRINT_INFO& print, const OUTPUT_INFO& output,
                                            const PipelineOptions& options = {});
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  // One band of lines RGB rows (width x 3 bytes), or NULL for blank lines.
  // The band's lines are written before the call returns when the back stage
  // runs on the caller (one thread, or a sink bound to the caller's thread);
  // else its last sub-band is written while the caller brings on the next
  // band, and a failed write shows in the next band call or in endPage.
  // After a failure a band writes nothing and gives the first failure's code.
  int process(const std::uint8_t* rgb, int width, int lines, int firstLine, int lineFlag, int colourFlag);
  // The same for RGBA rows (width x 4 bytes).
  int processRgba(const std::uint8_t* rgba, int width, int lines, int firstLine, int lineFlag, int colourFlag);
  // Flushes the choke ring and writes the page trailer; once per page. A
  // failed write of the last band's lines that it finds is its result; after
  // a failure a band call reported, nothing is written and the result is 0.
  int endPage(int flag);
  // Ends the page when endPage was not called, writes the end block and the
  // zero fill (unless an error was latched) and closes every stage; the last
  // negative close result, else the latched error, else the end-job result.
  int close();

  // Latches a failure that escaped processing (memory, threads) and gives its code.
  int latchFailure();
  // The job's first writer (the side-file maker writes through it).
  _SENDCMD_PARAM* firstWriter() const { return writers_.empty() ? nullptr : writers_.front().get(); }
  int layers() const { return layers_; }
  const LayerPlan& layerPlan() const { return plan_; }
  bool errorLatched() const { return errorLatched_; }
  // True while no line of the page has gone to the layers' writers.
  bool beforePrint() const { return !linesSent_; }
  std::uint32_t previewSize() const { return previewSize_; }
  const OUTPUT_INFO& outputInfo() const { return output_; }

 private:
  struct WriterClose {
    void operator()(_SENDCMD_PARAM* w) const;
  };
  struct LineWriterClose {
    void operator()(_SET_NLINE_PARAM* w) const;
  };
  struct SideFile;

  // A client's own send function, called through sendThroughClient: its
  // first failure is what the block reports, not the failed record's code.
  struct ClientSend {
    SendFunction send = nullptr;
    void* user = nullptr;
    int failure = 0;
  };
  static int sendThroughClient(const std::uint8_t* data, int length, void* user, std::int8_t pad, int destination,
                               std::int8_t appendTemp);

  PagePipeline();
  // The client's send failure in place of a failed write's record code.
  int ownCode(int result) const;
  // Checks a band's width, line numbers and place below the last band's.
  int checkBand(int width, int lines, int firstLine);
  // One sub-band; an RGB band reads its transparency from the side file, an
  // RGBA band brings its own alpha.
  int band(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines, int lineFlag,
           int colourFlag, bool readSideFile);
  int ensureCapacity(int lines);
  // Halftoning of a sub-band's choked lines (buffer 0 or 1) and sending them
  // to the layers: as a job of the page's pool while the caller brings the
  // next sub-band through colour and choke, or on the caller (one thread, or
  // a sink that must be written from the caller's thread), whose result it
  // then is.
  int startBackStage(int buffer, int lines, int lineFlag);
  int backStage(int buffer, int lines, int lineFlag);
  // Waits for the running back stage; its result.
  int finishBackStage();
  int sendHalftonedLine(_LINE_ORDERING_DATA* line, int lineFlag);
  int writePreview();
  int writeDotCounts();
  int latch(int result);
  _SENDCMD_PARAM* layerWriter(int layer) const;

  // The page's threads; first, so it is there as long as any job of it.
  std::unique_ptr<platform::TaskPool> pool_;
  int width_ = 0;
  std::unique_ptr<LineMaker> maker_;
  std::unique_ptr<PreviewBuilder> preview_;
  int layers_ = 0;
  LayerPlan plan_;
  std::vector<std::unique_ptr<_SET_NLINE_PARAM, LineWriterClose>> lineWriters_;
  std::vector<std::unique_ptr<_SENDCMD_PARAM, WriterClose>> writers_;
  std::unique_ptr<SideFile> sideFile_;
  std::unique_ptr<ClientSend> clientSend_;  // none: the library's own send function
  OUTPUT_INFO output_{};
  PRINT_INFO print_{};
  std::uint32_t previewSize_ = 0;
  bool errorLatched_ = false;
  bool pageEnded_ = false;
  bool linesSent_ = false;  // set by the caller's thread as a band's lines are handed on
  int latchedCode_ = 0;  // the first failing band's code, which close reports
  int nextLine_ = std::numeric_limits<int>::min();  // the line after the last band's
  int lineBytes_ = 0;
  // Band buffers, grown to the largest band (at most kBandCapacity lines).
  int capacity_ = 0;
  std::vector<std::uint8_t> rgbBuffer_;
  std::vector<std::uint8_t> alphaBuffer_;
  std::optional<LineRecords> colourLines_;
  // Two of each: the back stage reads one while the caller fills the other.
  std::array<std::optional<LineRecords>, 2> chokeLines_;
  std::array<std::optional<LineRecords>, 2> halftoneLines_;
  int nextBuffer_ = 0;  // the buffer the next sub-band's choke fills
  bool backOnCaller_ = true;  // one thread, or a send function called on the caller's thread only
  int backResult_ = 0;  // written by the back stage, read after the wait
  // Last, so it is waited for before anything it uses goes.
  platform::TaskPool::Job backStage_;
};

}  // namespace vemra::pipeline
