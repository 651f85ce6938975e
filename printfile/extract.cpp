// The extraction: load the print file, render its total layer, fill the
// 220-byte record field by field in little-endian order, and write the
// preview at the size the caller allows.
#include "printfile/extract.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/bytes.h"
#include "printfile/edit_files.h"
#include "printfile/png_image.h"
#include "printfile/print_file_reader.h"

namespace vemra::printfile {
namespace {

// The record's layout is binding for every client.
static_assert(sizeof(EXTRACT_INFO) == 220);
// fillExtractInfo appends the fields in this same order without naming offsets, so a field that is
// moved or resized must change both here and there.
static_assert(offsetof(EXTRACT_INFO, jobName) == 0);
static_assert(offsetof(EXTRACT_INFO, jobDate) == 128);
static_assert(offsetof(EXTRACT_INFO, printMethod) == 148);
static_assert(offsetof(EXTRACT_INFO, platenName) == 149);
static_assert(offsetof(EXTRACT_INFO, platenHeightGiven) == 157);
static_assert(offsetof(EXTRACT_INFO, platenHeightIndex) == 158);
static_assert(offsetof(EXTRACT_INFO, inkSet) == 159);
static_assert(offsetof(EXTRACT_INFO, eco) == 160);
static_assert(offsetof(EXTRACT_INFO, resolution) == 161);
static_assert(offsetof(EXTRACT_INFO, highlight) == 162);
static_assert(offsetof(EXTRACT_INFO, mask) == 163);
static_assert(offsetof(EXTRACT_INFO, colourVolume) == 164);
static_assert(offsetof(EXTRACT_INFO, enhanceBlack) == 165);
static_assert(offsetof(EXTRACT_INFO, printTime) == 166);
static_assert(offsetof(EXTRACT_INFO, whiteMax) == 170);
static_assert(offsetof(EXTRACT_INFO, divide) == 174);
static_assert(offsetof(EXTRACT_INFO, divideSpan) == 175);
static_assert(offsetof(EXTRACT_INFO, pause) == 176);
static_assert(offsetof(EXTRACT_INFO, pauseSpan) == 177);
static_assert(offsetof(EXTRACT_INFO, materialBlack) == 178);
static_assert(offsetof(EXTRACT_INFO, multiPass) == 179);
static_assert(offsetof(EXTRACT_INFO, transparent) == 180);
static_assert(offsetof(EXTRACT_INFO, transparentColor) == 181);
static_assert(offsetof(EXTRACT_INFO, tolerance) == 185);
static_assert(offsetof(EXTRACT_INFO, whiteMin) == 186);
static_assert(offsetof(EXTRACT_INFO, choke) == 187);
static_assert(offsetof(EXTRACT_INFO, saturation) == 188);
static_assert(offsetof(EXTRACT_INFO, brightness) == 189);
static_assert(offsetof(EXTRACT_INFO, contrast) == 190);
static_assert(offsetof(EXTRACT_INFO, cyanBalance) == 191);
static_assert(offsetof(EXTRACT_INFO, magentaBalance) == 195);
static_assert(offsetof(EXTRACT_INFO, yellowBalance) == 199);
static_assert(offsetof(EXTRACT_INFO, blackBalance) == 203);
static_assert(offsetof(EXTRACT_INFO, uniDirection) == 207);
static_assert(offsetof(EXTRACT_INFO, colourInk) == 208);
static_assert(offsetof(EXTRACT_INFO, whiteInk) == 212);
static_assert(offsetof(EXTRACT_INFO, printCount) == 216);

// Pixels per inch of the rendered bitmap, whatever the file's resolution:
// after expansion a column is 8 dots of 1200 dpi (with the width halved for
// two-bit dot modes) and a row 8 lines of 1200 dpi.
constexpr int kBitmapPixelsPerInch = 1200 / 8;

// Keeps the low eight bits, so a negative value arrives as its two's complement byte: -1 becomes
// 255.
std::uint8_t low(int v) { return static_cast<std::uint8_t>(v); }

// Flags 0x11 give 2 (both inks), 0x01 gives 1 (white alone) and 0x10 gives 0, or 3 when mBlackOnly
// is set. The black-only mark has no effect once white is present.
int inkSet(const CQopFile& f) {
  const bool white = (f.mStartFlags & 0x0F) != 0, colour = (f.mStartFlags & 0xF0) != 0;
  if (white) return colour ? 2 : 1;
  return f.mBlackOnly != 0 ? 3 : 0;
}

}  // namespace

// Builds the record as a plain run of bytes, so the order and width of each write decide which
// field it lands in. The widths must add up to 220.
void fillExtractInfo(const CQopFile& f, EXTRACT_INFO& out) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sizeof(EXTRACT_INFO));
  ByteWriter w(bytes);
  w.text(f.mJobName, 127);
  // The 127 bytes of the name and this zero fill the 128 of jobName, so a name that takes its
  // whole width still ends in a zero.
  w.u8(0);
  char date[20] = {};
  // The text needs 17 bytes with its zero. When strftime returns 0 the buffer's content is
  // unspecified, so it is made an empty string, as for a job without a date.
  if (f.mJobDateSet && std::strftime(date, sizeof date, "%d/%m/%Y %H:%M", &f.mJobDate) == 0) date[0] = '\0';
  w.text(date, sizeof date);
  // Method 2 is passed on whatever the roll type. Otherwise a roll type other than 0 and 254 gives
  // 1, and those two give 0.
  w.u8(f.mPrintMethod == 2 ? 2 : (f.mRollType != 0 && f.mRollType != 254) ? 1 : 0);
  w.text(f.mPlatenName, 8);
  w.u8(low(f.mPlatenHeightSet));
  w.u8(low(f.mPlatenHeightIndex));
  w.u8(low(inkSet(f)));
  w.u8(low(f.mEco));
  w.u8(low(f.mResolution));
  w.u8(low(f.mHighlight));
  w.u8(low(f.mMask));
  w.u8(low(f.mColorVolume));
  w.u8(low(f.mEnhanceBlack));
  w.le32(static_cast<std::uint32_t>(f.GetPrintTime()));
  w.le32(static_cast<std::uint32_t>(f.mWhiteMax));
  w.u8(low(f.mDivide));
  w.u8(low(f.mDivideSpan));
  w.u8(low(f.mPause));
  w.u8(low(f.mPauseSpan));
  // The sense is turned round here: the record holds 1 when mBlackInk is 0.
  w.u8(f.mBlackInk == 0 ? 1 : 0);
  // Tells just whether there is more than one pass; the number itself is not passed on.
  w.u8(f.mMultiPass >= 2 ? 1 : 0);
  w.u8(low(f.mTransparent));
  w.le32(f.mTransparentColor);
  w.u8(low(f.mTolerance));
  w.u8(low(f.mWhiteMin));
  w.u8(low(f.mChoke));
  w.u8(low(f.mSaturation));
  w.u8(low(f.mBrightness));
  w.u8(low(f.mContrast));
  // The order must follow the offsets 191, 195, 199 and 203. A negative balance keeps its bits: -5
  // is stored as 0xFFFFFFFB.
  for (const int balance : {f.mCyanBalance, f.mMagentaBalance, f.mYellowBalance, f.mBlackBalance})
    w.le32(static_cast<std::uint32_t>(balance));
  w.u8(low(f.mUniDirection));
  w.le32(static_cast<std::uint32_t>(f.mColorInk));
  w.le32(static_cast<std::uint32_t>(f.mWhiteInk));
  w.le32(static_cast<std::uint32_t>(f.mPrintCount));
  // Copies the full size of the record, so bytes must hold at least 220 by now.
  std::memcpy(&out, bytes.data(), sizeof out);
}

// The steps run from judging the path through loading and rendering to the record and then the
// preview. A fault of the preview after rendering therefore returns its code with info already
// filled.
int extractData(const char* path, EXTRACT_INFO* info, const char* pngPath, std::uint64_t maxSize,
                const platform::FileNames& names) {
  // The preview path is judged as an edit's output before the long load:
  // it may not name the print file, nor anything but a file or a link.
  if (pngPath != nullptr && pngPath[0] != '\0') {
    struct stat st {};
    // stat follows links, so a print file given through a link is compared by the file it reaches.
    if (path == nullptr || ::stat(path, &st) != 0) return QZ_EXTRACT_UNREADABLE;
    const std::array<FileId, 1> inputs = {IdOf(st)};
    const std::array<const char*, 1> outputs = {pngPath};
    const int fault = CodeOf(CheckOutputs(inputs, outputs), QZ_EXTRACT_PNG_IS_INPUT, QZ_EXTRACT_PNG_NOT_A_FILE);
    // CodeOf gives 0 for no fault, so this test counts on both preview codes being negative.
    if (fault < 0) return fault;
  }
  CQopFile file(path);
  char message[64] = {};
  unsigned loadColour = 0;
  if (file.LoadData(message, 0, &loadColour, false, false, false, 0) < 0) return QZ_EXTRACT_UNREADABLE;
  const bool withWhite = file.mJobKind == 2 || file.mJobKind == 3;
  // For job kinds 2 and 3 with transparency set, the file's own transparent colour lies behind the
  // picture; otherwise it is the colour LoadData gave back.
  const unsigned background = withWhite && file.mTransparent != 0 ? file.mTransparentColor : loadColour;
  // The layer count, one past the last layer's index, asks for the total layer. The size check
  // also keeps height from being zero in the divisions below.
  if (!file.ReShow(file.GetLayerCount(), false, background) || file.mWidth <= 0 || file.mHeight <= 0)
    return QZ_EXTRACT_NOTHING_TO_SHOW;
  if (info != nullptr) fillExtractInfo(file, *info);
  if (pngPath == nullptr || pngPath[0] == '\0') return 0;

  // Two-bit dot modes give two columns for each one of the picture.
  const bool twoBit = file.mColorDotMode != 0 || file.mWhiteDotMode != 0;
  const std::int64_t width = file.mWidth, height = file.mHeight;
  const std::int64_t base = twoBit ? width / 2 : width;
  // A two-bit picture one column wide halves to 0, and base is a divisor further down.
  if (base <= 0) return QZ_EXTRACT_NOTHING_TO_SHOW;
  // The limits never ask for more than the picture has: a preview is never
  // scaled up (a two-bit file is always scaled, to half its columns).
  const std::int64_t givenW = static_cast<std::uint32_t>(maxSize), givenH = static_cast<std::int64_t>(maxSize >> 32);
  // The low 32 bits of maxSize limit the width and the high 32 the height, with 0 for no limit. A
  // limit of 2000 on a base of 1200 stays 1200.
  const std::int64_t limitW = givenW != 0 ? std::min(givenW, base) : base;
  const std::int64_t limitH = givenH != 0 ? std::min(givenH, height) : height;
  // The source keeps all its columns, not base, so for two-bit files the resize itself brings them
  // down to half.
  const PixelView source{file.mWidth, file.mHeight, 4, file.mBitmap.get()};
  PngImage image;
  image.channels = 4;
  if (twoBit || base > limitW || height > limitH) {
    // Compares limitH / height with limitW / base without dividing, to find the tighter limit. For
    // 1200 by 1000 within 600 by 800, 960000 > 600000, so the width rules and the result is 600 by
    // 500.
    if (limitH * base > height * limitW) {
      image.width = static_cast<int>(limitW);
      image.height = base == 0 ? 0 : static_cast<int>(height * limitW / base);
    } else {
      // Here the height rules, or both limits agree: 1200 by 1000 within 800 by 500 gives 600 by
      // 500.
      image.width = static_cast<int>(limitH * base / height);
      image.height = static_cast<int>(limitH);
    }
    // The division rounds down, so a very flat or narrow picture can lose a side: 1200 by 1
    // limited to 600 columns gives height 0.
    if (image.width <= 0 || image.height <= 0) return QZ_EXTRACT_SCALING;
    image.data.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (!resizeImage(source, PixelView{image.width, image.height, 4, image.data.data()})) return QZ_EXTRACT_SCALING;
  } else {
    image.width = file.mWidth;
    image.height = file.mHeight;
    // In this branch the file is not two-bit, so base equals width and the bitmap fits as it is,
    // four bytes a pixel.
    image.data.assign(file.mBitmap.get(), file.mBitmap.get() + static_cast<std::size_t>(width * height * 4));
  }
  image.hasDpi = true;
  // The density falls with the scaling, so the printed size stays the same: 600 columns from a
  // base of 1200 give 75. Dividing by base rather than mWidth leaves a two-bit picture at 150 when
  // no limit shrinks it.
  image.dpiX = static_cast<int>(kBitmapPixelsPerInch * static_cast<std::int64_t>(image.width) / base);
  image.dpiY = static_cast<int>(kBitmapPixelsPerInch * static_cast<std::int64_t>(image.height) / height);
  // The name is checked just before saving, so a wrong extension creates no file but is reported
  // after the whole load.
  if (!hasPngExtension(pngPath)) return QZ_EXTRACT_PNG_NAME;
  if (!savePng(pngPath, image, names)) return QZ_EXTRACT_PNG_WRITE;
  return 0;
}

}  // namespace vemra::printfile
