// Test helper: print files made by our own page pipeline (the stage functions
// that the job functions and the filter drive), on a small platen, with
// coloured squares on white at known places, so that a reader's planes can be
// held against where the ink must be.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/options/environment.h"
#include "pipeline/options/job_options.h"
#include "pipeline/page/page_pipeline.h"
#include "pipeline/stream/output_sink.h"
#include "platform/clock.h"
#include "vemra/job_options.h"
#include "vemra/page_pipeline.h"

namespace vemra::printfile::testing {

// A square of the design, in 600-dpi pixels of the page.
struct Square {
  int x, y, size;
  std::uint8_t r, g, b;
};

struct PipelineFile {
  _VEMRA_OPTION option{};
  std::vector<std::uint8_t> bytes;
};

// The option record of the test jobs: every setting the reader reports set to
// a value of its own, valid for every ink set and resolution.
inline _VEMRA_OPTION testJobOption(int ink, int resolution) {
  _VEMRA_OPTION o{};
  o.copies = 3;
  std::snprintf(o.jobName, sizeof o.jobName, "squares %d-%d", ink, resolution);
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = 4;  // "7 x 8": the platen is made smaller below
  o.ink = static_cast<std::uint8_t>(ink);
  o.resolution = static_cast<std::uint8_t>(resolution);
  o.highlight = 1;
  o.mask = 2;
  o.inkVolume = 8;
  o.minimumWhite = 4;
  o.choke = 2;
  o.saturation = 12;
  o.brightness = 25;
  o.contrast = 30;
  o.cyanBalance = 2;
  o.magentaBalance = -3;
  o.yellowBalance = 4;
  o.blackBalance = -1;
  o.tolerance = 7;
  o.unidirectional = 1;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

// What a print file carries of the moment and the machine it is made on: the
// clock of its job id and print time, the host of its environment records
// (none: the system's own), so that a file can be made the same anywhere.
struct MadeOn {
  const platform::Clock* clock = nullptr;
  pipeline::EnvironmentSource* host = nullptr;
};

// Runs a page of widthInches x heightInches through the pipeline with the
// squares on white; compression 0 writes raw lines, 1 PackBits where it pays.
inline PipelineFile makePipelineFile(_VEMRA_OPTION option, int compression, int widthInches, int heightInches,
                                     const std::vector<Square>& squares, bool printFile = true,
                                     const MadeOn& madeOn = {}) {
  PipelineFile out;
  EXPECT_EQ(Vemra_CheckOption(1, option), 0);
  Vemra_ModifyOption(&option);
  out.option = option;
  PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = madeOn.host ? pipeline::toOutputInfo(option, printFile, *madeOn.host)
                                         : Vemra_OptionToOutputInfo(option, printFile);
  const int width = widthInches * 600, height = heightInches * 600;
  print.platen.width = width;
  print.platen.height = height;
  print.compressionType = compression;

  std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * height * 3, 255);
  for (const Square& s : squares) {  // clipped to the page
    for (int y = std::max(s.y, 0); y < std::min(s.y + s.size, height); ++y) {
      for (int x = std::max(s.x, 0); x < std::min(s.x + s.size, width); ++x) {
        std::uint8_t* p = page.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        p[0] = s.r;
        p[1] = s.g;
        p[2] = s.b;
      }
    }
  }
  struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  auto* sink = pipeline::OpenSendDataParam(file.get());
  int32_t error = 0;
  void* block = reinterpret_cast<void*>(-1);
  if (madeOn.clock == nullptr) {
    block = OpenQOImgProcessParam(width, sink, pipeline::QOSendData, &error, print, output);
  } else {
    pipeline::PipelineOptions options;
    options.clock = madeOn.clock;
    int err = 0;
    if (auto made = pipeline::PagePipeline::open(width, sink, pipeline::QOSendData, &err, print, output, options)) {
      block = made.release();
    }
    error = err;
  }
  EXPECT_EQ(error, 0);
  if (block == reinterpret_cast<void*>(-1)) {
    pipeline::CloseQOSendDataParam(sink);
    return out;
  }
  constexpr int kBand = 600;
  for (int first = 0; first < height; first += kBand) {
    const int lines = std::min(kBand, height - first);
    const std::uint64_t size = (static_cast<std::uint64_t>(lines) << 32) | static_cast<std::uint32_t>(width);
    EXPECT_EQ(QOImgProcess(block, page.data() + static_cast<std::size_t>(first) * width * 3, size, first, 0, 0), 0);
  }
  EXPECT_EQ(QOEndPage(block, 0), 0);
  EXPECT_EQ(CloseQOImgProcessParam(block), 0);
  pipeline::CloseQOSendDataParam(sink);
  std::fflush(file.get());
  std::rewind(file.get());
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
    out.bytes.insert(out.bytes.end(), chunk, chunk + n);
  return out;
}

}  // namespace vemra::printfile::testing
