// The line maker: moves a page's lines through colour conversion, the choke
// ring and halftoning, a band at a time (colour by runs of lines and
// halftoning by plane, spread over the job's threads) or a line at a time, and
// flushes the ring at page end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "pipeline/page/choke.h"
#include "pipeline/stream/line_records.h"
#include "platform/parallel_tasks.h"
#include "vemra/layer_info.h"
#include "vemra/print_info.h"

namespace vemra::pipeline {

// Output lines of one input line by vertical resolution code: f / 2 on average,
// f = 2 (600 dpi), 3 (900 dpi) or 4 (1200 dpi).
int lineFactor(std::int32_t verticalCode);
// Halftoned lines of a band of n lines.
inline int halftonedLines(int n, std::int32_t verticalCode) { return n * lineFactor(verticalCode) / 2; }

class LineMaker {
 public:
  // Opens colour matching, halftoning and the RGB-to-ink conversion, the choke
  // and its ring; nullptr with *error set on failure.
  static std::unique_ptr<LineMaker> open(int width, int convertedWidth, int spare, int lineBytes, int layerCount,
                                         const LAYER_INFO* layers, const OUTPUT_INFO& output, const PRINT_INFO& print,
                                         int* error);
  ~LineMaker();
  LineMaker(const LineMaker&) = delete;
  LineMaker& operator=(const LineMaker&) = delete;

  // Closes the stages; the halftoning close result when negative, else the
  // colour close result when negative, else 0.
  int close();
  int reset();

  // The threads a band is spread over: the page's pool (with one thread, all
  // on the caller); the output is the same byte for byte for any number.
  // Without one the maker keeps a pool of its own of the default size.
  void usePool(platform::TaskPool* pool) { pool_ = pool; }
  platform::TaskPool& pool();

  // Colour conversion of lines rgb rows (page width x 3 bytes; alpha rows of
  // page width bytes or none) into out[0 .. lines-1]; NULL rgb marks them blank.
  int blockCmyk(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines,
                _LINE_ORDERING_DATA* out, int colourFlag);
  // The choke ring: each line goes in and the line radius lines back comes out.
  int blockCut(_LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int lines);
  // Halftoning of lines records into lines x f / 2 output records.
  int blockBin(_LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int lines, RESOLUTION resolution);

  // One line through colour, choke and halftoning; *produced when a halftoned
  // line came out (the choke delay may hold it back).
  int lineData(const std::uint8_t* rgb, const std::uint8_t* alpha, std::int8_t* produced, int lineNumber,
               int colourFlag);
  // One CMYK line (4-byte C, M, Y, K pixels, 255 = no ink) straight into halftoning.
  int lineDataCmykInput(const std::uint8_t* cmyk, int lineNumber, int lines, std::int8_t* produced);

  // End of page: the rest lines still in the choke ring.
  int setRestFlag(std::int8_t* done);
  int restLine(std::int8_t* done);
  int restLineBin();
  _LINE_ORDERING_DATA* outputLine() { return output_->get(); }
  // The output line holds a halftoned line (false for a rest step before the page's first line).
  bool outputValid() const { return outputValid_; }

  int planes() const { return planes_; }
  int pageWidth() const { return pageWidth_; }
  int convertedWidth() const { return convertedWidth_; }
  int lineBytes() const { return lineBytes_; }
  int chokeDelay() const { return (ringSize_ - 1) / 2; }

 private:
  struct Stages;
  LineMaker();
  // One line through the transparency colour of slot, grey and the RGB-to-ink
  // conversion with its colour match.
  int convertLine(const std::uint8_t* rgb, const std::uint8_t* alpha, int lineNumber, _LINE_ORDERING_DATA& out,
                  int colourFlag, int slot);
  void advance();

  std::unique_ptr<Stages> stages_;
  std::unique_ptr<CutWhiteOutline2> choke_;
  int ringSize_ = 1;
  int writeIndex_ = 0;
  int readIndex_ = 0;
  std::optional<LineRecords> ring_;
  std::optional<LineRecords> output_;
  bool outputValid_ = false;
  int pageWidth_ = 0;
  int convertedWidth_ = 0;
  int spare_ = 0;
  int lineBytes_ = 0;
  int planes_ = 4;
  std::uint32_t outputCounter_ = 0;
  int restCount_ = -1;
  bool grey_ = false;
  bool colour_ = false;  // K with Y and C with M are halftoned
  bool white_ = false;   // the white plane is halftoned
  std::int32_t vertical_ = 0;
  platform::TaskPool* pool_ = nullptr;  // the page's, else ownPool_
  std::unique_ptr<platform::TaskPool> ownPool_;
};

}  // namespace vemra::pipeline
