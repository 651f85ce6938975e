// Preview image of a page: the bands are sampled into a coarse grid of colour
// sums while they pass the pipeline, and at page end the grid becomes a small RGB
// image composed as the garment will look, written as PNG into memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vemra/print_info.h"

namespace vemra::pipeline {

// What the preview needs of the job's settings.
struct PreviewSettings {
  int imageWidth = 0;   // pixels of a band line
  int pageWidth = 0;    // 600-dpi pixels of the platen
  int pageHeight = 0;
  int ink = 0;          // ink set of the option record
  bool transparentColorOn = false;
  std::uint32_t transparentColor = 0xFFFFFF;  // R in the low byte
  int tolerance = 0;    // radius of the transparency colour
};

PreviewSettings previewSettings(int width, const PRINT_INFO& print, const OUTPUT_INFO& output);

// Preview size of a page: the grid of cells and the output image.
struct PreviewSize {
  int gridWidth;
  int gridHeight;
  int outputWidth;
  int outputHeight;
};
PreviewSize previewSize(int pageWidth, int pageHeight);

class PreviewBuilder {
 public:
  // ramp: the transparency ramp (256 values, index = distance squared x 255 /
  // radius squared) that the colour stage uses for the same colour.
  PreviewBuilder(const PreviewSettings& settings, std::span<const std::int32_t, 256> ramp);

  // Samples lines first .. first + lines - 1: rgb rows of image width x 3 bytes,
  // alpha rows of image width bytes or none.
  void addBand(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines);
  void addLine(const std::uint8_t* rgb, const std::uint8_t* alpha, int lineNumber);

  const PreviewSize& size() const { return size_; }
  // The finished image, output width x height x 3 bytes.
  std::vector<std::uint8_t> rgb() const;
  // The same as an 8-bit RGB PNG; empty when libpng fails (code in *error: -1
  // writer, -2 info block, -3 while writing).
  std::vector<std::uint8_t> png(int* error) const;

 private:
  struct Cell {
    std::int64_t r = 0, g = 0, b = 0, a = 0;
  };

  PreviewSettings settings_;
  std::span<const std::int32_t, 256> ramp_;
  PreviewSize size_;
  std::int64_t pixelsPerCell_;
  int step_;
  int nextLine_ = 0;
  std::vector<Cell> grid_;
};

// Writes width x height 8-bit RGB pixels as a PNG into memory; empty with *error
// set (-1 writer, -2 info block, -3 while writing) when libpng fails.
std::vector<std::uint8_t> writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height, int* error);

}  // namespace vemra::pipeline
