// The benchmarks' full-platen print file: a 16x18 inch page at 1200 x 1200
// dpi in white and colour, ink everywhere, written once by our own job
// functions into the build folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "vemra/job_options.h"
#include "vemra/print_job.h"

namespace vemra::bench {

namespace fs = std::filesystem;

constexpr int kPageSize16x18 = 1;
constexpr int kWidth = 9600, kHeight = 10800;  // 600-dpi pixels of the 16x18 platen

inline _VEMRA_OPTION fullPlatenOption() {
  _VEMRA_OPTION o{};
  o.copies = 1;
  std::snprintf(o.jobName, sizeof o.jobName, "full platen");
  o.printMethod = VEMRA_METHOD_DTG;
  o.pageSize = kPageSize16x18;
  o.ink = VEMRA_INK_WHITE_COLOR;
  o.resolution = VEMRA_RESOLUTION_1212;
  o.highlight = 5;  // two white layers under the colour layer
  o.mask = 3;
  o.inkVolume = 10;
  o.minimumWhite = 4;
  o.saturation = o.brightness = o.contrast = 20;
  o.transparentColor = 0xFFFFFF;
  o.reserved1 = 3;
  o.reserved2 = -1;
  return o;
}

// One band of the design: hues across, light to dark down the page, so that
// every ink is laid everywhere in varying amounts.
inline void designBand(std::vector<std::uint8_t>& rgb, int first, int lines) {
  rgb.resize(static_cast<std::size_t>(kWidth) * lines * 3);
  for (int y = 0; y < lines; ++y) {
    const int shade = 40 + 200 * (first + y) / kHeight;
    std::uint8_t* p = rgb.data() + static_cast<std::size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x, p += 3) {
      const int hue = 6 * 256 * x / kWidth, part = hue % 256;
      int r = 255, g = part, b = 0;
      switch (hue / 256) {
        case 1: r = 255 - part; g = 255; break;
        case 2: r = 0; g = 255; b = part; break;
        case 3: r = 0; g = 255 - part; b = 255; break;
        case 4: r = part; g = 0; b = 255; break;
        case 5: r = 255; g = 0; b = 255 - part; break;
        default: break;
      }
      p[0] = static_cast<std::uint8_t>(r * shade / 255);
      p[1] = static_cast<std::uint8_t>(g * shade / 255);
      p[2] = static_cast<std::uint8_t>(b * shade / 255);
    }
  }
}

// The print file, written on first use and kept in the build folder.
inline const fs::path& fullPlatenFile() {
  static const fs::path path = [] {
    const fs::path folder = fs::path(VEMRA_BINARY_DIR) / "bench-data";
    const fs::path file = folder / "full-platen-16x18-1212-white-colour-v2.qovm";
    if (fs::exists(file) && fs::file_size(file) > 0) return file;
    fs::create_directories(folder);
    const fs::path partial = folder / "full-platen.partial";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(partial.c_str(), "wb"), std::fclose);
    QZPrintJob* job = nullptr;
    if (!out || QZOpenPrinterFile(&job, out.get(), fullPlatenOption()) != 0) return fs::path();
    std::vector<std::uint8_t> band;
    constexpr int kBand = 600;
    for (int first = 0; first < kHeight; first += kBand) {
      designBand(band, first, kBand);
      if (QZProcessImage(job, QZ_PACK_SIZE(kWidth, kBand), band.data(), first) != 0) break;
    }
    const bool closed = QZClosePrinter(job) == 0;
    out.reset();
    if (!closed) return fs::path();
    fs::rename(partial, file);
    return file;
  }();
  return path;
}

}  // namespace vemra::bench
