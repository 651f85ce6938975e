// Image files told apart by their first bytes, each read within its bound.
// PNG, JPEG, TIFF and WebP go to decoders driven here through their own
// libraries' limits (png_image.cpp, image_decoders.h). GIF, BMP, PNM, TGA and
// ICO go to GdkPixbuf, whose loader is chosen by the format (never by its own
// guess) and told the size to make the picture at before it makes any pixels;
// every other size its loader allocates by is read here first and held to the
// bound, so that no word of the file sizes its memory unchecked. A picture is
// taken only when every row it declared was decoded.
#include "pipeline/job/image_file.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pipeline/job/image_decoders.h"
#include "platform/bytes.h"
#include "platform/stdio_file.h"

namespace vemra {
namespace {

// What a format's loader does with a file that ends too early, and so what
// proves a picture whole besides the loader's own verdict.
enum class Whole {
  RowsReported,   // the loader reports each row it decodes, and only those
  LoaderReports,  // the loader fails on a cut file (GIF: a frame smaller than the screen reports only its rows)
  IcoDirectory,   // rows are reported, but a cut mask row is not: every image the directory names must be there
};

// A format GdkPixbuf reads. None of them can be read scaled down: a picture
// beyond the bound is refused before its pixels are made.
struct LoaderFormat {
  const char* loader;  // GdkPixbuf's name for the loader
  Whole whole;
  bool keepsFile;  // the loader keeps the whole file until it has all come
};

constexpr LoaderFormat kGif{"gif", Whole::LoaderReports, true};
constexpr LoaderFormat kBmp{"bmp", Whole::RowsReported, false};
constexpr LoaderFormat kPnm{"pnm", Whole::RowsReported, false};
constexpr LoaderFormat kTga{"tga", Whole::LoaderReports, false};
constexpr LoaderFormat kIco{"ico", Whole::IcoDirectory, true};

enum class Kind { None, Png, Jpeg, Tiff, Webp, Loader };
struct Format {
  Kind kind = Kind::None;
  const LoaderFormat* loader = nullptr;
};

// Bytes of the file read first: every format's first header lies within them.
constexpr std::size_t kHeadBytes = 65536;

bool startsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

// The format of a file by its first bytes. A TGA has no signature: its
// colour-map type and image type must be ones that exist, as the loader
// itself tells TGA files.
Format formatOf(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  if (startsWith(head, "\x89PNG\r\n\x1A\n"sv)) return {Kind::Png};
  if (startsWith(head, "\xFF\xD8\xFF"sv)) return {Kind::Jpeg};
  if (startsWith(head, "II*\0"sv) || startsWith(head, "MM\0*"sv)) return {Kind::Tiff};
  if (head.size() >= 12 && startsWith(head, "RIFF"sv) && std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
    return {Kind::Webp};
  }
  if (startsWith(head, "GIF87a"sv) || startsWith(head, "GIF89a"sv)) return {Kind::Loader, &kGif};
  if (startsWith(head, "BM"sv)) return {Kind::Loader, &kBmp};
  if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return {Kind::Loader, &kPnm};
  if (startsWith(head, "\0\0\1\0"sv)) return {Kind::Loader, &kIco};
  if (head.size() >= 18 && head[1] <= 1 &&
      (head[2] == 1 || head[2] == 2 || head[2] == 3 || head[2] == 9 || head[2] == 10 || head[2] == 11)) {
    return {Kind::Loader, &kTga};
  }
  return {};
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

// A BMP's headers as its loader reads them: the info header's size must be
// one the format defines (the loader grows a buffer to it), and the pixels'
// offset (to which it grows the same buffer, skipping what lies between)
// must lie within the file and within the allowance; the palette, of at most
// 256 colours, must lie before the pixels.
bool bmpHeadersBounded(std::span<const std::uint8_t> head, std::uint64_t fileSize, const PictureBound& bound) {
  try {
    ByteReader r(head);
    r.seek(10);
    const std::uint64_t pixels = r.le32();
    const std::uint32_t size = r.le32();
    if (size != 12 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124) return false;
    if (pixels > fileSize || pixels > bound.workBytes) return false;
    if (size == 12) return true;  // a palette of 1 << depth colours, depth checked by the loader
    r.seek(14 + 14);
    const std::uint16_t depth = r.le16();
    r.seek(14 + 32);
    const std::uint64_t colours = r.le32();
    if (depth > 8) return true;  // no palette
    const std::uint64_t palette = (colours == 0 ? 1u << depth : colours) * 4;
    return colours <= 256 && 14 + size + palette <= pixels;
  } catch (const ShortInput&) {
    return false;
  }
}

// An ICO's directory as its loader reads it: every image it names must lie
// within the file (the loader grows a buffer to an image's offset, and needs
// every image whole), and an image's palette (whose size the loader adds to
// that buffer) must be of at most 256 colours.
bool icoDirectoryBounded(int fd, std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  try {
    ByteReader r(head);
    r.seek(4);
    const std::size_t count = r.le16();
    if (count == 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
      r.skip(8);  // sizes, colours, planes, bits
      const std::uint64_t size = r.le32(), offset = r.le32();
      std::uint8_t info[40];
      if (offset + size > fileSize || offset + sizeof info > fileSize) return false;
      if (readAt(fd, info, sizeof info, offset) != long(sizeof info)) return false;
      ByteReader header(info);
      header.seek(16);
      const std::uint32_t compression = header.le32();  // a PNG's bytes here are never all zero
      header.seek(32);
      if (compression == 0 && header.le32() > 256) return false;
    }
    return true;
  } catch (const ShortInput&) {
    return false;  // a directory beyond the first bytes read
  }
}

// Follows a GIF's blocks as its bytes come, before the loader sees them: the
// loader makes an index buffer and a copy of each frame by the size the
// frame's descriptor declares, so no frame may be larger than the screen,
// whose picture is held to the bound. Only the first frame is printed, and
// the loader keeps every frame it is given (each costs it a kilobyte or so,
// and the time to take one grows with those it has): it is given the bytes
// up to the end of the first frame's data, the walk goes on to the trailer.
class GifWalk {
 public:
  // Takes the next bytes; false once a frame is larger than the screen.
  bool take(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size() && !failed_;) {
      if (skip_ > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, bytes.size() - i));
        skip_ -= n;
        i += n;
        taken_ += n;
        continue;
      }
      buffer_[have_++] = bytes[i++];
      ++taken_;
      if (have_ == need_) step();
    }
    return !failed_;
  }
  // Where the first frame's data ends in the file; 0 until it has.
  std::uint64_t firstFrameEnd() const { return firstFrameEnd_; }
  // The trailer has come: the file is whole.
  bool ended() const { return state_ == State::Trailer; }

 private:
  enum class State { Screen, Block, Label, Length, Descriptor, CodeSize, Trailer };
  void expect(State state, std::size_t bytes) {
    state_ = state;
    need_ = bytes;
    have_ = 0;
  }
  void step() {
    switch (state_) {
      case State::Screen:
        screen_ = std::uint64_t(buffer_[6] | buffer_[7] << 8) * (buffer_[8] | buffer_[9] << 8);
        if (buffer_[10] & 0x80) skip_ = 3u << ((buffer_[10] & 7) + 1);
        expect(State::Block, 1);
        break;
      case State::Block:
        // The loader passes over stray bytes between blocks.
        if (buffer_[0] == 0x21) expect(State::Label, 1);
        else if (buffer_[0] == 0x2C) expect(State::Descriptor, 9);
        else if (buffer_[0] == 0x3B) expect(State::Trailer, 1);
        else expect(State::Block, 1);
        break;
      case State::Label:
        expect(State::Length, 1);
        break;
      case State::Length:
        // Sub-blocks of an extension or of a frame's data, up to an empty one.
        if (buffer_[0] == 0) {
          if (inFrame_ && firstFrameEnd_ == 0) firstFrameEnd_ = taken_;
          inFrame_ = false;
          expect(State::Block, 1);
        } else {
          skip_ = buffer_[0];
          expect(State::Length, 1);
        }
        break;
      case State::Descriptor: {
        const std::uint64_t frame = std::uint64_t(buffer_[4] | buffer_[5] << 8) * (buffer_[6] | buffer_[7] << 8);
        if (frame > screen_) failed_ = true;
        if (buffer_[8] & 0x80) skip_ = 3u << ((buffer_[8] & 7) + 1);
        expect(State::CodeSize, 1);
        break;
      }
      case State::CodeSize:
        inFrame_ = true;
        expect(State::Length, 1);
        break;
      case State::Trailer:
        expect(State::Trailer, 1);  // what follows the trailer is not read
        break;
    }
  }
  State state_ = State::Screen;
  std::uint8_t buffer_[13] = {};
  std::size_t need_ = 13, have_ = 0;
  std::uint64_t skip_ = 0;
  std::uint64_t screen_ = 0;
  std::uint64_t taken_ = 0;          // bytes of the file walked
  std::uint64_t firstFrameEnd_ = 0;
  bool inFrame_ = false;             // the sub-blocks are a frame's data
  bool failed_ = false;
};

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// What the loader's signals report while a file is decoded.
struct Decoding {
  const PictureBound* bound = nullptr;
  bool prepared = false;
  bool refused = false;
  PictureSize size;
  std::vector<bool> rows;  // rows of the picture the loader reported decoded
};

// Told the image's size before its pixels are made. A picture that cannot be
// made within the bound is refused with a size of 0 x 0, on which the
// loaders stop without making any pixels. Some loaders tell the size again
// with every piece of the file: only the first counts.
void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto& d = *static_cast<Decoding*>(data);
  if (d.prepared) return;
  d.prepared = true;
  d.size = boundedSize(width, height, *d.bound, false);
  if (d.size.width == 0) {
    d.refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  try {
    d.rows.assign(static_cast<std::size_t>(d.size.height), false);
  } catch (const std::bad_alloc&) {  // nothing may be thrown through the loader
    d.refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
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

bool readWithLoader(const ImageSource& file, std::span<const std::uint8_t> head, const LoaderFormat& format,
                    const PictureBound& bound, Picture& picture) {
  // What a loader keeps is held to the bound as well.
  if (format.keepsFile && file.size > bound.maxBytes) return false;
  Declared declared;
  if (&format == &kPnm) declared = pnmSize(head);
  if (&format == &kTga) declared = tgaSize(head);
  if ((&format == &kPnm || &format == &kTga) &&
      boundedSize(declared.width, declared.height, bound, false).width == 0) {
    return false;
  }
  if (&format == &kBmp && !bmpHeadersBounded(head, file.size, bound)) return false;
  if (&format == &kIco && !icoDirectoryBounded(file.fd, head, file.size)) return false;

  std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(gdk_pixbuf_loader_new_with_type(format.loader, nullptr));
  if (!loader) return false;  // no loader for the format installed
  Decoding d;
  d.bound = &bound;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &d);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(onAreaUpdated), &d);
  GifWalk gif;
  bool written = true;
  std::vector<std::uint8_t> chunk(kHeadBytes);
  std::span<const std::uint8_t> piece = head;
  std::uint64_t read = piece.size();
  bool firstFrameGiven = false;  // GIF: the loader has had what it prints, and a trailer
  for (;;) {
    std::span<const std::uint8_t> given = piece;
    if (&format == &kGif) {
      // A frame is checked before the loader sees any byte of it.
      const std::uint64_t start = read - piece.size();
      if (!gif.take(piece)) {
        written = false;
        break;
      }
      const std::uint64_t end = gif.firstFrameEnd();
      if (firstFrameGiven) given = {};
      else if (end != 0) given = piece.first(static_cast<std::size_t>(end - start));
    }
    if (!given.empty() && !gdk_pixbuf_loader_write(loader.get(), given.data(), given.size(), nullptr)) written = false;
    if (&format == &kGif && written && !firstFrameGiven && gif.firstFrameEnd() != 0) {
      static constexpr std::uint8_t kTrailer = 0x3B;
      firstFrameGiven = true;
      if (!gdk_pixbuf_loader_write(loader.get(), &kTrailer, 1, nullptr)) written = false;
    }
    if (!written || d.refused || gif.ended()) break;
    // No further than the size checked: a file that grows while it is read
    // ends there.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), file.size - read));
    const long got = wanted == 0 ? 0 : readAt(file.fd, chunk.data(), wanted, read);
    if (got < 0) written = false;
    if (got <= 0) break;
    read += static_cast<std::uint64_t>(got);
    piece = std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got));
  }
  // The loader is closed either way; a file that ended too early fails here
  // with some loaders.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed || d.refused || !d.prepared) return false;
  if (&format == &kGif && !gif.ended()) return false;  // cut after the first frame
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

// PNG through libpng, from a C stream of its own on the descriptor.
bool readPngFile(const ImageSource& file, const PictureBound& bound, Picture& picture) {
  const int own = ::dup(file.fd);
  std::unique_ptr<FILE, platform::FileCloser> stream(own >= 0 ? ::fdopen(own, "rb") : nullptr);
  if (!stream) {
    if (own >= 0) ::close(own);
    return false;
  }
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0) return false;
  RgbaImage image;
  if (!readPng(stream.get(), bound, image, file.size)) return false;
  picture = Picture(std::move(image));
  return true;
}

}  // namespace

long readAt(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

namespace {

bool readImage(const std::string& path, const PictureBound& bound, Picture& picture) {
  // Opened without waiting (a FIFO would block), and only a regular file is read.
  const Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (descriptor.fd < 0 || ::fstat(descriptor.fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const ImageSource file{descriptor.fd, static_cast<std::uint64_t>(status.st_size)};
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, file.size)));
  if (head.empty() || readAt(file.fd, head.data(), head.size(), 0) != static_cast<long>(head.size())) return false;
  const Format format = formatOf(head);
  RgbaImage image;
  switch (format.kind) {
    case Kind::Png:
      return readPngFile(file, bound, picture);
    case Kind::Jpeg:
      if (!readJpeg(file, bound, image)) return false;
      break;
    case Kind::Tiff:
      if (!readTiff(file, bound, image)) return false;
      break;
    case Kind::Webp:
      if (!readWebp(file, bound, image)) return false;
      break;
    case Kind::Loader:
      return readWithLoader(file, head, *format.loader, bound, picture);
    case Kind::None:
      return false;
  }
  picture = Picture(std::move(image));
  return true;
}

}  // namespace

bool readImageFile(const std::string& path, const PictureBound& bound, Picture& picture) {
  // Memory the bound allows may still not be there: such a picture is refused
  // as one beyond it is.
  try {
    return readImage(path, bound, picture);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vemra
