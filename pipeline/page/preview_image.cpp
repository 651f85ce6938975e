// Preview image of a page: grid sampling of the bands, bilinear scaling to the
// preview size, the transparency colour, composition per ink set, and the PNG
// written into memory with libpng.
#include "pipeline/page/preview_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <exception>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pipeline/colour/trans_colour.h"
#include "vemra/preview_image.h"

namespace vemra::pipeline {
namespace {

// Preview size by platen (600-dpi pixels): output image and grid cells per 600 pixels.
struct PreviewRow {
  int pageWidth, pageHeight, outputWidth, outputHeight, cellsPer600;
};
constexpr std::array<PreviewRow, 7> kPreviewRows{{
    {4200, 4800, 138, 157, 40},
    {6000, 7200, 136, 163, 25},
    {8400, 9600, 138, 159, 20},
    {9600, 10800, 138, 155, 15},
    {9600, 12600, 120, 158, 15},
    {10800, 13200, 133, 163, 15},
    {14400, 14400, 138, 138, 15},
}};
// Any other page: one cell per 75 pixels, a 138 x 163 image.
constexpr int kOtherCellPixels = 75;
constexpr int kOtherWidth = 138;
constexpr int kOtherHeight = 163;

constexpr int kCheckerDark = 190;
constexpr int kCheckerLight = 240;

int clampByte(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, 255)); }

}  // namespace

PreviewSettings previewSettings(int width, const PRINT_INFO& print, const OUTPUT_INFO& output) {
  PreviewSettings s;
  s.imageWidth = width;
  s.pageWidth = print.platen.width;
  s.pageHeight = print.platen.height;
  s.ink = print.ink;
  s.transparentColorOn = output.transparentColorOn != 0;
  s.transparentColor = static_cast<std::uint32_t>(output.transparentColor);
  s.tolerance = output.tolerance;
  return s;
}

PreviewSize previewSize(int pageWidth, int pageHeight) {
  for (const PreviewRow& row : kPreviewRows) {
    if (row.pageWidth == pageWidth && row.pageHeight == pageHeight) {
      return {pageWidth * row.cellsPer600 / 600, pageHeight * row.cellsPer600 / 600, row.outputWidth,
              row.outputHeight};
    }
  }
  // A page narrower than one cell still gets one, so no size below divides by zero.
  return {std::max(1, pageWidth / kOtherCellPixels), std::max(1, pageHeight / kOtherCellPixels), kOtherWidth,
          kOtherHeight};
}

PreviewBuilder::PreviewBuilder(const PreviewSettings& settings, std::span<const std::int32_t, 256> ramp)
    : settings_(settings), ramp_(ramp), size_(previewSize(settings.pageWidth, settings.pageHeight)) {
  const std::int64_t cells = static_cast<std::int64_t>(size_.gridWidth) * size_.gridHeight;
  pixelsPerCell_ = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::max(0, settings.pageWidth)) * std::max(0, settings.pageHeight) / cells);
  // Sample every c-th pixel of every c-th line, c as large as divides a cell evenly.
  step_ = pixelsPerCell_ % 16 == 0 ? 4 : pixelsPerCell_ % 9 == 0 ? 3 : pixelsPerCell_ % 4 == 0 ? 2 : 1;
  grid_.resize(static_cast<std::size_t>(cells));
}

void PreviewBuilder::addBand(const std::uint8_t* rgb, const std::uint8_t* alpha, int firstLine, int lines) {
  if (rgb == nullptr) return;
  const auto width = static_cast<std::size_t>(std::max(0, settings_.imageWidth));
  // Lines numbered past the largest int are off any page.
  const int count = firstLine > 0 ? std::min(lines, std::numeric_limits<int>::max() - firstLine) : lines;
  for (int i = 0; i < count; ++i) {
    addLine(rgb + static_cast<std::size_t>(i) * width * 3,
            alpha != nullptr ? alpha + static_cast<std::size_t>(i) * width : nullptr, firstLine + i);
  }
}

void PreviewBuilder::addLine(const std::uint8_t* rgb, const std::uint8_t* alpha, int lineNumber) {
  if (rgb == nullptr || lineNumber < 0 || lineNumber == std::numeric_limits<int>::max()) return;
  nextLine_ = std::max(nextLine_, lineNumber + 1);
  if (nextLine_ % step_ != 0 || settings_.pageHeight <= 0 || settings_.imageWidth <= 0) return;
  const std::int64_t row = static_cast<std::int64_t>(lineNumber) * size_.gridHeight / settings_.pageHeight;
  if (row >= size_.gridHeight) return;
  Cell* cells = grid_.data() + row * size_.gridWidth;
  for (int x = 0; x < settings_.imageWidth; x += step_) {
    const std::uint8_t* p = rgb + static_cast<std::size_t>(x) * 3;
    if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
    Cell& cell = cells[static_cast<std::int64_t>(size_.gridWidth) * x / settings_.imageWidth];
    cell.r += p[0];
    cell.g += p[1];
    cell.b += p[2];
    cell.a += alpha != nullptr ? alpha[x] : 255;
  }
}

std::vector<std::uint8_t> PreviewBuilder::rgb() const {
  // 1. Cell averages over the samples a cell of p pixels takes.
  const std::int64_t samples = pixelsPerCell_ / (step_ * step_);
  std::vector<std::array<int, 4>> averages(grid_.size());
  for (std::size_t i = 0; i < grid_.size(); ++i) {
    const Cell& c = grid_[i];
    averages[i] = {clampByte(c.r / samples), clampByte(c.g / samples), clampByte(c.b / samples),
                   clampByte(c.a / samples)};
  }

  const int ow = size_.outputWidth, oh = size_.outputHeight, gw = size_.gridWidth, gh = size_.gridHeight;
  const int tr = static_cast<int>(settings_.transparentColor & 0xFF);
  const int tg = static_cast<int>((settings_.transparentColor >> 8) & 0xFF);
  const int tb = static_cast<int>((settings_.transparentColor >> 16) & 0xFF);
  const std::int64_t radius2 = static_cast<std::int64_t>(settings_.tolerance) * settings_.tolerance;

  std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh * 3);
  for (int y = 0; y < oh; ++y) {
    // 2. Bilinear scaling; the ratio is taken in floating point, so a grid larger
    // than the image (or one cell wide) divides by nothing that can be zero.
    const double sy = static_cast<double>(y) * gh / oh;
    const int y0 = static_cast<int>(sy);
    const double fy = sy - y0;
    for (int x = 0; x < ow; ++x) {
      const double sx = static_cast<double>(x) * gw / ow;
      const int x0 = static_cast<int>(sx);
      const double fx = sx - x0;
      std::array<int, 4> v{0, 0, 0, 0};  // the last grid row and column stay transparent
      if (x0 < gw - 1 && y0 < gh - 1) {
        const auto& c00 = averages[static_cast<std::size_t>(y0) * gw + x0];
        const auto& c10 = averages[static_cast<std::size_t>(y0) * gw + x0 + 1];
        const auto& c01 = averages[static_cast<std::size_t>(y0 + 1) * gw + x0];
        const auto& c11 = averages[static_cast<std::size_t>(y0 + 1) * gw + x0 + 1];
        for (int k = 0; k < 4; ++k) {
          const double value = c00[k] * (1 - fx) * (1 - fy) + c10[k] * fx * (1 - fy) + c01[k] * (1 - fx) * fy +
                               c11[k] * fx * fy;
          v[k] = clampByte(static_cast<std::int64_t>(value + 0.5));
        }
      }
      auto [r, g, b, a] = v;
      // 3. Colours near the transparency colour fade out as the colour stage does.
      if (settings_.transparentColorOn && radius2 > 0) {
        const std::int64_t d = static_cast<std::int64_t>(r - tr) * (r - tr) +
                               static_cast<std::int64_t>(g - tg) * (g - tg) +
                               static_cast<std::int64_t>(b - tb) * (b - tb);
        if (d < radius2) a = a * ramp_[static_cast<std::size_t>(d * 255 / radius2)] / 254;
      }
      // 4. Composition by ink set.
      const int checker = ((x / 3 + y / 3) % 2) != 0 ? kCheckerDark : kCheckerLight;
      std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * ow + x) * 3;
      switch (settings_.ink) {
        case 3: {  // black only: grey over white
          const int grey = (77 * r + 150 * g + 29 * b) / 256;
          o[0] = o[1] = o[2] = static_cast<std::uint8_t>((grey * a + (255 - a) * 255) / 255);
          break;
        }
        case 1: {  // white only: the white ink as grey over the checkerboard
          const int grey = (77 * r + 150 * g + 29 * b) / 256;
          const int w = a * grey / 255;
          o[0] = o[1] = o[2] = static_cast<std::uint8_t>((w * 255 + (255 - w) * checker) / 255);
          break;
        }
        case 2:  // white and colour: colour over the checkerboard
          o[0] = static_cast<std::uint8_t>((r * a + (255 - a) * checker) / 255);
          o[1] = static_cast<std::uint8_t>((g * a + (255 - a) * checker) / 255);
          o[2] = static_cast<std::uint8_t>((b * a + (255 - a) * checker) / 255);
          break;
        default:  // colour only: over white; a colour above its alpha saturates
          o[0] = static_cast<std::uint8_t>(std::min(255, r + 255 - a));
          o[1] = static_cast<std::uint8_t>(std::min(255, g + 255 - a));
          o[2] = static_cast<std::uint8_t>(std::min(255, b + 255 - a));
          break;
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> PreviewBuilder::png(int* error) const {
  return writeRgbPng(rgb(), size_.outputWidth, size_.outputHeight, error);
}

namespace {

constexpr std::size_t kPngGrowth = 65536;

// Memory sink of the PNG writer: grows in steps of 64 KiB.
void PNGWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool full = false;
  try {
    if (out->size() + length > out->capacity()) {
      out->reserve((out->size() + length + kPngGrowth - 1) / kPngGrowth * kPngGrowth);
    }
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    full = true;  // reported below, outside the handler, since png_error does not return
  }
  if (full) png_error(png, "out of memory");
}

void PNGFlush(png_structp) {}

// The libpng calls, kept apart from anything with a destructor because libpng
// reports errors by longjmp back into this frame.
int encode(png_structp png, png_infop info, png_bytepp rows, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return -3;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return 0;
}

}  // namespace

std::vector<std::uint8_t> writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height, int* error) {
  int ignored = 0;
  int& code = error != nullptr ? *error : ignored;
  code = 0;
  std::vector<std::uint8_t> out;
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) {
    code = -3;
    return out;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    code = -1;
    return out;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    code = -2;
    return out;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // libpng takes non-const row pointers but only reads them when writing.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3);
  }
  out.reserve(kPngGrowth);
  png_set_write_fn(png, &out, PNGWrite, PNGFlush);
  code = encode(png, info, rows.data(), width, height);
  png_destroy_write_struct(&png, &info);
  if (code != 0) {
    out.clear();
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace vemra::pipeline

// The exported preview functions: a thin C layer over the builder; results leave
// in malloc'd buffers, since C callers free them with free().
namespace {

using vemra::pipeline::PreviewBuilder;

int32_t handOut(const std::vector<std::uint8_t>& bytes, int32_t* size, uint8_t** out) {
  auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (buffer == nullptr) return QO_PREVIEW_NO_BUILDER;
  std::memcpy(buffer, bytes.data(), bytes.size());
  *out = buffer;
  *size = static_cast<int32_t>(bytes.size());
  return 0;
}

}  // namespace

extern "C" {

VEMRA_API void* OpenQOMakePreViewParam(int32_t width, PRINT_INFO print, OUTPUT_INFO output) {
  try {
    return new PreviewBuilder(vemra::pipeline::previewSettings(width, print, output), vemra::pipeline::iTRANS_TABLE);
  } catch (const std::exception&) {  // no memory for the grid
    return nullptr;
  }
}

VEMRA_API int32_t QOMakePreview(void* builder, const uint8_t* rgb, const uint8_t* alpha, int32_t firstLine,
                                int32_t lines) {
  if (builder != nullptr) static_cast<PreviewBuilder*>(builder)->addBand(rgb, alpha, firstLine, lines);
  return 0;
}

VEMRA_API int32_t QOResetMakePreviewParam(void) { return 0; }

VEMRA_API int32_t QOGetPreviewRAW(void* builder, int32_t* size, uint8_t** rgb) {
  if (builder == nullptr || size == nullptr || rgb == nullptr) return QO_PREVIEW_NO_BUILDER;
  try {
    return handOut(static_cast<PreviewBuilder*>(builder)->rgb(), size, rgb);
  } catch (const std::exception&) {
    return QO_PREVIEW_NO_BUILDER;
  }
}

VEMRA_API int32_t QOGetPreviewPNG(void* builder, int32_t* size, uint8_t** png) {
  if (builder == nullptr || size == nullptr || png == nullptr) return QO_PREVIEW_NO_BUILDER;
  try {
    int error = 0;
    const std::vector<std::uint8_t> bytes = static_cast<PreviewBuilder*>(builder)->png(&error);
    return error < 0 ? error : handOut(bytes, size, png);
  } catch (const std::exception&) {
    return QO_PREVIEW_NO_BUILDER;
  }
}

VEMRA_API int32_t CloseQOMakePreViewParam(void* builder) {
  delete static_cast<PreviewBuilder*>(builder);  // made by OpenQOMakePreViewParam
  return 0;
}

}  // extern "C"
