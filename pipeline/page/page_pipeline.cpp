// The page pipeline's stage block: opening (auto-setting, layer plan, line
// maker, writers, line writers, preview, side file, start records), the bands
// in sub-bands of at most 300 lines (colour and choke of one sub-band while
// the one before it is halftoned and sent), end of page with its trailer and
// ink estimates, and closing with the end block and zero fill.
#include "pipeline/page/page_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/stream/line_writer.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/page/preview_image.h"
#include "pipeline/colour/side_file.h"
#include "pipeline/stream/stream_records.h"
#include "pipeline/colour/trans_colour.h"
#include "vemra/job_options.h"
#include "vemra/page_pipeline.h"

namespace vemra::pipeline {
namespace {

constexpr int kOutputSideFile = 0;
constexpr int kOutputPrintFile = 1;
constexpr int kOutputPrinter = 2;

// Dot counts: 8 channels (K, Y, C, M, then W1-W4) of three drop sizes each.
constexpr int kChannels = 8;
constexpr int kWhiteChannel0 = 4;
constexpr int kFirstWhiteHead = 4;  // white channel number of W1
// Extra white per level of a layer's white (level 0 .. 4).
constexpr std::array<double, 5> kLevelFactors{1.0, 1.125, 1.25, 1.375, 1.5};
// Ink per dot of each drop size (large, medium, small), by channel kind and resolution.
struct InkPerDot {
  double large, medium, small;
};
constexpr InkPerDot kInk600{3.8e-5, 2e-5, 9.92e-6};
constexpr InkPerDot kColourInk1200{1.6e-5, 8e-6, 3.2e-6};
constexpr InkPerDot kWhiteInk1200{2e-5, 1e-5, 4e-6};
constexpr double kReducedWhite = 0.95;

// Bytes of one halftoned plane line of width pixels.
int planeLineBytes(int width, const OUTPUT_INFO& output) {
  int bytes = width / 8 + (width % 8 != 0);  // rounded up without passing the largest int
  if (output.binarizationType >= 3 && output.binarizationType <= 5) bytes *= 2;
  if (output.resolution.horizontal == 3) bytes *= 2;
  return bytes;
}

}  // namespace

// The transparency side file that an apply-mode job reads its bands' transparency from.
struct PagePipeline::SideFile {
  ApplyTransFileHandle reader;
  std::vector<std::uint8_t> transparency;  // width x band lines
};

void PagePipeline::WriterClose::operator()(_SENDCMD_PARAM* w) const { CloseQOSendCmd(w); }
void PagePipeline::LineWriterClose::operator()(_SET_NLINE_PARAM* w) const { CloseQOSetNLineParam(w); }

PagePipeline::PagePipeline() = default;
PagePipeline::~PagePipeline() { finishBackStage(); }

int PagePipeline::sendThroughClient(const std::uint8_t* data, int length, void* user, std::int8_t pad,
                                    int destination, std::int8_t appendTemp) {
  auto& client = *static_cast<ClientSend*>(user);
  const int result = client.send(data, length, client.user, pad, destination, appendTemp);
  if (result < 0 && client.failure == 0) client.failure = result;
  return result;
}

int PagePipeline::ownCode(int result) const {
  return result < 0 && clientSend_ && clientSend_->failure < 0 ? clientSend_->failure : result;
}

std::unique_ptr<PagePipeline> PagePipeline::open(int width, void* sink, SendFunction send, int* error,
                                                 const PRINT_INFO& print, const OUTPUT_INFO& output,
                                                 const PipelineOptions& options) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  err = 0;
  std::unique_ptr<PagePipeline> block(new PagePipeline());
  PagePipeline& b = *block;
  b.width_ = width;
  b.print_ = print;
  b.output_ = output;
  auto fail = [&](int code) {
    err = block->ownCode(code);
    block->errorLatched_ = true;  // a failed open writes no end records
    block->close();
    return nullptr;
  };
  if (width <= 0) return fail(QO_STAGE_OPEN_FAILED);

  // 1. Table files, ink limit and halftoning type for this job.
  if (b.output_.autoSetting && QOAutoSetting(&b.output_, &b.print_) < 0) return fail(QO_STAGE_OPEN_FAILED);
  // 2. Bytes of a halftoned plane line.
  b.lineBytes_ = planeLineBytes(width, b.output_);
  // 3-4. Layers, and the white settings their row gives.
  if (const int r = planLayers(b.print_, b.output_, b.plan_); r < 0) return fail(r);
  b.layers_ = b.plan_.layers;
  // 5. Line maker.
  const int convertedWidth = (b.output_.resolution.horizontal == 3 && b.output_.doubleWidth) ? 2 * width : width;
  b.maker_ = LineMaker::open(width, convertedWidth, 0, b.lineBytes_, b.layers_, b.plan_.entries.data(), b.output_,
                             b.print_, &err);
  if (!b.maker_) return fail(err < 0 ? err : QO_STAGE_OPEN_FAILED);
  b.pool_ = std::make_unique<platform::TaskPool>(options.threads);
  b.maker_->usePool(b.pool_.get());
  // Only the library's own file and stream sinks are written from a worker;
  // every other send function is called on the caller's thread.
  b.backOnCaller_ = b.pool_->threads() <= 1 || !sendsFromAnyThread(sink, send);
  // A client that hands its own send function gets back the code it failed with.
  void* writerUser = sink;
  SendFunction writerSend = send;
  if (send != nullptr && !librarySend(send)) {
    b.clientSend_ = std::make_unique<ClientSend>(ClientSend{send, sink, 0});
    writerUser = b.clientSend_.get();
    writerSend = &PagePipeline::sendThroughClient;
  }
  // 6. Writers: one per layer, and a leading one for a print file.
  const bool printFile = b.output_.outputKind == kOutputPrintFile;
  const int writers = b.layers_ + (printFile ? 1 : 0);
  for (int i = 0; i < writers; ++i) {
    _SENDCMD_PARAM* w = OpenQOSendCmd(writerUser, writerSend, static_cast<std::int8_t>(b.print_.checksumMode),
                                      static_cast<std::int8_t>(b.print_.writerFlag), i, &err);
    if (w == nullptr || err < 0) return fail(err < 0 ? err : QO_STAGE_OPEN_FAILED);
    if (options.clock != nullptr) w->clock = options.clock;
    b.writers_.emplace_back(w);
  }
  // 7. A line writer per layer on that layer's writer.
  for (int i = 0; i < b.layers_; ++i) {
    _SET_NLINE_PARAM* lw = OpenQOSetNLineParam(
        b.lineBytes_, b.output_.binarizationType, b.print_.compressionType, b.print_.packBitsThreshold, 0, 0,
        b.plan_.entries[static_cast<std::size_t>(i)], nullptr, b.layerWriter(i), &err);
    if (lw == nullptr || err < 0) return fail(err < 0 ? err : QO_STAGE_OPEN_FAILED);
    b.lineWriters_.emplace_back(lw);
  }
  // 8. Preview for every job that prints.
  if (b.output_.outputKind != kOutputSideFile) {
    b.preview_ = std::make_unique<PreviewBuilder>(previewSettings(width, b.print_, b.output_), iTRANS_TABLE);
  }
  // 9. A job that makes a side file writes no raster.
  if (b.output_.sideFileMode == VEMRA_SIDE_FILE_MAKE) b.layers_ = 0;
  // 10. Start records: the print file's leading writer, then every layer's writer.
  const auto layerCount = static_cast<std::uint8_t>(b.layers_);
  const auto repeats = static_cast<std::uint8_t>(b.plan_.totalRepeat);
  if (printFile && b.layers_ > 0) {
    if (const int r = QOSendFirstCmd(b.writers_[0].get(), b.plan_.entries[0], b.print_, b.output_, layerCount, repeats);
        r < 0) {
      return fail(r);
    }
  }
  for (int i = 0; i < b.layers_; ++i) {
    const int r = QOSendFirstCmd(b.layerWriter(i), b.plan_.entries[static_cast<std::size_t>(i)], b.print_, b.output_,
                                 layerCount, repeats);
    if (r < 0) return fail(r);
  }
  // 11. Writer 0 and line writer 0 are needed; apply mode opens the side file.
  if (b.writers_.empty() || b.lineWriters_.empty()) return fail(QO_STAGE_OPEN_FAILED);
  if (b.output_.sideFileMode == VEMRA_SIDE_FILE_APPLY) {
    b.sideFile_ = std::make_unique<SideFile>();
    // The path field need not end in a zero byte.
    const std::string path(b.output_.sideFilePath, strnlen(b.output_.sideFilePath, sizeof b.output_.sideFilePath));
    b.sideFile_->reader = OpenQOApplyTransFileParam(path, b.output_.white.whiteOn != 0, &err);
    if (!b.sideFile_->reader) return fail(err < 0 ? err : QO_STAGE_OPEN_FAILED);
  }
  return block;
}

_SENDCMD_PARAM* PagePipeline::layerWriter(int layer) const {
  const std::size_t index = static_cast<std::size_t>(layer) + (output_.outputKind == kOutputPrintFile ? 1 : 0);
  return index < writers_.size() ? writers_[index].get() : nullptr;
}

int PagePipeline::latchFailure() { return latch(QO_STAGE_PROCESSING_FAILED); }

int PagePipeline::latch(int result) {
  result = ownCode(result);
  if (result < 0 && !errorLatched_) {
    errorLatched_ = true;
    latchedCode_ = result;
  }
  return result;
}

int PagePipeline::ensureCapacity(int lines) {
  if (lines <= capacity_) return 0;
  // The back stage reads the buffers that are about to go.
  if (const int r = finishBackStage(); r < 0) return r;
  const auto width = static_cast<std::size_t>(width_);
  const auto n = static_cast<std::size_t>(lines);
  // Free the old arrays first, so the page never holds both.
  colourLines_.reset();
  for (auto& b : chokeLines_) b.reset();
  for (auto& b : halftoneLines_) b.reset();
  capacity_ = 0;
  if (!rgbBuffer_.empty()) {
    rgbBuffer_.assign(width * n * 3, 0);
    alphaBuffer_.assign(width * n, 0);
  }
  if (sideFile_) sideFile_->transparency.assign(width * n, 255);
  const int planes = maker_->planes();
  colourLines_.emplace(lines, maker_->convertedWidth(), planes, true);
  for (auto& b : chokeLines_) b.emplace(lines, maker_->convertedWidth(), planes, true);
  for (auto& b : halftoneLines_) b.emplace(halftonedLines(lines, output_.resolution.vertical), lineBytes_, planes, false);
  capacity_ = lines;
  return 0;
}

int PagePipeline::sendHalftonedLine(_LINE_ORDERING_DATA* line, int lineFlag) {
  for (int l = 0; l < layers_; ++l) {
    const int r = QOSet_N_LineData(lineWriters_[static_cast<std::size_t>(l)].get(), line, lineFlag != 0);
    if (r < 0) return r;
  }
  return 0;
}

int PagePipeline::backStage(int buffer, int lines, int lineFlag) {
  try {
    LineRecords& choked = *chokeLines_[static_cast<std::size_t>(buffer)];
    LineRecords& halftoned = *halftoneLines_[static_cast<std::size_t>(buffer)];
    if (const int r = maker_->blockBin(choked.get(), halftoned.get(), lines, output_.resolution); r < 0) return r;
    const int out = halftonedLines(lines, output_.resolution.vertical);
    for (int q = 0; q < out; ++q) {
      if (halftoned[q].Invalid) continue;
      if (const int r = sendHalftonedLine(&halftoned[q], lineFlag); r < 0) return r;
    }
    return 0;
  } catch (const std::exception&) {
    return QO_STAGE_PROCESSING_FAILED;
  }
}

int PagePipeline::startBackStage(int buffer, int lines, int lineFlag) {
  if (backOnCaller_) return backStage(buffer, lines, lineFlag);
  backStage_ = pool_->post([this, buffer, lines, lineFlag] { backResult_ = backStage(buffer, lines, lineFlag); });
  return 0;
}

int PagePipeline::finishBackStage() {
  // backStage() catches what its steps throw.
  if (backStage_.valid()) pool_->wait(backStage_);
  const int r = backResult_;
  backResult_ = 0;
  return r;
}

int PagePipeline::band(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines, int lineFlag,
                       int colourFlag, bool readSideFile) {
  if (const int r = ensureCapacity(lines); r < 0) return r;
  if (sideFile_ && readSideFile) {
    const int r = QOGetTransFile(sideFile_->reader.get(), width_, firstLine, lines, sideFile_->transparency.data());
    if (r < 0) return r;
    alpha = sideFile_->transparency.data();
  }
  if (preview_) preview_->addBand(rgb, alpha, firstLine, lines);
  if (const int r = maker_->blockCmyk(rgb, alpha, firstLine, lines, colourLines_->get(), colourFlag); r < 0) return r;
  LineRecords& choked = *chokeLines_[static_cast<std::size_t>(nextBuffer_)];
  if (const int r = maker_->blockCut(colourLines_->get(), choked.get(), lines); r < 0) return r;
  // The sub-band before this one must be out before this one goes on.
  if (const int r = finishBackStage(); r < 0) return r;
  if (layers_ > 0) {
    for (int i = 0; i < lines && !linesSent_; ++i) linesSent_ = choked[i].Invalid == 0;
  }
  const int buffer = nextBuffer_;
  nextBuffer_ ^= 1;
  return startBackStage(buffer, lines, lineFlag);
}

namespace {

// Every line of the band, and the start of the sub-band after its last, must
// be numbered within int: the stages count lines as int.
bool lineNumbersFit(int firstLine, int lines) {
  return lines <= 0 || (firstLine <= std::numeric_limits<int>::max() - lines &&
                        lines <= std::numeric_limits<int>::max() - kBandCapacity);
}

}  // namespace

int PagePipeline::checkBand(int width, int lines, int firstLine) {
  if (errorLatched_) return latchedCode_;
  if (pageEnded_) return latch(QO_STAGE_BAND_AFTER_END);
  if (width != width_) return latch(QO_STAGE_BAND_WIDTH);
  if (!lineNumbersFit(firstLine, lines)) return latch(QO_STAGE_BAND_LINES);
  // The lines go out in the order of the calls: a band above the last one's
  // end would print below it, or print its lines twice.
  if (firstLine < nextLine_) return latch(QO_STAGE_BAND_ORDER);
  if (lines > 0) nextLine_ = firstLine + lines;
  return 0;
}

int PagePipeline::process(const std::uint8_t* rgb, int width, int lines, int firstLine, int lineFlag,
                          int colourFlag) {
  if (const int r = checkBand(width, lines, firstLine); r < 0) return r;
  const auto row = static_cast<std::size_t>(width) * 3;
  for (int done = 0; done < lines; done += kBandCapacity) {
    const int n = std::min(kBandCapacity, lines - done);
    const std::uint8_t* data = rgb != nullptr ? rgb + row * static_cast<std::size_t>(done) : nullptr;
    if (const int r = band(data, nullptr, firstLine + done, n, lineFlag, colourFlag, true); r < 0) return latch(r);
  }
  return 0;
}

int PagePipeline::processRgba(const std::uint8_t* rgba, int width, int lines, int firstLine, int lineFlag,
                              int colourFlag) {
  if (const int r = checkBand(width, lines, firstLine); r < 0) return r;
  const auto pixels = static_cast<std::size_t>(width);
  for (int done = 0; done < lines; done += kBandCapacity) {
    const int n = std::min(kBandCapacity, lines - done);
    if (rgba == nullptr) {
      // Blank lines, as in an RGB band without data.
      if (const int r = band(nullptr, nullptr, firstLine + done, n, lineFlag, colourFlag, false); r < 0) {
        return latch(r);
      }
      continue;
    }
    if (rgbBuffer_.empty()) {
      // Only RGBA bands need the split buffers; they follow the capacity from here on.
      rgbBuffer_.assign(pixels * static_cast<std::size_t>(std::max(n, capacity_)) * 3, 0);
      alphaBuffer_.assign(pixels * static_cast<std::size_t>(std::max(n, capacity_)), 0);
    }
    if (const int r = ensureCapacity(n); r < 0) return latch(r);
    const std::uint8_t* src = rgba + pixels * 4 * static_cast<std::size_t>(done);
    const std::size_t count = pixels * static_cast<std::size_t>(n);
    for (std::size_t p = 0; p < count; ++p) {
      rgbBuffer_[p * 3] = src[p * 4];
      rgbBuffer_[p * 3 + 1] = src[p * 4 + 1];
      rgbBuffer_[p * 3 + 2] = src[p * 4 + 2];
      alphaBuffer_[p] = src[p * 4 + 3];
    }
    // The alpha channel takes the side file's place.
    if (const int r = band(rgbBuffer_.data(), alphaBuffer_.data(), firstLine + done, n, lineFlag, colourFlag, false);
        r < 0) {
      return latch(r);
    }
  }
  return 0;
}

int PagePipeline::writePreview() {
  if (!preview_) return 0;
  int error = 0;
  const std::vector<std::uint8_t> png = preview_->png(&error);
  if (error < 0) return error;
  int size = 0;
  const int r = QOSendPreviewCmd(writers_[0].get(), png, &size);
  if (r >= 0) previewSize_ = static_cast<std::uint32_t>(size);
  return r;
}

PageInk pageInk(std::span<const LayerDots> layers, bool fine, bool whiteReduced) {
  // 8 channels x 3 drop sizes over all layers, each layer's counts taken as
  // often as it prints and white weighted by the layer's white level.
  std::array<std::int64_t, kChannels * 3> counts{};
  for (const LayerDots& l : layers) {
    const LAYER_INFO& e = l.layer;
    const double level = kLevelFactors[static_cast<std::size_t>(std::clamp(e.whiteLevel, 0, 4))];
    auto add = [&](int channel, const DotCounts& c, double factor) {
      for (int s = 0; s < 3; ++s) {
        counts[static_cast<std::size_t>(channel * 3 + s)] +=
            static_cast<std::int64_t>(static_cast<double>(c[static_cast<std::size_t>(s)]) * e.repeatCount * factor);
      }
    };
    for (int plane = 0; plane < 4; ++plane) add(plane, l.dots[static_cast<std::size_t>(plane)], 1.0);
    // Plane 4 prints on each white channel the layer names (W1 .. W4): a
    // layer of W2 with W3 lays its white twice.
    for (const std::int32_t head : {e.firstWhiteChannel, e.secondWhiteChannel}) {
      const int whiteChannel = kWhiteChannel0 + head - kFirstWhiteHead;
      if (head >= 0 && whiteChannel >= kWhiteChannel0 && whiteChannel < kChannels) add(whiteChannel, l.dots[4], level);
    }
  }
  std::array<double, kChannels> ink{};
  for (int c = 0; c < kChannels; ++c) {
    const InkPerDot& per = !fine ? kInk600 : c < kWhiteChannel0 ? kColourInk1200 : kWhiteInk1200;
    const auto at = [&](int s) { return static_cast<double>(counts[static_cast<std::size_t>(c * 3 + s)]); };
    ink[static_cast<std::size_t>(c)] = at(0) * per.large + at(1) * per.medium + at(2) * per.small;
    if (c >= kWhiteChannel0 && whiteReduced) ink[static_cast<std::size_t>(c)] /= kReducedWhite;
  }
  // The record has six groups: K, Y, C, M, then W1 and the other white heads together.
  PageInk out;
  for (int g = 0; g < 6; ++g) {
    for (int s = 0; s < 3; ++s) {
      std::int64_t total = counts[static_cast<std::size_t>(g * 3 + s)];
      if (g == 5) total += counts[static_cast<std::size_t>(6 * 3 + s)] + counts[static_cast<std::size_t>(7 * 3 + s)];
      out.groups[static_cast<std::size_t>(g * 3 + s)] = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
    }
    double sum = ink[static_cast<std::size_t>(g)];
    if (g == 5) sum += ink[6] + ink[7];
    out.sums[static_cast<std::size_t>(g)] = static_cast<float>(sum);
  }
  return out;
}

int PagePipeline::writeDotCounts() {
  std::vector<LayerDots> layers;
  for (int l = 0; l < layers_; ++l) {
    const auto* dots = QOGetDotNum(lineWriters_[static_cast<std::size_t>(l)].get());
    if (dots == nullptr) continue;
    layers.push_back({plan_.entries[static_cast<std::size_t>(l)], *dots});
  }
  const PageInk ink = pageInk(layers, output_.resolution.horizontal == 3, output_.whiteReduced != 0);
  return QOSendDotNumCmd(writers_[0].get(), ink.groups.data(), ink.sums.data(), false);
}

int PagePipeline::endPage(int flag) {
  // The last sub-band's lines go out before the rest lines; a failure there
  // is this call's to report.
  if (const int pending = finishBackStage(); pending < 0) return latch(pending);
  // After a failed band nothing more is written; a page ends once (a second
  // trailer would make the stream unreadable).
  if (errorLatched_ || pageEnded_) return 0;
  pageEnded_ = true;
  int result = 0;
  auto step = [&](int r) {
    result = latch(r);
    return r >= 0;
  };
  // 2-3. The lines still in the choke ring, through blank lines.
  std::int8_t done = 0;
  if (!step(maker_->setRestFlag(&done))) return result;
  for (int d = 0; !done; ++d) {
    if (!step(maker_->restLine(&done))) return result;
    const int k = output_.resolution.vertical;
    const int times = ((k == 4 && d % 2 == 1) || (k != 0 && k != 4)) ? 2 : 1;
    for (int t = 0; t < times; ++t) {
      if (!step(maker_->restLineBin())) return result;
      if (maker_->outputValid()) {
        if (layers_ > 0) linesSent_ = true;
        if (!step(sendHalftonedLine(maker_->outputLine(), flag))) return result;
      }
    }
  }
  const bool printFile = output_.outputKind == kOutputPrintFile;
  // 4. A print file carries its preview before the layers.
  if (printFile && layers_ > 0 && !step(writePreview())) return result;
  // 5. A layer that sent nothing still sends a line; every layer ends its graphic.
  for (int l = 0; l < layers_; ++l) {
    if (!step(QOSet_N_EmpryLineData(lineWriters_[static_cast<std::size_t>(l)].get(), flag != 0))) return result;
    if (!step(QOSendEndGraphicCmd(layerWriter(l)))) return result;
  }
  // 6. The parked layers follow writer 0 in order.
  for (std::size_t w = 1; w < writers_.size(); ++w) {
    if (!step(QOSendTempFileData(writers_[w].get()))) return result;
  }
  if (layers_ > 0) {
    // 7. Layout, 8. dot counts and ink estimates, 9. a printer's preview.
    if (!step(QOSendJobLayoutCmd(writers_[0].get(), layers_))) return result;
    for (int l = 0; l < layers_; ++l) {
      if (!step(QOSendJobLayoutCmd_BODY(layerWriter(l)))) return result;
    }
    if (!step(writeDotCounts())) return result;
    if (output_.outputKind == kOutputPrinter && !step(writePreview())) return result;
  }
  return result;
}

int PagePipeline::close() {
  latch(finishBackStage());
  // An end block behind a page without its trailer makes a stream that no
  // reader takes: a page the caller did not end is ended here.
  if (!pageEnded_ && !errorLatched_ && maker_) endPage(0);
  int endResult = 0;
  if (!errorLatched_ && layers_ > 0 && !writers_.empty()) {
    const std::uint32_t extra = output_.outputKind == kOutputPrinter ? previewSize_ : 0;
    endResult = ownCode(QOSendEndJobCmd(writers_[0].get(), layers_, extra));
    if (endResult >= 0) {
      std::uint64_t total = 0;
      for (const auto& w : writers_) total += GetQOSendSize(w.get());
      endResult = ownCode(QOSendLastNULL(writers_[0].get(), total));
    }
  }
  int closeResult = 0;
  if (maker_) {
    if (const int r = maker_->close(); r < 0) closeResult = r;
    maker_.reset();
  }
  for (auto& lw : lineWriters_) {
    if (const int r = CloseQOSetNLineParam(lw.release()); r < 0) closeResult = r;
  }
  lineWriters_.clear();
  for (auto& w : writers_) {
    if (const int r = CloseQOSendCmd(w.release()); r < 0) closeResult = r;
  }
  writers_.clear();
  preview_.reset();
  sideFile_.reset();
  colourLines_.reset();
  for (auto& b : chokeLines_) b.reset();
  for (auto& b : halftoneLines_) b.reset();
  if (closeResult < 0) return closeResult;
  return latchedCode_ < 0 ? latchedCode_ : endResult;
}

}  // namespace vemra::pipeline

// The exported stage functions: a thin C layer over the stage block that turns
// a failure to get memory or a thread into a code and a latched error.
namespace {

using vemra::pipeline::PagePipeline;

void* const kFailedBlock = reinterpret_cast<void*>(-1);

PagePipeline* stageBlock(void* handle) {
  return handle == nullptr || handle == kFailedBlock ? nullptr : static_cast<PagePipeline*>(handle);
}

int bandWidth(uint64_t size) { return static_cast<int>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu)); }
int bandLines(uint64_t size) { return static_cast<int>(static_cast<std::uint32_t>(size >> 32)); }

}  // namespace

extern "C" {

VEMRA_API void* OpenQOImgProcessParam(int32_t width, void* sink, QOSendDataFunction send, int32_t* error,
                                      PRINT_INFO print, OUTPUT_INFO output) {
  int err = 0;
  try {
    if (auto block = PagePipeline::open(width, sink, send, &err, print, output)) {
      if (error != nullptr) *error = err;
      return block.release();
    }
  } catch (const std::exception&) {
    err = QO_STAGE_PROCESSING_FAILED;
  }
  if (error != nullptr) *error = err < 0 ? err : QO_STAGE_OPEN_FAILED;
  return kFailedBlock;
}

VEMRA_API int32_t QOImgProcess(void* handle, const uint8_t* rgb, uint64_t size, int32_t firstLine, int32_t lineFlag,
                               int32_t colourFlag) {
  PagePipeline* block = stageBlock(handle);
  if (block == nullptr) return QO_STAGE_BAND_NO_BLOCK;
  try {
    return block->process(rgb, bandWidth(size), bandLines(size), firstLine, lineFlag, colourFlag);
  } catch (const std::exception&) {
    return block->latchFailure();
  }
}

VEMRA_API int32_t QOImgProcess_RGBA(void* handle, const uint8_t* rgba, uint64_t size, int32_t firstLine,
                                    int32_t lineFlag, int32_t colourFlag) {
  PagePipeline* block = stageBlock(handle);
  if (block == nullptr) return QO_STAGE_BAND_NO_BLOCK;
  try {
    return block->processRgba(rgba, bandWidth(size), bandLines(size), firstLine, lineFlag, colourFlag);
  } catch (const std::exception&) {
    return block->latchFailure();
  }
}

VEMRA_API int32_t QOEndPage(void* handle, int32_t flag) {
  PagePipeline* block = stageBlock(handle);
  if (block == nullptr) return QO_STAGE_END_NO_BLOCK;
  try {
    return block->endPage(flag);
  } catch (const std::exception&) {
    return block->latchFailure();
  }
}

VEMRA_API int32_t QOGetWhetherBeforePrint(void* handle, bool* beforePrint) {
  const PagePipeline* block = stageBlock(handle);
  if (block == nullptr || beforePrint == nullptr) return QO_STAGE_BEFORE_PRINT_NO_BLOCK;
  *beforePrint = block->beforePrint();
  return 0;
}

VEMRA_API int32_t CloseQOImgProcessParam(void* handle) {
  PagePipeline* block = stageBlock(handle);
  if (block == nullptr) return QO_STAGE_CLOSE_NO_BLOCK;
  std::unique_ptr<PagePipeline> owned(block);
  try {
    return owned->close();
  } catch (const std::exception&) {
    return QO_STAGE_PROCESSING_FAILED;
  }
}

}  // extern "C"
