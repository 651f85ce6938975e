// Image files of any format the desktop's image loader reads, and the choice
// between it and libpng by the file's name.
#include "pipeline/job/image_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <strings.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/stdio_file.h"

namespace vemra {
namespace {

// Files larger than this are refused rather than exhausting memory.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 30;

bool hasPngExtension(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<FILE, platform::FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    if (bytes.size() + n > kMaxFileBytes) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return std::ferror(file.get()) == 0;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Told the image's size before its pixels are made: an image too large is
// marked and shrunk to one pixel, so that refusing it costs no memory.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer tooLarge) {
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) * 4 > kMaxImageBytes) {
    *static_cast<bool*>(tooLarge) = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

bool readWithPixbuf(const std::string& path, RgbaImage& image) {
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(path, bytes) || bytes.empty()) return false;
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (jpeg && !jpegIsWhole(bytes)) return false;
  std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(gdk_pixbuf_loader_new());
  if (!loader) return false;
  bool tooLarge = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &tooLarge);
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
  // The loader is closed either way; a file that ended too early fails here.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed || tooLarge) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the loader's
  if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return false;
  }
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (width <= 0 || height <= 0 || channels != (alpha ? 4 : 3)) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  RgbaImage decoded;
  decoded.width = width;
  decoded.height = height;
  decoded.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    const guint8* in = pixels + std::size_t(y) * std::size_t(stride);
    std::uint8_t* out = decoded.pixels.data() + std::size_t(y) * std::size_t(width) * 4;
    for (int x = 0; x < width; ++x, in += channels, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = alpha ? in[3] : 0xFF;
    }
  }
  image = std::move(decoded);
  return true;
}

}  // namespace

bool jpegIsWhole(std::span<const std::uint8_t> bytes) {
  // The last start-of-scan marker (FF DA) begins the last scan of the main
  // image (a thumbnail's come before it); an end-of-image marker (FF D9) must
  // follow. Scan data hold neither: an FF byte in them is followed by 00 or a
  // restart marker.
  std::size_t lastScan = bytes.size();
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
  }
  if (lastScan == bytes.size()) return false;
  for (std::size_t i = lastScan + 2; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return true;
  }
  return false;
}

bool readImageFile(const std::string& path, RgbaImage& image) {
  return hasPngExtension(path) ? readPng(path, image) : readWithPixbuf(path, image);
}

}  // namespace vemra
