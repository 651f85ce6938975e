// Turns a PNG into the printer's five 16-bit ink planes (K, Y, C, M, W) through
// the job's colour chain (table files chosen by auto-setting, LUT, calibration,
// white generation, ink limit) and writes them as PGM files to look at: ink is
// dark on white, like a separation film.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/colour/rgb_to_ink.h"
#include "platform/staged_file.h"

namespace {

using namespace vemra::pipeline;

constexpr const char* kUsage =
    "usage: vemra-ink-planes [options] input.png output-prefix\n"
    "  --white TYPE        white ink with white type 1, 2 or 3 (default 2)\n"
    "  --no-white          colour inks only (the W plane is empty)\n"
    "  --hr                1200 dpi table files\n"
    "  --transparent RRGGBB --tolerance N   transparency colour\n"
    "  --contrast N --saturation N --brightness N   adjustments 0 .. 40\n"
    "  --driver DIR        driver folder (default: the installed one)\n"
    "Writes output-prefix_K.pgm, _Y, _C, _M and _W.pgm.\n";

// The pixels are packed as R, G, B bytes with no padding between rows, so row y starts at y *
// width * 3 and the pixel count is rgb.size() / 3.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads any PNG as 8-bit RGB, composited over white.
bool readPng(const std::string& path, Image& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Frees libpng's read state on each way out of the function, including the early return below.
  struct Release {
    png_image* p;
    ~Release() { png_image_free(p); }
  } release{&image};
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set after the header is read, since that call fills in the file's own
  // format, and before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  // PNG_FORMAT_RGB has no alpha channel, so libpng blends transparent pixels with the given
  // background. Row stride 0 means tightly packed rows, which the band pointers in run() rely on.
  return png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr) != 0;
}

// Writes a plane into its staged file.
bool writePgm(vemra::platform::StagedFile& out, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint16_t>& ink) {
  // A maximum value above 255 makes each PGM sample two bytes long, most significant byte first.
  if (!out.Write("P5\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n65535\n")) return false;
  std::vector<char> row(static_cast<std::size_t>(width) * 2);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t v = ink[static_cast<std::size_t>(y) * width + x];
      // Inverts and stretches the ink range: 0 gives 65535 (white), 32640 gives 32768, and 65280
      // gives 0 (black). Without the clamp a larger value would take the subtraction below zero
      // and wrap round to a light shade. The product 65280 * 65535 still fits in 32 unsigned bits.
      const auto shade = static_cast<std::uint16_t>(65535 - std::min<std::uint32_t>(v, 65280) * 65535 / 65280);
      row[2 * x] = static_cast<char>(shade >> 8);
      row[2 * x + 1] = static_cast<char>(shade & 0xFF);
    }
    if (!out.Write({row.data(), row.size()})) return false;
  }
  return true;
}

// Returns 0 on success and 1 when reading, converting or writing fails. Mistakes on the command
// line are thrown instead, so that main can add the usage text and return 2.
int run(int argc, char** argv) {
  OUTPUT_INFO output{};
  PRINT_INFO print{};
  output.autoSetting = 1;
  output.outputKind = 2;
  output.white.whiteOn = 1;
  output.white.whiteType = 2;
  output.transparentColor = 0xFFFFFF;
  output.maskPercent = 20;
  output.whiteness = 100;
  output.whiteCapacity = 100;
  // The same value that writePgm treats as full ink.
  output.whiteMaximum = 65280;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the current option and moves i onto it, so the loop goes on behind
    // the value. An option that stands last has no value and throws.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--white") {
      output.white.whiteType = std::atoi(next());
    } else if (a == "--no-white") {
      output.white.whiteOn = 0;
      // Options apply in the order given: a later --white replaces this type but leaves the white
      // ink off.
      output.white.whiteType = 3;
    } else if (a == "--hr") {
      output.resolution.horizontal = 3;
      output.resolution.vertical = 3;
    } else if (a == "--transparent") {
      const long v = std::strtol(next(), nullptr, 16);
      output.transparentColorOn = 1;
      // The field keeps red in its lowest byte, so red and blue change places: FF8000 on the
      // command line is stored as 0x0080FF.
      output.transparentColor = static_cast<std::int32_t>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    } else if (a == "--tolerance") {
      // Stored one higher than typed: 0 becomes 1, whereas without the option the field stays at
      // 0.
      output.tolerance = std::atoi(next()) + 1;
    } else if (a == "--contrast") {
      output.contrast = std::atoi(next());
    } else if (a == "--saturation") {
      output.saturation = std::atoi(next());
    } else if (a == "--brightness") {
      output.brightness = std::atoi(next());
    } else if (a == "--driver") {
      ::setenv("VEMRA_DRIVER_DIR", next(), 1);
    } else if (a.starts_with("--")) {
      throw std::invalid_argument("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) throw std::invalid_argument("an input PNG and an output prefix are needed");

  Image image;
  if (!readPng(files[0], image)) {
    std::cerr << "vemra-ink-planes: cannot read " << files[0] << '\n';
    return 1;
  }
  // Only negative codes are failures. Both structures are passed by pointer and are read again
  // when the LUT and the colour matching are opened, so this call comes before those two.
  if (int rc = QOAutoSetting(&output, &print); rc < 0) {
    std::cerr << "vemra-ink-planes: auto-setting failed (" << rc << ")\n";
    return 1;
  }
  int error = 0;
  RgbToInkHandle conv = OpenQO_RGB8toCMYK16Param(&error, output, print);
  if (!conv) {
    std::cerr << "vemra-ink-planes: cannot open the LUT (" << error << ")\n";
    return 1;
  }
  const auto width = static_cast<std::int32_t>(image.width);
  ColorMatchHandle match = OpenQOColorMatchParam(width, false, &error, 0, output);
  if (!match) {
    std::cerr << "vemra-ink-planes: cannot open colour matching (" << error << ")\n";
    return 1;
  }

  constexpr std::int32_t kBand = 64;
  // One full-size plane per ink, in the order K, Y, C, M, W that the file names below also follow.
  std::vector<std::vector<std::uint16_t>> planes(5, std::vector<std::uint16_t>(image.rgb.size() / 3));
  // Holds the converted lines of a single band and is used again for the next one.
  LineRecords lines(kBand, width, 5, true);
  for (std::uint32_t first = 0; first < image.height; first += kBand) {
    // The last band may be shorter: an image of 150 lines is converted as 64, 64 and 22 lines.
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(kBand, image.height - first));
    const std::uint8_t* rgb = image.rgb.data() + static_cast<std::size_t>(first) * image.width * 3;
    if (int rc = QOMake_N_BlockData_CMYK(conv.get(), match.get(), rgb, nullptr, width, lines.get(), n,
                                         static_cast<std::int32_t>(first), false, false);
        rc < 0) {
      std::cerr << "vemra-ink-planes: conversion failed (" << rc << ")\n";
      return 1;
    }
    // Line i of the band is row first + i of the image. The copy has to happen before the next
    // conversion overwrites the line records. Samples are 16 bits wide, hence width * 2 bytes.
    for (std::int32_t i = 0; i < n; ++i)
      for (int p = 0; p < 5; ++p)
        std::memcpy(planes[p].data() + (first + i) * image.width, lines[i].pData16[p], image.width * 2);
  }
  // The five planes take their names together once all are whole.
  const char* names[5] = {"K", "Y", "C", "M", "W"};
  // Owns the staged files until the commit. The outputs list holds plain pointers to the same
  // objects, which stay valid while this vector grows because each object is allocated on its own.
  std::vector<std::unique_ptr<vemra::platform::StagedFile>> staged;
  std::vector<vemra::platform::StagedFile*> outputs;
  for (int p = 0; p < 5; ++p) {
    const std::string path = files[1] + "_" + names[p] + ".pgm";
    staged.push_back(std::make_unique<vemra::platform::StagedFile>(path.c_str()));
    outputs.push_back(staged.back().get());
    // A failure here returns before CommitAll, so a plane that cannot be written keeps the other
    // planes from being committed too.
    if (!writePgm(*staged.back(), image.width, image.height, planes[p])) {
      std::cerr << "vemra-ink-planes: cannot write " << path << ": " << std::strerror(staged.back()->Error()) << '\n';
      return 1;
    }
  }
  std::size_t failed = 0;
  // On failure the index left in failed picks both the plane's letter and the file whose error is
  // reported, so names and outputs must keep the same order.
  if (!vemra::platform::StagedFile::CommitAll(outputs, &failed)) {
    std::cerr << "vemra-ink-planes: cannot write " << files[1] << "_" << names[failed]
              << ".pgm: " << std::strerror(outputs[failed]->Error()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Exceptions, chiefly the command line errors thrown by run(), end with the usage text and
    // code 2. Failures that run() reports itself return 1 without it.
    std::cerr << "vemra-ink-planes: " << e.what() << '\n' << kUsage;
    return 2;
  }
}
