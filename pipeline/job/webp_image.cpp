// WebP files decoded with libwebp: a still image scaled by the decoder
// straight into the picture's bounded size; of an animation, the first frame
// (found by libwebp's demuxer) scaled by the same into its place on the
// canvas, the rest of the canvas transparent. The canvas is only ever made at
// the picture's size. The file is held whole while it is decoded, and with
// the decoder's own need (a lossless image's pixels, a lossy one's alpha
// plane: 4 bytes a pixel of the frame at most) it is held to the allowance.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pipeline/job/image_decoders.h"
#include "pipeline/job/picture_rows.h"

namespace vemra {
namespace {

struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// Decodes a still bitstream (the file, or a frame's part of it) scaled to
// width x height, into rows of stride bytes at out. The decoder writes nothing
// beyond width x height.
bool decodeScaled(const std::uint8_t* data, std::size_t size, int width, int height, std::uint8_t* out,
                  std::size_t stride) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
  if (config.input.width != width || config.input.height != height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  config.output.colorspace = MODE_RGBA;  // alpha not premultiplied
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = stride * std::size_t(height - 1) + std::size_t(width) * 4;
  const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return decoded;
}

// What decoding a picture of width x height needs besides its file.
bool fitsAllowance(const ImageSource& file, std::int64_t width, std::int64_t height, const PictureBound& bound) {
  return width > 0 && height > 0 && file.size <= bound.workBytes &&
         std::uint64_t(width) * std::uint64_t(height) * 4 <= bound.workBytes - file.size;
}

}  // namespace

bool readWebp(const ImageSource& file, const PictureBound& bound, RgbaImage& image) {
  if (file.size < 12 || file.size > bound.workBytes) return false;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(file.size));
  if (readAt(file.fd, data.data(), data.size(), 0) != static_cast<long>(data.size())) return false;
  // A cut file: the decoder would fill what is missing.
  const std::uint64_t riff = std::uint64_t(data[4]) | std::uint64_t(data[5]) << 8 | std::uint64_t(data[6]) << 16 |
                             std::uint64_t(data[7]) << 24;
  if (riff + 8 > file.size) return false;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return false;

  RgbaImage decoded;
  if (!features.has_animation) {
    const PictureSize size = rowReadSize(features.width, features.height, bound);
    if (size.width == 0 || !fitsAllowance(file, features.width, features.height, bound)) return false;
    decoded.width = size.width;
    decoded.height = size.height;
    decoded.pixels.resize(std::size_t(size.width) * std::size_t(size.height) * 4);
    if (!decodeScaled(data.data(), data.size(), size.width, size.height, decoded.pixels.data(),
                      std::size_t(size.width) * 4)) {
      return false;
    }
    image = std::move(decoded);
    return true;
  }

  // The demuxer checks the container whole: chunks within the file, frames
  // within the canvas.
  const WebPData whole{data.data(), data.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&whole));
  if (!demux) return false;
  const auto canvasWidth = static_cast<std::int64_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const auto canvasHeight = static_cast<std::int64_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  // Only the first frame is decoded, so the canvas's size costs no time: it
  // is scaled down as any picture is.
  const PictureSize size = scaledSize(canvasWidth, canvasHeight, bound);
  if (size.width == 0) return false;
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return false;
  const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> released(&frame, WebPDemuxReleaseIterator);
  if (frame.x_offset < 0 || frame.y_offset < 0 || frame.x_offset + frame.width > canvasWidth ||
      frame.y_offset + frame.height > canvasHeight || !fitsAllowance(file, frame.width, frame.height, bound)) {
    return false;
  }
  // The frame's place on the picture: its edges scaled as the canvas is.
  const auto place = [](std::int64_t from, std::int64_t length, std::int64_t canvas, int picture) {
    const std::int64_t start = from * picture / canvas;
    const std::int64_t end = std::max(start + 1, ((from + length) * picture + canvas - 1) / canvas);
    return std::pair<int, int>(static_cast<int>(std::min<std::int64_t>(start, picture - 1)),
                               static_cast<int>(std::min<std::int64_t>(end, picture) - std::min<std::int64_t>(start, picture - 1)));
  };
  const auto [x, width] = place(frame.x_offset, frame.width, canvasWidth, size.width);
  const auto [y, height] = place(frame.y_offset, frame.height, canvasHeight, size.height);
  decoded.width = size.width;
  decoded.height = size.height;
  decoded.pixels.assign(std::size_t(size.width) * std::size_t(size.height) * 4, 0);  // transparent
  const std::size_t stride = std::size_t(size.width) * 4;
  if (!decodeScaled(frame.fragment.bytes, frame.fragment.size, width, height,
                    decoded.pixels.data() + std::size_t(y) * stride + std::size_t(x) * 4, stride)) {
    return false;
  }
  image = std::move(decoded);
  return true;
}

}  // namespace vemra
