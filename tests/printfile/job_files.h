// Test helper: print files made by the library's own job functions from small
// designs (a square of colour, a gradient, dark shapes for black-only ink)
// for the colour-only, white-only, white-and-colour and black-only inks.
// Flat colour lines come out PackBits-coded and busy ones raw, so the files
// hold both. Every file is a 1200 x 1200 dpi page of 64 lines from line 1000.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/small_page_option.h"
#include "vemra/print_job.h"

namespace vemra::testing {

enum class Design { ColourSquare, Gradient, DarkGradient };

struct JobFile {
  const char* name;
  std::uint8_t ink;
  Design design;
  bool callerStream;  // through QZOpenPrinterFile (preview after the header), else an output path
  std::uint8_t pageSize = 4;  // 7 x 8
  std::uint8_t method = VEMRA_METHOD_DTG;
};

// The set the edit tests use.
inline const std::vector<JobFile>& jobFiles() {
  static const std::vector<JobFile> files = {
      {"square", VEMRA_INK_COLOR_ONLY, Design::ColourSquare, false},
      {"gradient", VEMRA_INK_COLOR_ONLY, Design::Gradient, true},
      {"white", VEMRA_INK_WHITE_ONLY, Design::ColourSquare, false},
      {"whitecolour", VEMRA_INK_WHITE_COLOR, Design::Gradient, true},
      {"black", VEMRA_INK_BLACK_ONLY, Design::DarkGradient, false},
      // Cut-sheet printing leaves the graphic start's byte 10 at 0, as PolyE
      // wants it (DTG writes the layer's repeat count there).
      {"sheetwhite", VEMRA_INK_WHITE_ONLY, Design::Gradient, false, 4, VEMRA_METHOD_CUTSHEET},
  };
  return files;
}

constexpr int kJobFirstLine = 1000;
constexpr int kJobLines = 64;

// RGB lines of the design across a page of the given width.
inline std::vector<std::uint8_t> designLines(Design design, int width) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * kJobLines * 3, 255);
  for (int y = 0; y < kJobLines; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      const auto ramp = static_cast<std::uint8_t>(x * 255 / width);
      switch (design) {
        case Design::ColourSquare:
          if (x > width / 4 && x < width / 2 && y >= 8 && y < 56) {
            p[0] = 200;
            p[1] = 30;
            p[2] = 40;
          }
          break;
        case Design::Gradient:
          p[0] = ramp;
          p[1] = static_cast<std::uint8_t>(y * 4);
          p[2] = static_cast<std::uint8_t>(255 - ramp);
          break;
        case Design::DarkGradient:
          p[0] = p[1] = p[2] = static_cast<std::uint8_t>(ramp / 2);
          break;
      }
    }
  }
  return rgb;
}

// Writes the job's print file to path: 0, or the job functions' first code.
inline int makeJobFile(const std::string& path, const JobFile& file) {
  _VEMRA_OPTION option = smallPageOption(file.name, file.ink, VEMRA_RESOLUTION_1212);
  option.pageSize = file.pageSize;
  option.printMethod = file.method;
  option.highlight = 5;  // the level PolyE rewrites
  const int width = file.pageSize == 4 ? kSmallPageWidth : 6000;
  QZPrintJob* job = nullptr;
  FILE* stream = nullptr;
  int r = 0;
  if (file.callerStream) {
    stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) return -1;
    r = QZOpenPrinterFile(&job, stream, option);
  } else {
    std::snprintf(option.outputPath, sizeof option.outputPath, "%s", path.c_str());
    r = QZOpenPrinter(&job, "Vemra", option);
  }
  if (r == 0) {
    const auto rgb = designLines(file.design, width);
    r = QZProcessImage(job, QZ_PACK_SIZE(width, kJobLines), rgb.data(), kJobFirstLine);
    const int closed = QZClosePrinter(job);
    if (r == 0) r = closed;
  }
  if (stream != nullptr) std::fclose(stream);
  return r;
}

}  // namespace vemra::testing
