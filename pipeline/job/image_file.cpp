// Image files told apart by their first bytes, each read within its bound:
// PNG through libpng, the other raster formats through GdkPixbuf, whose
// loader is chosen by the format (never by its own guess) and told the size
// to make the picture at before it makes any pixels. A picture is taken only
// when every row it declared was decoded.
#include "pipeline/job/image_file.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/bytes.h"
#include "platform/stdio_file.h"

namespace vemra {
namespace {

// What a format's loader does with a file that ends too early, and so what
// proves a picture whole besides the loader's own verdict.
enum class Whole {
  RowsReported,   // the loader reports each row it decodes, and only those
  LoaderReports,  // the loader fails on a cut file (GIF: a frame smaller than the screen reports only its rows)
  JpegEnd,        // the loader fills a cut scan with grey: the end marker must come
  IcoDirectory,   // rows are reported, but a cut mask row is not: every image the directory names must be there
  RiffSize,       // the loader fills a cut file: the file must hold what its RIFF header declares
};

// How a format's loader can make the picture smaller than the file declares.
enum class Scaling { None, JpegEighths, Any };

struct Format {
  const char* loader;  // GdkPixbuf's name for the loader
  Whole whole;
  Scaling scaling;
  bool keepsFile;  // the loader keeps the whole file until it has all come
};

constexpr Format kJpeg{"jpeg", Whole::JpegEnd, Scaling::JpegEighths, false};
constexpr Format kTiff{"tiff", Whole::LoaderReports, Scaling::None, true};
constexpr Format kGif{"gif", Whole::LoaderReports, Scaling::None, true};
constexpr Format kBmp{"bmp", Whole::RowsReported, Scaling::None, false};
constexpr Format kPnm{"pnm", Whole::RowsReported, Scaling::None, false};
constexpr Format kTga{"tga", Whole::LoaderReports, Scaling::None, false};
constexpr Format kIco{"ico", Whole::IcoDirectory, Scaling::None, true};
constexpr Format kWebp{"webp", Whole::RiffSize, Scaling::Any, true};

// Bytes of the file read before the loader sees any: every format's header
// that is checked here lies within them.
constexpr std::size_t kHeadBytes = 65536;

bool startsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

// The format of a file by its first bytes; null for none taken here. A TGA
// has no signature: its colour-map type and image type must be ones that
// exist, as the loader itself tells TGA files.
const Format* formatOf(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  if (startsWith(head, "\xFF\xD8\xFF"sv)) return &kJpeg;
  if (startsWith(head, "II*\0"sv) || startsWith(head, "MM\0*"sv)) return &kTiff;
  if (startsWith(head, "GIF87a"sv) || startsWith(head, "GIF89a"sv)) return &kGif;
  if (startsWith(head, "BM"sv)) return &kBmp;
  if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return &kPnm;
  if (startsWith(head, "\0\0\1\0"sv)) return &kIco;
  if (head.size() >= 12 && startsWith(head, "RIFF"sv) && std::memcmp(head.data() + 8, "WEBP", 4) == 0) return &kWebp;
  if (head.size() >= 18 && head[1] <= 1 &&
      (head[2] == 1 || head[2] == 2 || head[2] == 3 || head[2] == 9 || head[2] == 10 || head[2] == 11)) {
    return &kTga;
  }
  return nullptr;
}

// The size a PNM or TGA header declares, read here because their loaders
// cannot be stopped before they make their pixels without complaining on
// standard error. {0, 0} when the header cannot be read.
struct Declared {
  std::int64_t width = 0, height = 0;
};

Declared pnmSize(std::span<const std::uint8_t> head) {
  Declared size;
  std::size_t at = 2;
  for (std::int64_t* value : {&size.width, &size.height}) {
    for (;;) {  // white space and comments
      if (at >= head.size()) return {};
      if (head[at] == '#') {
        while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
      } else if (head[at] == ' ' || head[at] == '\t' || head[at] == '\n' || head[at] == '\r') {
        ++at;
      } else {
        break;
      }
    }
    if (head[at] < '0' || head[at] > '9') return {};
    while (at < head.size() && head[at] >= '0' && head[at] <= '9') {
      *value = *value * 10 + (head[at++] - '0');
      if (*value > INT32_MAX) return {};
    }
  }
  return size;
}

Declared tgaSize(std::span<const std::uint8_t> head) {
  ByteReader r(head);  // formatOf saw 18 bytes
  r.seek(12);
  const std::int64_t width = r.le16();
  return {width, r.le16()};
}

// True when the file holds every image an ICO directory names.
bool icoDirectoryHeld(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  try {
    ByteReader r(head);
    r.seek(4);
    const std::size_t count = r.le16();
    if (count == 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
      r.skip(8);  // sizes, colours, planes, bits
      const std::uint64_t size = r.le32(), offset = r.le32();
      if (offset + size > fileSize) return false;
    }
    return true;
  } catch (const ShortInput&) {
    return false;  // a directory beyond the first bytes read
  }
}

// True when the file holds what its RIFF header declares.
bool riffHeld(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  ByteReader r(head);  // formatOf saw 12 bytes
  r.seek(4);
  return std::uint64_t(r.le32()) + 8 <= fileSize;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// What the loader's signals report while a file is decoded.
struct Decoding {
  const Format* format = nullptr;
  const PictureBound* bound = nullptr;
  bool prepared = false;
  bool refused = false;
  PictureSize size;
  std::vector<bool> rows;  // rows of the picture the loader reported decoded
};

// The size the loader makes the picture at. A JPEG is decoded scaled by 1/2,
// 1/4 or 1/8 (the least that fits), at exactly the size the decoder gives,
// so that the loader scales nothing afterwards (which would hold a second
// copy and report no rows).
PictureSize loaderSize(const Format& format, int width, int height, const PictureBound& bound) {
  if (format.scaling == Scaling::Any) return boundedSize(width, height, bound, true);
  const PictureSize whole = boundedSize(width, height, bound, false);
  if (whole.width != 0 || format.scaling != Scaling::JpegEighths) return whole;
  for (const int d : {2, 4, 8}) {
    const PictureSize scaled = boundedSize((width + d - 1) / d, (height + d - 1) / d, bound, false);
    if (scaled.width != 0) return scaled;
  }
  return {};
}

// Told the image's size before its pixels are made. A picture that cannot be
// made within the bound is refused with a size of 0 x 0, on which the
// loaders stop without making any pixels. Some loaders tell the size again
// with every piece of the file: only the first counts.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto& d = *static_cast<Decoding*>(data);
  if (d.prepared) return;
  d.prepared = true;
  d.size = loaderSize(*d.format, width, height, *d.bound);
  if (d.size.width == 0) {
    d.refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  if (d.size.width != width || d.size.height != height) gdk_pixbuf_loader_set_size(loader, d.size.width, d.size.height);
  d.rows.assign(static_cast<std::size_t>(d.size.height), false);
}

void onAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& d = *static_cast<Decoding*>(data);
  const auto rows = static_cast<gint>(d.rows.size());
  for (gint r = std::max(y, 0); r < std::min<std::int64_t>(std::int64_t(y) + height, rows); ++r) {
    d.rows[static_cast<std::size_t>(r)] = true;
  }
}

// An open descriptor, closed when it goes.
struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Reads up to size bytes; short only at the end of the file. -1 on failure.
ssize_t readFully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool readWithLoader(int fd, std::uint64_t fileSize, std::span<const std::uint8_t> head, const Format& format,
                    const PictureBound& bound, Picture& picture) {
  // What a loader keeps is held to the bound as well.
  if (format.keepsFile && fileSize > bound.maxBytes) return false;
  Declared declared;
  if (&format == &kPnm) declared = pnmSize(head);
  if (&format == &kTga) declared = tgaSize(head);
  if (&format == &kPnm || &format == &kTga) {
    if (loaderSize(format, static_cast<int>(std::min<std::int64_t>(declared.width, INT32_MAX)),
                   static_cast<int>(std::min<std::int64_t>(declared.height, INT32_MAX)), bound)
            .width == 0) {
      return false;
    }
  }
  if (format.whole == Whole::IcoDirectory && !icoDirectoryHeld(head, fileSize)) return false;
  if (format.whole == Whole::RiffSize && !riffHeld(head, fileSize)) return false;

  std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(gdk_pixbuf_loader_new_with_type(format.loader, nullptr));
  if (!loader) return false;  // no loader for the format installed
  Decoding d;
  d.format = &format;
  d.bound = &bound;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &d);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(onAreaUpdated), &d);
  JpegWalk walk;
  bool written = true;
  std::vector<std::uint8_t> chunk(kHeadBytes);
  std::span<const std::uint8_t> piece = head.first(static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), fileSize)));
  std::uint64_t read = piece.size();
  for (;;) {
    std::size_t length = piece.size();
    if (format.whole == Whole::JpegEnd) {
      length = walk.take(piece);
      // A decoder that holds every coefficient of the image needs memory by
      // the size the file declares, not by the size it is decoded at.
      if (walk.failed() || walk.wholeImageCoefficientBytes() > bound.maxBytes) {
        written = false;
        break;
      }
    }
    if (length > 0 && !gdk_pixbuf_loader_write(loader.get(), piece.data(), length, nullptr)) written = false;
    if (!written || d.refused || walk.ended()) break;
    // No further than the size checked: a file that grows while it is read
    // ends there.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), fileSize - read));
    const ssize_t got = wanted == 0 ? 0 : readFully(fd, chunk.data(), wanted);
    if (got < 0) written = false;
    if (got <= 0) break;
    read += static_cast<std::uint64_t>(got);
    piece = std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got));
  }
  // The loader is closed either way; a file that ended too early fails here
  // with some loaders.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed || d.refused || !d.prepared) return false;
  if (format.whole == Whole::JpegEnd && !walk.ended()) return false;
  if (format.whole == Whole::RowsReported || format.whole == Whole::IcoDirectory) {
    if (std::find(d.rows.begin(), d.rows.end(), false) != d.rows.end()) return false;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // the loader's
  if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return false;
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_width(pixbuf) != d.size.width || gdk_pixbuf_get_height(pixbuf) != d.size.height ||
      channels != (alpha ? 4 : 3)) {
    return false;
  }
  Picture decoded;
  decoded.width = d.size.width;
  decoded.height = d.size.height;
  decoded.channels = channels;
  decoded.stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  decoded.pixels = gdk_pixbuf_get_pixels(pixbuf);
  // The pixels may be the loader's animation's: the loader is kept with them.
  decoded.holder = std::shared_ptr<void>(loader.release(), g_object_unref);
  picture = std::move(decoded);
  return true;
}

}  // namespace

void JpegWalk::code(std::uint8_t c) {
  marker_ = c;
  if (c == 0xFF) {
    state_ = State::Code;  // fill bytes before a marker
  } else if (c == 0xD9) {
    state_ = frame_ && scanned_ ? State::Ended : State::Failed;
  } else if (c == 0xD8 || c == 0x00) {
    state_ = State::Failed;
  } else if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) {
    state_ = scanned_ ? State::Scan : State::Marker;  // markers without a length
  } else {
    state_ = State::Length;
    lengthBytes_ = 0;
    left_ = 0;
    headBytes_ = 0;
  }
}

void JpegWalk::segmentEnded() {
  const bool sof = marker_ >= 0xC0 && marker_ <= 0xCF && marker_ != 0xC4 && marker_ != 0xC8 && marker_ != 0xCC;
  if (sof) {
    // The header holds 3 bytes for each component it counts: what lies
    // beyond it in head_ is an earlier segment's.
    if (frame_ || headBytes_ < 6 || headBytes_ < 6 + 3 * std::uint32_t(head_[5])) {
      state_ = State::Failed;
      return;
    }
    frame_ = true;
    progressive_ = marker_ == 0xC2 || marker_ == 0xC6 || marker_ == 0xCA || marker_ == 0xCE;
    std::memcpy(frameHead_, head_, sizeof frameHead_);
    state_ = State::Marker;
    return;
  }
  if (marker_ != 0xDA) {
    state_ = State::Marker;
    return;
  }
  if (!frame_ || headBytes_ < 1) {
    state_ = State::Failed;
    return;
  }
  if (!scanned_) {
    // Every coefficient of the image is held when the scans are progressive
    // or the first does not carry every component.
    const std::uint32_t components = frameHead_[5];
    if (components == 0 || components > 8) {
      state_ = State::Failed;
      return;
    }
    if (progressive_ || head_[0] < components) {
      const std::uint64_t height = std::uint64_t(frameHead_[1]) << 8 | frameHead_[2];
      const std::uint64_t width = std::uint64_t(frameHead_[3]) << 8 | frameHead_[4];
      std::uint32_t hMax = 1, vMax = 1;
      for (std::uint32_t c = 0; c < components; ++c) {
        hMax = std::max<std::uint32_t>(hMax, frameHead_[7 + 3 * c] >> 4);
        vMax = std::max<std::uint32_t>(vMax, frameHead_[7 + 3 * c] & 15);
      }
      for (std::uint32_t c = 0; c < components; ++c) {
        const std::uint64_t h = std::max(1, frameHead_[7 + 3 * c] >> 4), v = std::max(1, frameHead_[7 + 3 * c] & 15);
        const std::uint64_t blocksWide = ((width * h + hMax - 1) / hMax + 7) / 8;
        const std::uint64_t blocksHigh = ((height * v + vMax - 1) / vMax + 7) / 8;
        coefficientBytes_ += blocksWide * blocksHigh * 128;  // 64 coefficients of 2 bytes
      }
    }
  }
  scanned_ = true;
  state_ = State::Scan;
}

std::size_t JpegWalk::take(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case State::Start:
        state_ = b == 0xFF ? State::StartCode : State::Failed;
        break;
      case State::StartCode:
        state_ = b == 0xD8 ? State::Marker : State::Failed;
        break;
      case State::Marker:
        // The decoder skips stray bytes between segments.
        if (b == 0xFF) state_ = State::Code;
        break;
      case State::Code:
        code(b);
        break;
      case State::Length:
        left_ = left_ << 8 | b;
        if (++lengthBytes_ == 2) {
          if (left_ < 2) {
            state_ = State::Failed;
          } else {
            left_ -= 2;
            state_ = State::Segment;
            if (left_ == 0) segmentEnded();
          }
        }
        break;
      case State::Segment:
        if (headBytes_ < sizeof head_) head_[headBytes_++] = b;
        if (--left_ == 0) segmentEnded();
        break;
      case State::Scan:
        if (b == 0xFF) state_ = State::ScanCode;
        break;
      case State::ScanCode:
        // A stuffed zero and restart markers belong to the scan data.
        if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
          state_ = State::Scan;
        } else {
          code(b);
        }
        break;
      case State::Ended:
      case State::Failed:
        return i;
    }
    if (state_ == State::Ended) return i + 1;
  }
  return bytes.size();
}

bool jpegIsWhole(std::span<const std::uint8_t> bytes) {
  JpegWalk walk;
  walk.take(bytes);
  return walk.ended();
}

bool readImageFile(const std::string& path, const PictureBound& bound, Picture& picture) {
  // Opened without waiting (a FIFO would block), and only a regular file is read.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::vector<std::uint8_t> head(kHeadBytes);
  const ssize_t got = readFully(file.fd, head.data(), head.size());
  if (got <= 0) return false;
  head.resize(static_cast<std::size_t>(got));
  if (head.size() >= 8 && std::memcmp(head.data(), "\x89PNG\r\n\x1A\n", 8) == 0) {
    if (::lseek(file.fd, 0, SEEK_SET) != 0) return false;
    const int own = ::dup(file.fd);
    std::unique_ptr<FILE, platform::FileCloser> stream(own >= 0 ? ::fdopen(own, "rb") : nullptr);
    if (!stream) {
      if (own >= 0) ::close(own);
      return false;
    }
    RgbaImage image;
    if (!readPng(stream.get(), bound, image, static_cast<std::uint64_t>(status.st_size))) return false;
    picture = Picture(std::move(image));
    return true;
  }
  const Format* format = formatOf(head);
  return format != nullptr &&
         readWithLoader(file.fd, static_cast<std::uint64_t>(status.st_size), head, *format, bound, picture);
}

}  // namespace vemra
