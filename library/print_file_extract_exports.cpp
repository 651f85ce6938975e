// The C face of the print-file extraction and the PNG functions: records and
// buffers of the C interface in, the print-file tools' types inside, nothing
// thrown across the boundary.
#include <cstdlib>
#include <cstring>

#include "printfile/extract.h"
#include "printfile/png_image.h"
#include "vemra/print_file_tools.h"

namespace {

namespace pf = vemra::printfile;

pf::PixelView viewOf(const ImageRecord& r) { return pf::PixelView{r.width, r.height, r.channels, r.data}; }

}  // namespace

extern "C" {

VEMRA_API int QZExtractData(const char* printFile, EXTRACT_INFO* info, const char* pngPath, uint64_t maxSize) {
  try {
    return pf::extractData(printFile, info, pngPath, maxSize);
  } catch (...) {
    return QZ_EXTRACT_UNREADABLE;  // memory ran out on the way
  }
}

VEMRA_API int VemraExtractData(const char* printFile, EXTRACT_INFO* info, const char* pngPath, uint64_t maxSize) {
  return QZExtractData(printFile, info, pngPath, maxSize);
}

VEMRA_API bool CheckPNG(const char* path) { return pf::checkPng(path); }

VEMRA_API bool LoadPNG(const char* path, ImageRecord* out) {
  if (out == nullptr) return false;
  try {
    pf::PngImage image;
    if (!pf::loadPng(path, image)) return false;
    // The caller frees the pixels with free().
    auto* data = static_cast<uint8_t*>(std::malloc(image.data.size()));
    if (data == nullptr) return false;
    std::memcpy(data, image.data.data(), image.data.size());
    *out = ImageRecord{image.dpiX, image.dpiY, image.hasDpi ? 1 : 0, image.width, image.height,
                       image.channels, image.bitDepth, data};
    return true;
  } catch (...) {
    return false;
  }
}

VEMRA_API bool SavePNG(const char* path, const ImageRecord* in) {
  if (in == nullptr || in->data == nullptr || in->width <= 0 || in->height <= 0 || in->channels < 1 ||
      in->channels > 4)
    return false;
  try {
    pf::PngImage image;
    image.dpiX = in->dpiX;
    image.dpiY = in->dpiY;
    image.hasDpi = in->hasDpi == 1;
    image.width = in->width;
    image.height = in->height;
    image.channels = in->channels;
    image.bitDepth = in->bitDepth;
    const std::size_t size = static_cast<std::size_t>(in->width) * in->height * in->channels;
    image.data.assign(in->data, in->data + size);
    return pf::savePng(path, image);
  } catch (...) {
    return false;
  }
}

VEMRA_API bool ResizeImage(const ImageRecord* src, ImageRecord* dst) {
  if (src == nullptr || dst == nullptr) return false;
  return pf::resizeImage(viewOf(*src), viewOf(*dst));
}

}  // extern "C"
