// JPEG files decoded with libjpeg-turbo: scaled by the decoder by eighths to
// no less than the picture's bounded size and averaged down from there, row
// by row. The decoder's memory (a progressive or multi-scan image's
// coefficients above all) is held to the allowance by its own limit,
// max_memory_to_use: it has no backing store, so a larger need fails.
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <memory>
#include <vector>

#include "pipeline/job/image_decoders.h"
#include "pipeline/job/picture_rows.h"

namespace vemra {
namespace {

// Each scan runs over the blocks of the components it holds, and the time
// goes with the blocks all scans run over: no more than this many times the
// image's own blocks (libjpeg's progressive files run over them 6 times at
// most, a sequential one once).
constexpr std::uint64_t kMaxScanPasses = 20;

struct Source {
  jpeg_source_mgr pub;
  ImageSource file;
  std::uint64_t offset;
  std::uint8_t buffer[65536];
};

struct Errors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); }

// A warning is damage (corrupt data, a segment or the file ending early: the
// decoder would fill what is missing with grey), but for two that say nothing
// of the image: bytes between segments or after a scan's last block, which
// cameras write (the decoder skips them, having decoded every block), and a
// JFIF revision it does not know. Trace messages are not shown.
void onMessage(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code != JWRN_EXTRANEOUS_DATA && c->err->msg_code != JWRN_JFIF_MAJOR) fail(c);
}

// The decoder's progress, told at least once a scan before its data is read.
struct Progress {
  jpeg_progress_mgr pub;
  int scan = 0;
  std::uint64_t blocks = 0;  // what the scans so far run over
};

void countScans(j_common_ptr c) {
  if (!c->is_decompressor) return;
  const auto d = reinterpret_cast<j_decompress_ptr>(c);
  auto& progress = *reinterpret_cast<Progress*>(d->progress);
  if (d->input_scan_number == progress.scan) return;
  progress.scan = d->input_scan_number;
  progress.blocks += std::uint64_t(d->MCUs_per_row) * d->MCU_rows_in_scan * std::uint64_t(d->blocks_in_MCU);
  std::uint64_t image = 0;
  for (int i = 0; i < d->num_components; ++i) {
    image += std::uint64_t(d->comp_info[i].width_in_blocks) * d->comp_info[i].height_in_blocks;
  }
  if (progress.blocks > kMaxScanPasses * image) fail(c);
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr d) {
  auto& s = *reinterpret_cast<Source*>(d->src);
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof s.buffer, s.file.size - std::min(s.offset, s.file.size)));
  const long got = wanted == 0 ? 0 : readAt(s.file.fd, s.buffer, wanted, s.offset);
  if (got <= 0) ERREXIT(d, JERR_INPUT_EOF);  // the file ends before its image does
  s.offset += static_cast<std::uint64_t>(got);
  s.pub.next_input_byte = s.buffer;
  s.pub.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

// Skips a segment without reading it.
void skipInput(j_decompress_ptr d, long count) {
  auto& s = *reinterpret_cast<Source*>(d->src);
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  if (n <= s.pub.bytes_in_buffer) {
    s.pub.next_input_byte += n;
    s.pub.bytes_in_buffer -= n;
    return;
  }
  s.offset += n - s.pub.bytes_in_buffer;
  s.pub.bytes_in_buffer = 0;
}

// CMYK as Adobe's applications write it (inverted) or plain, made RGBA in place.
void cmykToRgba(std::uint8_t* p, std::size_t pixels, bool inverted) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    const unsigned k = inverted ? p[3] : 255u - p[3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((inverted ? p[c] : 255u - p[c]) * k / 255);
    p[3] = 255;
  }
}

// Everything the decoder's error handler may jump out of lives here, on the
// heap, so that nothing changed after setjmp is read from a register. The
// decoder is destroyed with it, whether the decoding ends by a jump, by an
// allocation that fails or as it should.
struct Decoding {
  Decoding() = default;
  Decoding(const Decoding&) = delete;
  Decoding& operator=(const Decoding&) = delete;
  ~Decoding() { jpeg_destroy_decompress(&info); }
  jpeg_decompress_struct info{};
  Errors errors{};
  Source source{};
  Progress progress{};
  std::vector<std::uint8_t> row;
  std::unique_ptr<PictureRows> rows;
};

// The decoder's errors jump to d.errors.jump, set next.
void handleErrors(Decoding& d) {
  d.info.err = jpeg_std_error(&d.errors.pub);
  d.errors.pub.error_exit = fail;
  d.errors.pub.emit_message = onMessage;
}

// The decoder, made, reads the file from offset on.
void readFrom(Decoding& d, const ImageSource& file, std::uint64_t offset) {
  d.source.file = file;
  d.source.offset = offset;
  d.source.pub.init_source = initSource;
  d.source.pub.fill_input_buffer = fillInput;
  d.source.pub.skip_input_data = skipInput;
  d.source.pub.resync_to_restart = jpeg_resync_to_restart;
  d.source.pub.term_source = termSource;
  d.info.src = &d.source.pub;
}

}  // namespace

bool readJpegFrame(const ImageSource& file, std::uint64_t offset, JpegFrame& frame) {
  const auto decoding = std::make_unique<Decoding>();
  Decoding& d = *decoding;
  handleErrors(d);
  if (setjmp(d.errors.jump)) return false;
  jpeg_create_decompress(&d.info);
  readFrom(d, file, offset);
  jpeg_read_header(&d.info, TRUE);
  frame = {d.info.image_width, d.info.image_height, d.info.progressive_mode != 0};
  return true;
}

bool readJpeg(const ImageSource& file, const PictureBound& bound, RgbaImage& image) {
  const auto decoding = std::make_unique<Decoding>();
  Decoding& d = *decoding;
  handleErrors(d);
  if (setjmp(d.errors.jump)) return false;
  jpeg_create_decompress(&d.info);
  d.info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(bound.workBytes, LONG_MAX));
  d.progress.pub.progress_monitor = countScans;
  d.info.progress = &d.progress.pub;
  readFrom(d, file, 0);

  jpeg_read_header(&d.info, TRUE);
  const PictureSize size = rowReadSize(d.info.image_width, d.info.image_height, bound);
  if (size.width == 0) return false;
  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // The least eighth that is no smaller than the picture: the decoder does
  // that much of the scaling for free.
  d.info.scale_denom = 8;
  for (unsigned eighths = 1; eighths <= 8; ++eighths) {
    d.info.scale_num = eighths;
    jpeg_calc_output_dimensions(&d.info);
    if (d.info.output_width >= unsigned(size.width) && d.info.output_height >= unsigned(size.height)) break;
  }
  jpeg_start_decompress(&d.info);
  const int width = static_cast<int>(d.info.output_width), height = static_cast<int>(d.info.output_height);
  d.row.resize(std::size_t(width) * 4);
  d.rows = std::make_unique<PictureRows>(width, height, PictureSize{std::min(size.width, width), std::min(size.height, height)});
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = d.row.data();
    if (jpeg_read_scanlines(&d.info, &row, 1) != 1) fail(reinterpret_cast<j_common_ptr>(&d.info));
    if (cmyk) cmykToRgba(d.row.data(), static_cast<std::size_t>(width), d.info.saw_Adobe_marker);
    d.rows->add(d.row.data());
  }
  // Reads on to the end marker: a file without one is damaged.
  jpeg_finish_decompress(&d.info);
  image = d.rows->finish();
  return true;
}

}  // namespace vemra
