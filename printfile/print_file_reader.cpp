// The reader's record loop: the job envelope, every header and layer record
// with its checks, the job's settings, the layer registry and the total layer.
#include "printfile/print_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/bytes.h"
#include "platform/stdio_file.h"
#include "printfile/edit_files.h"
#include "printfile/print_file_input.h"
#include "printfile/raster_decoding.h"
#include "printfile/reader_faults.h"

namespace vemra::printfile {

namespace {

// Escape opens the job's start and end blocks and '#' opens each other record; AnalyzeQop tells
// them apart by this first byte.
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kStartBlockType = 12;

// Record opcodes the loop knows.
enum Opcode : std::uint16_t {
  kPlaten = 0x04,
  kPrintCount = 0x05,
  kJobComment = 0x06,
  kHeadMove = 0x08,
  kCompression = 0x0B,
  kJobName = 0x22,
  kWithRoll = 0x2B,
  kDriverSettings2 = 0x2C,
  kDriverSettings = 0x2D,
  kChecksum = 0x31,
  kJobChecksum = 0x32,
  kSpecialPrint = 0x33,
  kPlatenName = 0x34,
  kGraphicStart = 0x50,
  kGraphicEnd = 0x51,
  // SharpCommand returns at once for this opcode, so the byte after the record head is taken as
  // the start of the next record, whatever the length word says.
  kNoBody = 0x52,
  kDotCount = 0x53,
  kLine = 0x56,
  // First and last of a run of 14 opcodes that all go to MakeRaster. The switch tests its named
  // cases first, so a new case inside 0x57..0x64 would take that opcode away from the rasters.
  kFirstRaster = 0x57,
  kLastRaster = 0x64,
  kFastMode = 0x90,
  kPlatenHeight = 0xB5,
};

// Line numbers (16 bits at 1200 lines an inch) and raster offsets (16-bit
// pixels) reach no further than this; a larger platen can hold nothing more
// and would only cost memory.
constexpr float kLargestPlatenInches = 54.0f;

// One less than each array, because boundedText writes its closing zero at field[bound] when the
// text fills the field.
constexpr std::size_t kJobNameBound = sizeof(CQopFile::mJobName) - 1;
constexpr std::size_t kJobCommentBound = sizeof(CQopFile::mJobComment) - 1;
constexpr std::size_t kPlatenNameBound = sizeof(CQopFile::mPlatenName) - 1;

using platform::FileCloser;

// A platen record word in whole inches: 600-dpi pixels shifted right by 3 and
// divided by 75.
float platenInches(std::uint16_t word) { return static_cast<float>((word >> 3) / 75); }

// to[i] = min(to[i] + from[i], 0x4000), in fixed blocks the compiler turns
// into vector instructions.
void addCappedRow(std::uint16_t* __restrict to, const std::uint16_t* __restrict from, std::size_t n) {
  constexpr std::size_t kBlock = 16;
  auto add = [](std::uint16_t& t, std::uint16_t f) {
    // The sum is formed in unsigned, wider than the 16-bit values, so it can't wrap before the
    // cap: 0x3000 + 0x2000 gives 0x5000 and is stored as 0x4000.
    const unsigned sum = static_cast<unsigned>(t) + f;
    t = static_cast<std::uint16_t>(sum > 0x4000u ? 0x4000u : sum);
  };
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    std::uint16_t* __restrict t = to + i;
    const std::uint16_t* __restrict f = from + i;
    for (std::size_t k = 0; k < kBlock; ++k) add(t[k], f[k]);
  }
  // The values left over when n is no multiple of 16: for n = 35 the blocks cover 0..31 and this
  // loop 32..34.
  for (; i < n; ++i) add(to[i], from[i]);
}

// Adds a plane set's plane into the total, each value capped at 0x4000; rows
// without ink are passed over, so bare parts of the total cost no memory.
void addCapped(InkPlane& total, const InkPlane& plane) {
  if (!plane.present() || !total.present()) return;
  // The plane may differ from the total in rows and in row length; the smaller of each keeps both
  // accesses in bounds.
  const int rows = std::min(total.height, plane.height);
  const std::size_t n = std::min(total.rowValues(), plane.rowValues());
  for (int r = 0; r < rows; ++r) {
    if (!plane.inked(r)) continue;
    total.markInked(r);
    addCappedRow(total.row(r), plane.row(r), n);
  }
}

// The low four bits of a layer code: 1 colour alone, 2 white alone, 3 both, 0 neither.
// GraphicStart puts byte 15 of its record above them.
int layerKind(std::uint8_t colour, std::uint8_t white) {
  if (colour != 0 && white == 0) return 1;
  if (colour == 0 && white != 0) return 2;
  if (colour != 0 && white != 0) return 3;
  return 0;
}

}  // namespace

// A null path is kept as an empty string, which LoadData answers with the empty-path fault before
// it touches the file system.
CQopFile::CQopFile(const char* path, const PreviewColour& colour) : mPath(path ? path : ""), colour_(colour) {}

CQopFile::~CQopFile() = default;

// Runs at the start of each AnalyzeQop, so one object can load again without layers or settings of
// the previous file showing through. The path and the white choice are inputs of the load, set
// before this call, and are therefore carried across the reset.
void CQopFile::SetMemberBeforeLoadQop() {
  const std::string path = std::move(mPath);
  const int whiteSelect = mWhiteSelect;
  // Everything back to its state before any load, then the load defaults.
  mBitmap.reset();
  mColorPlanes.clear();
  mWhitePlanes.clear();
  mLayerPlane.clear();
  mLayerCode.clear();
  mJobKind = 0;
  mWhitePass = 0;
  mWidth = mHeight = 0;
  mDpiX = mDpiY = 1200;
  // The platen size that stands when the file brings no platen record.
  mPlatenWidth = 14.0f;
  mPlatenHeight = 16.0f;
  mPlatenWord4 = mPlatenWord3 = 0;
  mWhiteDotMode = mColorDotMode = 1;
  std::memset(mJobName, 0, sizeof mJobName);
  mJobDate = {};
  mJobDateSet = false;
  std::memset(mJobComment, 0, sizeof mJobComment);
  mDrvByte22 = 0;
  std::memset(mPlatenName, 0, sizeof mPlatenName);
  mPlatenHeightSet = mPlatenHeightIndex = 0;
  mPrintMethod = mRollType = mWithRoll = mStartFlags = mBlackInk = mResolution = 0;
  mMask = mHighlight = mPrintTimeBase = mWhiteMax = mWhiteFactorSel = mEco = mFastMode = mWhiteKind = 0;
  // Neither 0 nor 0xFE, so HighQuality() answers false until a driver-settings-2 record says
  // otherwise.
  mQuality = 1;
  mWhiteDensity = mSaturation = mBrightness = mContrast = 0;
  mCyanBalance = mMagentaBalance = mYellowBalance = mBlackBalance = 0;
  mTransparent = 0;
  mTransparentColor = 0;
  mTolerance = mWhiteMin = mChoke = mDrv12Bit0 = mBlackOnly = mColorVolume = mEnhanceBlack = 0;
  mDrv9Is1 = mDrv9Is2 = mUniDirection = mColorInk = mWhiteInk = mPrintCount = mMultiPass = 0;
  mDivide = mDivideSpan = mPause = mPauseSpan = 0;
  mSkipRaster = 0;
  mLayerCount = mPlaneCount = 0;
  // No total layer yet; MakeTotalLayer sets the index after a full load.
  totalPlane_ = -1;
  mPath = path;
  mWhiteSelect = whiteSelect;
}

// Opens the file, runs the record loop and, unless just the header is wanted, sums the layers into
// the total. A negative result is a fault code, and the fault's message goes to the caller's
// buffer where one is reported.
int CQopFile::LoadData(char* message, int whiteSelect, unsigned* colour, bool headerOnly, bool, bool reportColour,
                       int) {
  if (mPath.empty()) return fault::kEmptyPath.code;
  mWhiteSelect = whiteSelect;
  // Only a regular file is read (opened without waiting: a FIFO or a device
  // answers at once), and no further than its size now.
  struct stat info {};
  std::unique_ptr<std::FILE, FileCloser> file = OpenRegularStream(mPath.c_str(), info);
  if (!file) return fault::kOpen.code;
  const std::uint64_t limit = std::min<std::uint64_t>(readLimit_, static_cast<std::uint64_t>(info.st_size));

  int result;
  try {
    Input in(file.get(), limit);
    result = AnalyzeQop(in, message, headerOnly);
    // Reported before the result is looked at, so a load that fails later in the file still hands
    // out a transparent colour read earlier.
    if (reportColour && mTransparent != 0 && colour != nullptr) *colour = mTransparentColor;
    // The planes are in memory by now, so the file is closed before the total layer is allocated
    // and summed.
    file.reset();
    if (!headerOnly && result >= 0) result = MakeTotalLayer(message);
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere in the loop or the summing becomes an ordinary fault code, so
    // std::bad_alloc doesn't reach the caller.
    result = report(message, fault::kAllocWhite);
  }
  // Reached after success, fault and failed allocation alike, so the working buffers don't outlive
  // the load.
  scratch_ = {};
  // Must follow the report above: for a job that is not of kind 2 or 3, white replaces whatever
  // transparent colour was written there.
  if (mJobKind != 2 && mJobKind != 3 && colour != nullptr) *colour = 0xFFFFFF;
  return result;
}

// Reads one record per turn until the file ends, a record fails, the job end arrives or a
// header-only load has met its first graphic. Each handler must consume its record exactly, since
// the next byte is taken as the start of a new one.
int CQopFile::AnalyzeQop(Input& in, char* message, bool headerOnly) {
  SetMemberBeforeLoadQop();
  load_ = {};
  load_.headerOnly = headerOnly;
  // Tells a file without a single byte from one that merely stops early; fill zeros count as bytes
  // here.
  bool anyByte = false;
  int result = 0;
  for (;;) {
    const int c = in.next();
    if (c < 0) break;
    anyByte = true;
    if (c == 0) continue;  // fill between records
    if (c == kEscape) {
      result = EscapeCommand(in, message);
    } else if (c == '#') {
      result = SharpCommand(in, message);
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "illegal command %02X", c);
      writeMessage(message, text);
      result = -21;
    }
    if (result < 0 || load_.ended || load_.stop) break;
  }
  if (result >= 0 && !load_.ended && !load_.stop) {
    // An empty file is no print file, not even for a header-only load.
    if (!anyByte) return report(message, fault::kEmptyFile);
    // A full load must see the job end, so a file cut off between two records is refused. A
    // header-only load accepts it with what was read so far.
    if (!headerOnly) return report(message, fault::kNothingJobEnd);
  }
  return result;
}

// Handles ESC |10@ (job start) and ESC |10$ (job end). Both carry 11 body bytes, and the start has
// 16 more behind them.
int CQopFile::EscapeCommand(Input& in, char* message) {
  std::uint8_t head[4];
  if (!in.readAll(head, sizeof head)) return report(message, fault::kIncompleteEscape);
  if (head[0] != '|' || head[1] != '1' || head[2] != '0') return report(message, fault::kIllegalEscape);
  std::array<std::uint8_t, 11> body{};
  if (head[3] == '$') {
    if (!in.readAll(body.data(), body.size())) return report(message, fault::kIncompleteEnd);
    // The end counts only in a started job with no graphic open; ending the loop inside a graphic
    // would let an unfinished plane set pass as a whole job.
    if (!load_.started) return report(message, fault::kEndWithoutStart);
    if (load_.graphicOpen) return report(message, fault::kEndInsideGraphics);
    load_.ended = true;
    return 0;
  }
  if (head[3] != '@') return report(message, fault::kIllegalJob);
  if (!in.readAll(body.data(), body.size())) return report(message, fault::kIncompleteStart);
  if (body[0] != kStartBlockType) return report(message, fault::kIllegalStart);
  if (body[1] != 'P') return report(message, fault::kUndefineStart);
  if (load_.started) return report(message, fault::kDoubleStart);
  mStartFlags = body[7];
  // The low four bits of the flags make the job kind 2, otherwise it is 1: flags 0x21 give 2,
  // flags 0x20 give 1. A roll record may later raise 2 to 3.
  mJobKind = (body[7] & 0x0F) != 0 ? 2 : 1;
  // The counts announce the arrays' sizes; files with more still load.
  mColorPlanes.reserve(body[8] + 2u);
  // The announced counts are single bytes, so a reserve asks for at most 257 entries, whatever the
  // file claims.
  mWhitePlanes.reserve(body[8] + 2u);
  mLayerPlane.reserve(body[9] + 2u);
  mLayerCode.reserve(body[9] + 2u);
  if (!in.skip(16)) return report(message, fault::kIncompleteStart);
  load_.started = true;
  return 0;
}

namespace {

// Reads a record body of the one length the record allows.
template <std::size_t N>
int fixedBody(CQopFile::Input& in, std::uint32_t length, std::array<std::uint8_t, N>& body, const ReaderFault& illegal,
              const ReaderFault& incomplete, char* message) {
  // On a wrong length nothing of the body is consumed; the caller passes the fault up and the loop
  // ends there.
  if (length != N) return report(message, illegal);
  if (!in.readAll(body.data(), N)) return report(message, incomplete);
  return 0;
}

// Reads a text record into a field of `bound` characters and a zero byte: the
// text up to its first zero byte, cut to the bound; the rest is skipped.
// `refuse` is a byte that must not stand anywhere in the body (-1: none).
bool boundedText(CQopFile::Input& in, std::uint32_t length, char* field, std::size_t bound, int refuse) {
  std::uint8_t piece[256];
  std::size_t kept = 0;
  bool stopped = false;  // a zero byte ended the text
  std::uint64_t left = length;
  bool refused = false;
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof piece));
    if (!in.readAll(piece, n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      // Tested before the stopped check, so a refused byte counts even behind the text's closing
      // zero. Reading goes on to the end of the body either way.
      if (refuse >= 0 && piece[i] == refuse) refused = true;
      if (stopped) continue;
      if (piece[i] == 0) {
        stopped = true;
      } else if (kept < bound) {
        field[kept++] = static_cast<char>(piece[i]);
      }
    }
    left -= n;
  }
  field[kept] = '\0';
  return !refused;
}

}  // namespace

// The first '#' is already taken by the loop; the seven bytes read here are the second '#', a
// 16-bit opcode and a 32-bit length, both high byte first. The switch then checks and reads the
// body, storing settings in members and the per-graphic state in load_.
int CQopFile::SharpCommand(Input& in, char* message) {
  if (!load_.started) return report(message, fault::kSharpWithoutStart);
  std::array<std::uint8_t, 7> head{};
  if (!in.readAll(head.data(), head.size())) return report(message, fault::kIncompleteSharp);
  ByteReader h(head);
  if (h.u8() != '#') return report(message, fault::kIllegalSharp);
  const std::uint16_t opcode = h.be16();
  const std::uint32_t length = h.be32();

  std::array<std::uint8_t, 8> b8{};
  std::array<std::uint8_t, 16> b16{};
  std::array<std::uint8_t, 32> b32{};
  int r = 0;
  switch (opcode) {
    case kPlaten: {
      if ((r = fixedBody(in, length, b32, fault::kIllegalPlaten, fault::kIncompletePlaten, message)) < 0) return r;
      if (b32[0] != 1) return report(message, fault::kUndefinePlaten);
      ByteReader b(b32);
      b.skip(2);
      // Both steps round down: word 8400 gives 1050, then 14 inches, while 8399 gives 1049, then
      // 13.
      mPlatenWidth = platenInches(b.be16());
      mPlatenHeight = platenInches(b.be16());
      mPlatenWord3 = platenInches(b.be16());
      mPlatenWord4 = platenInches(b.be16());
      // A 16-bit word can yield up to 109 inches, so the limit is enforced here, before a graphic
      // start makes buffers.
      if (mPlatenWidth > kLargestPlatenInches || mPlatenHeight > kLargestPlatenInches)
        return report(message, fault::kIllegalPlatenSize);
      return 0;
    }
    case kPrintCount:
      if ((r = fixedBody(in, length, b8, fault::kIllegalPrintCount, fault::kIncompletePrintCount, message)) < 0)
        return r;
      mPrintCount = ByteReader(b8).be16();
      return 0;
    case kJobComment:
      if (!boundedText(in, length, mJobComment, kJobCommentBound, -1))
        return report(message, fault::kIncompleteJobComment);
      return 0;
    case kHeadMove:
      if ((r = fixedBody(in, length, b8, fault::kIllegalHeadMove, fault::kIncompleteHeadMove, message)) < 0) return r;
      if (b8[0] > 1) return report(message, fault::kUndefineHeadMove);
      load_.headMoveMode = b8[0];
      return 0;
    case kCompression:
      if ((r = fixedBody(in, length, b8, fault::kIllegalCompress, fault::kIncompleteCompress, message)) < 0) return r;
      if (b8[0] != 0 && b8[0] != 1 && b8[0] != 2 && b8[0] != 16 && b8[0] != 17)
        return report(message, fault::kUndefinedCompress);
      // Holds for the graphic now open: GraphicStart puts the mode back to 1, so a compression
      // record ahead of a graphic start has no effect on that graphic.
      load_.compression = b8[0];
      return 0;
    case kJobName:
      if (!boundedText(in, length, mJobName, kJobNameBound, -1)) return report(message, fault::kIncompleteJobName);
      return 0;
    case kWithRoll:
      if ((r = fixedBody(in, length, b8, fault::kIllegalWithRoll, fault::kIncompleteWithRoll, message)) < 0) return r;
      // The second byte matters only beside a nonzero first: (1, 1) gives 2, (1, 0) gives 1, (0,
      // 1) gives 0.
      mWithRoll = (b8[0] != 0 && b8[1] != 0) ? 2 : b8[0];
      // The kind moves from 2 to 3 but not back: a later roll record of 0 clears mWithRoll and
      // leaves kind 3.
      if (mWithRoll != 0 && (mJobKind == 2 || mJobKind == 3)) mJobKind = 3;
      return 0;
    case kDriverSettings2:
      if ((r = fixedBody(in, length, b32, fault::kIllegalDriverSettings2, fault::kIncompleteDriverSettings2,
                         message)) < 0)
        return r;
      // GraphicStart consults this through HighQuality() when it picks the resolution, so the
      // record acts on graphics that start after it.
      mQuality = b32[6];
      mPrintMethod = b32[14];
      mRollType = b32[16];
      return 0;
    case kDriverSettings:
      if ((r = fixedBody(in, length, b32, fault::kIllegalDriverSettings, fault::kIncompleteDriverSettings,
                         message)) < 0)
        return r;
      ReadDriverSettings(b32);
      return 0;
    case kChecksum:
    case kJobChecksum: {
      // Checksum records have a 6-byte head ("##", code, 16-bit length 8):
      // two of the bytes taken as the length belong to the body already.
      const std::uint32_t bodyLength = length >> 16;
      // With the length word 0x0008xxxx the shift gives 8; two body bytes went into the head, so 6
      // are left to skip. Skipping 8 would eat the start of the next record.
      if (!in.skip(bodyLength > 2 ? bodyLength - 2 : 0)) return report(message, fault::kIncompleteUndefine);
      return 0;
    }
    case kSpecialPrint:
      // The body is checked for length and consumed, but nothing in it is kept.
      return fixedBody(in, length, b32, fault::kIllegalSpecialPrint, fault::kIncompleteSpecialPrint, message);
    case kPlatenName:
      if (!boundedText(in, length, mPlatenName, kPlatenNameBound, 0xFF))
        return report(message, fault::kIncompletePlatenName);
      return 0;
    case kGraphicStart:
      if ((r = fixedBody(in, length, b16, fault::kIllegalGraphicsStart, fault::kIncompleteGraphicsStart, message)) <
          0)
        return r;
      return GraphicStart(b16, message);
    case kGraphicEnd:
      return SetEndGraphic(in, length, message);
    case kNoBody:
      return 0;
    case kDotCount: {
      if (length != 64 && length != 128 && length != 136) return report(message, fault::kIllegalDotCount);
      std::array<std::uint8_t, 136> body{};
      // The three allowed lengths all fit the 136-byte array, so the length check above must stay
      // ahead of this read.
      if (!in.readAll(body.data(), length)) return report(message, fault::kIncompleteDotCount);
      return SetDotCount(std::span<const std::uint8_t>(body.data(), length), message);
    }
    case kLine:
      if ((r = fixedBody(in, length, b8, fault::kIllegalLf, fault::kIncompleteLf, message)) < 0) return r;
      load_.line = ByteReader(b8).be16();
      return 0;
    case kFastMode:
      if ((r = fixedBody(in, length, b8, fault::kIllegalFastMode, fault::kIncompleteFastMode, message)) < 0) return r;
      mFastMode = b8[0];
      return 0;
    case kPlatenHeight:
      if ((r = fixedBody(in, length, b8, fault::kIllegalPlatenHeight, fault::kIncompletePlatenHeight, message)) < 0)
        return r;
      mPlatenHeightSet = 1;
      mPlatenHeightIndex = b8[0];
      return 0;
    default:
      // Reached after every named opcode has been ruled out; what is not a raster either goes to
      // OtherCmd, which is given the length.
      if (opcode >= kFirstRaster && opcode <= kLastRaster) return MakeRaster(in, opcode, length, message);
      return OtherCmd(in, length, message);
  }
}

void CQopFile::ReadDriverSettings(std::span<const std::uint8_t, 32> b) {
  // Turns a byte into -128..127 for the balances: 0xFB becomes -5.
  auto signedByte = [](std::uint8_t v) { return static_cast<int>(static_cast<std::int8_t>(v)); };
  SetStrDate(b.data());
  mSaturation = b[6];
  mContrast = b[7];
  mColorVolume = b[8];
  mDrv9Is1 = b[9] == 1;
  mDrv9Is2 = b[9] == 2;
  mUniDirection = b[10];
  mBlackInk = b[11];
  mDrv12Bit0 = b[12] & 1;
  mBlackOnly = (b[12] >> 1) & 1;
  mMask = b[13];
  mPrintTimeBase = b[14];
  mHighlight = b[15];
  mTransparent = b[16];
  // The first byte lands in the low bits: bytes 11, 22, 33 (hex) give 0x332211.
  mTransparentColor = b[17] | (b[18] << 8) | (static_cast<std::uint32_t>(b[19]) << 16);
  mTolerance = b[20];
  mChoke = b[21];
  mDrvByte22 = b[22];
  // High byte first, unlike the date in the same record: 0x01, 0x2C give 300.
  mWhiteMax = (b[23] << 8) | b[24];
  mCyanBalance = signedByte(b[25]);
  mMagentaBalance = signedByte(b[26]);
  mYellowBalance = signedByte(b[27]);
  mBrightness = b[28];
  mWhiteMin = b[29];
  mWhiteFactorSel = b[30] & 1;
  mEco = (b[30] >> 1) & 1;
  mBlackBalance = signedByte(b[31]);
}

void CQopFile::SetStrDate(const std::uint8_t* body) {
  // Bytes 2 to 5 of the settings body, low byte first, as seconds for time_t.
  const auto seconds = ByteReader(std::span<const std::uint8_t>(body + 2, 4)).le32();
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The re-entrant form, because readers may load at the same time and localtime shares one
  // result. The date is the machine's local time; if the conversion fails, the date stays marked
  // as not set.
  if (localtime_r(&t, &local) != nullptr) {
    mJobDate = local;
    mJobDateSet = true;
  }
}

// The two vectors run in parallel: entry i of each describes layer i, so they must grow together.
// Several layers may name the same plane set.
void CQopFile::RegisterLayer(int plane, int code) {
  mLayerPlane.push_back(plane);
  mLayerCode.push_back(code);
  mLayerCount = static_cast<int>(mLayerCode.size());
}

// Takes the settings of one graphic, registers its layers against the plane set about to be filled
// and prepares the buffers. The dot modes of the graphic before are still in the members when the
// white pass is decided, so they may be overwritten only after that.
int CQopFile::GraphicStart(std::span<const std::uint8_t, 16> b, char* message) {
  // A graphic ends before the next starts: a lost graphic end would run two
  // graphics into one plane set.
  if (load_.graphicOpen) return report(message, fault::kGraphicsStartInsideGraphics);
  // The white pass of this graphic; a two-bit graphic without white after a
  // one-bit one is passed over.
  if (b[13] != 5 || b[1] != 0) {
    mWhitePass = b[1];
    if (b[1] != 0) mWhiteKind = b[2];
  } else if (mPlaneCount == 0 || mColorDotMode != 0 || mWhiteDotMode != 0) {
    mWhitePass = 0;
  } else {
    // The passed-over graphic registers no layer and changes no resolution, but it is marked open
    // so that the next start is still refused until it ends.
    mSkipRaster = 1;
    load_.graphicOpen = true;
    return 0;
  }

  // Byte 15 = 2 with both colour and white gives 0x23.
  const int code = (b[15] << 4) | layerKind(b[0], b[1]);
  // All of these layers share one plane set, and a count of 0 registers none. MakeTotalLayer adds
  // the set once per layer.
  for (int i = 0; i < b[3]; ++i) RegisterLayer(mPlaneCount, code);

  ByteReader r(b.subspan<6, 4>());
  mDpiX = r.be16();
  mDpiY = r.be16();
  // The order decides: 600 across gives 0 whatever the other value, then 1200 x 600 gives 3, 1200
  // x 900 gives 2, and 1200 x 1200 gives 4 in high quality or 1 otherwise.
  if (mDpiX == 600) mResolution = 0;
  else if (mDpiY == 600) mResolution = 3;
  else if (mDpiY == 900) mResolution = 2;
  else mResolution = HighQuality() ? 4 : 1;

  int result = 0;
  const bool directionOk = b[5] <= 1;
  if (!directionOk) {
    // The fault is remembered rather than returned at once, so the remaining settings of the
    // graphic are still taken over.
    result = report(message, fault::kIllegalRasterDirection);
  } else {
    load_.rasterDirection = b[5];
    if (load_.headerOnly) {
      // A header-only load has what it came for once this record is taken over; the flag ends the
      // loop in AnalyzeQop.
      load_.stop = true;
    } else {
      // Line number and compression start afresh for each graphic, so nothing carries over from
      // the one before.
      load_.line = 0;
      load_.compression = 1;
      load_.graphicOpen = true;
    }
  }

  // When the start flags reach 16, a graphic without colour leaves the multi-pass value of an
  // earlier graphic alone.
  if (mStartFlags < 16 || b[0] != 0) {
    mMultiPass = b[10];
    if (mJobKind == 3 && mMultiPass == 2 && HighQuality()) mMultiPass = 0;
  }
  if (b[11] != 0 && mLayerCount >= 2) {
    // This graphic's layers are already registered, so with one layer in it, index count - 2 is
    // the layer before it. White after anything but code 1 sets the divide; every other case sets
    // the pause.
    if (b[1] != 0 && mLayerCode[static_cast<std::size_t>(mLayerCount - 2)] != 1) {
      mDivide = b[11];
      mDivideSpan = b[12];
    } else {
      mPause = b[11];
      mPauseSpan = b[12];
    }
  }
  // Two bits for each mode: a byte of 5 gives 1 for colour and 1 for white, 0 gives 0 for both.
  mColorDotMode = b[13] & 3;
  mWhiteDotMode = (b[13] >> 2) & 3;
  if (b[14] & 1) {
    const int wait = b[12];
    // The steps by value: up to 25 gives 1, 26..45 gives 2, 46..70 gives 3, and 71 upwards gives
    // 4.
    mEnhanceBlack = wait <= 25 ? 1 : wait <= 45 ? 2 : wait > 70 ? 4 : 3;
  }
  // Bits 1 to 4 of the byte whose bit 0 was tested above: 0x0B gives 5.
  mWhiteDensity = (b[14] >> 1) & 15;

  // The buffers: the line size comes with the first graphic, the plane width
  // from this graphic's dot modes.
  if (directionOk && !load_.stop) {
    const int made = MakeRasterBuffer(b, message);
    if (result == 0) result = made;
  } else {
    // No buffers are made for a refused direction or a header-only load, so the width is set
    // directly here.
    SetPlaneWidth();
  }
  return result;
}

int CQopFile::MakeTotalLayer(char* message) {
  // The total takes the first index behind every plane set, so it overwrites none of them.
  const int total = static_cast<int>(std::max(mColorPlanes.size(), static_cast<std::size_t>(mPlaneCount)));
  mColorPlanes.resize(static_cast<std::size_t>(total) + 1);
  mWhitePlanes.resize(static_cast<std::size_t>(total) + 1);
  // Taken after the resize, which may move the elements; the vector must not grow again while this
  // reference is in use.
  InkPlane& colour = mColorPlanes[static_cast<std::size_t>(total)];
  if (!colour.make(mWidth, mHeight, 4)) return report(message, fault::kAllocWhite);
  const bool withWhite = mJobKind == 2 || mJobKind == 3;
  InkPlane* white = nullptr;
  if (withWhite) {
    white = &mWhitePlanes[static_cast<std::size_t>(total)];
    if (!white->make(mWidth, mHeight, 1)) return report(message, fault::kAllocWhite);
  }
  // A plane set shared by several layers is added once for each.
  for (int layer = 0; layer < mLayerCount; ++layer) {
    const auto set = static_cast<std::size_t>(mLayerPlane[static_cast<std::size_t>(layer)]);
    // A layer may point to a plane set that was never stored; it adds nothing.
    if (set >= static_cast<std::size_t>(total)) continue;
    addCapped(colour, mColorPlanes[set]);
    if (white != nullptr) addCapped(*white, mWhitePlanes[set]);
  }
  totalPlane_ = total;
  // The upper flag bits move down by one and the low part becomes 3 when both halves of the flags
  // are set, else 2: 0x21 gives 0x13, 0x20 gives 0x12, 0x01 gives 0x02.
  const int code = ((mStartFlags >> 1) & ~0x0F) | ((mStartFlags & 0x0F) != 0 && (mStartFlags & 0xF0) != 0 ? 3 : 2);
  // Registered after the summing loop, otherwise the total would be among the layers it walks. It
  // thereby becomes the last layer.
  RegisterLayer(total, code);
  mPlaneCount = total + 1;
  return 0;
}

bool CQopFile::HighQuality() const {
  // 0 marks the high-quality mode; our own writer leaves the byte at its
  // not-set value 0xFE for it (and writes 1 otherwise).
  return mQuality == 0 || mQuality == 0xFE;
}

// Leaves out the last registered layer, which after a full load is the total. GetLayerInfo and
// ReShow still accept that layer's index.
int CQopFile::GetLayerCount() const { return mLayerCount >= 1 ? mLayerCount - 1 : 0; }

int CQopFile::GetLayerInfo(int layer) const {
  if (layer < 0 || layer >= mLayerCount) return kNoSuchLayer;
  return mLayerCode[static_cast<std::size_t>(layer)];
}

int CQopFile::GetPrintTime() const {
  const int k = mWhiteKind == '#' ? 12 : mWhiteKind == '<' ? 14 : mWhiteKind == ';' ? 15 : 10;
  // In multi-pass jobs the first 8 units count 10 each and the rest k each. With a time base of 20
  // and k = 12 that is 12 x 12 + 80 = 224 against 240 in a single pass; for k = 10 both ways
  // agree.
  int base = mMultiPass != 0 ? k * (mPrintTimeBase - 8) + 80 : mPrintTimeBase * k;
  if (mUniDirection != 0) base *= 2;
  // The product is cut to a whole number: a base of 224 gives 560, and 225 gives 562.
  return static_cast<int>(base * 2.5);
}

// Draws one layer's plane set into the existing bitmap. It returns false and draws nothing for an
// unknown layer, before a bitmap exists, or when the set has no colour plane.
bool CQopFile::ReShow(int layer, bool showWhite, unsigned background) {
  if (layer < 0 || layer >= mLayerCount) return false;
  const int set = mLayerPlane[static_cast<std::size_t>(layer)];
  if (!mBitmap || set < 0 || static_cast<std::size_t>(set) >= mColorPlanes.size() ||
      !mColorPlanes[static_cast<std::size_t>(set)].present())
    return false;
  MakeRGBBmp(set, showWhite, background, mBlackInk == 0);
  return true;
}

// Folds the fault codes into the classes 1 to 5, with 0 for success. A code not listed, such as
// the -21 of an illegal command byte, falls into class 1.
int CQopFile::ErrMsg(int code) {
  if (code >= 0) return 0;
  switch (code) {
    case -602: case -91: case -90: return 4;
    case -601: case -600: case -503: case -501: return 2;
    case -97: return 5;
    case -20: return 3;
    default: return 1;
  }
}

}  // namespace vemra::printfile
