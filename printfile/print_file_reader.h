// CQopFile: the whole-file reader of stored print files. One load walks every
// record, checks it (the first fault ends the load with a code and a one-line
// message), keeps the job's settings as members, decodes the raster of every
// layer into 16-bit ink planes and sums them into a total layer, from which any
// layer renders into a preview bitmap through the preview colour it was made with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "printfile/ink_plane.h"
#include "printfile/preview_colour.h"
#include "printfile/zeroed_array.h"

namespace vemra::printfile {

// Parse state of one load.
struct _QOP_LOAD_PARAM {
  bool started = false;
  bool ended = false;
  bool headerOnly = false;
  bool stop = false;          // header-only load: stop after this record
  bool graphicOpen = false;   // between a graphic start and its graphic end
  int headMoveMode = 0;
  int compression = 0;        // 0 raw, 1 PackBits, 2, 16, 17 other (not drawn)
  int line = 0;               // from the latest line-number record
  int lineBufferSize = 0;     // L: bytes of one raster line of the platen
  bool lineBufferMade = false;
  int rasterDirection = 0;    // 0: line 0 at the top of the picture
  int leftOffset = 0;
  int rightMargin = 0;
};

class CQopFile {
 public:
  // The preview colour routines to render with: the library's, or the
  // viewer's garment-colour forms.
  explicit CQopFile(const char* path, const PreviewColour& colour = libraryPreviewColour());
  CQopFile(const CQopFile&) = delete;
  CQopFile& operator=(const CQopFile&) = delete;
  virtual ~CQopFile();

  // Loads the file: 0, or a negative code with `message` (at least 48 bytes)
  // holding the first fault. `colour` receives the transparent colour when
  // reportColour is set and the file has one, and 0xFFFFFF for a job without
  // white. headerOnly stops at the first graphic start. The fifth and seventh
  // arguments are not used. Only a regular file loads (anything else is
  // refused at once, -20), read no further than its size when it was opened.
  int LoadData(char* message, int whiteSelect, unsigned* colour, bool headerOnly, bool unused1, bool reportColour,
               int unused2);
  // Loads read no further than `bytes` into the file (the size its caller
  // checked before the load): a file that grows while it is read is read
  // that far and no further.
  void SetReadLimit(std::uint64_t bytes) { readLimit_ = bytes; }
  // Index of the last layer entry: after a full load the total layer, so
  // callers walk 0..GetLayerCount() inclusive. 0 for a file with no graphic.
  int GetLayerCount() const;
  // The layer code of entry `layer`, or kNoSuchLayer.
  int GetLayerInfo(int layer) const;
  // Estimated print time in hundredths.
  int GetPrintTime() const;
  // Renders a layer into mBitmap; false when there is no such layer or
  // nothing to render (no full load has run).
  bool ReShow(int layer, bool showWhite, unsigned background);
  // Whether mQuality selects the 1200 x 1200 high-quality mode.
  bool HighQuality() const;
  // Category of a result code (0 success, 1 format fault, 2 input, 3 file,
  // 4 memory, 5 empty file).
  static int ErrMsg(int code);
  // Sets mJobDate from the little-endian time at body bytes 2-5.
  void SetStrDate(const std::uint8_t* body);

  static constexpr int kNoSuchLayer = -63;

  // ---- What the file holds (read directly by the extraction and the viewer).
  std::string mPath;
  int mJobKind = 0;            // 0 no start block, 1 without white, 2 with white, 3 with white and film
  int mWhiteSelect = 0;        // white slot 0..3 drawn into the white planes
  std::uint8_t mWhitePass = 0; // white pass kind of the latest graphic
  ZeroedArray<std::uint8_t> mBitmap;  // mWidth x mHeight pixels (4 bytes each), bottom row first
  int mWidth = 0, mHeight = 0;
  int mDpiX = 1200, mDpiY = 1200;
  float mPlatenWidth = 14.0f, mPlatenHeight = 16.0f;  // whole inches
  float mPlatenWord4 = 0, mPlatenWord3 = 0;
  int mWhiteDotMode = 1, mColorDotMode = 1;
  char mJobName[128] = {};     // always ends with a zero byte
  std::tm mJobDate = {};       // local time of the driver settings' time stamp
  bool mJobDateSet = false;    // a driver-settings record gave mJobDate
  char mJobComment[129] = {};
  int mDrvByte22 = 0;
  char mPlatenName[33] = {};
  int mPlatenHeightSet = 0, mPlatenHeightIndex = 0;
  int mPrintMethod = 0;        // 1 reversal, 2 sheet
  int mRollType = 0;
  int mWithRoll = 0;
  int mStartFlags = 0;         // low nibble white inks, high nibble colour inks
  int mBlackInk = 0;           // 0: white-composite preview
  int mResolution = 0;         // 0 600x600, 1 1200x1200, 2 1200x900, 3 1200x600, 4 1200x1200 HQ
  int mMask = 0;
  int mHighlight = 0;
  int mPrintTimeBase = 0;
  int mWhiteMax = 0;
  int mWhiteFactorSel = 0;
  int mEco = 0;
  int mFastMode = 0;
  int mWhiteKind = 0;
  int mQuality = 1;            // driver-settings-2 byte 6; see HighQuality()
  int mWhiteDensity = 0;
  int mSaturation = 0, mBrightness = 0, mContrast = 0;
  int mCyanBalance = 0, mMagentaBalance = 0, mYellowBalance = 0, mBlackBalance = 0;
  int mTransparent = 0;
  std::uint32_t mTransparentColor = 0;
  int mTolerance = 0, mWhiteMin = 0, mChoke = 0;
  int mDrv12Bit0 = 0, mBlackOnly = 0;
  int mColorVolume = 0;
  int mEnhanceBlack = 0;
  int mDrv9Is1 = 0, mDrv9Is2 = 0;
  int mUniDirection = 0;
  int mColorInk = 0, mWhiteInk = 0;  // hundredths of a cubic centimetre
  int mPrintCount = 0;
  int mMultiPass = 0;
  int mDivide = 0, mDivideSpan = 0, mPause = 0, mPauseSpan = 0;
  std::uint8_t mSkipRaster = 0;
  std::vector<int> mLayerPlane;  // per layer: its plane set
  std::vector<int> mLayerCode;   // per layer: its layer code
  int mLayerCount = 0, mPlaneCount = 0;
  std::vector<InkPlane> mColorPlanes;  // per plane set
  std::vector<InkPlane> mWhitePlanes;  // per plane set, absent without white

 // The file as one load reads it (print_file_input.h).
  class Input;

 private:

  void SetMemberBeforeLoadQop();
  int AnalyzeQop(Input& in, char* message, bool headerOnly);
  int EscapeCommand(Input& in, char* message);
  int SharpCommand(Input& in, char* message);
  int GraphicStart(std::span<const std::uint8_t, 16> body, char* message);
  int MakeTotalLayer(char* message);
  void ReadDriverSettings(std::span<const std::uint8_t, 32> body);
  void RegisterLayer(int plane, int code);

  // Raster decoding (raster_decoding.cpp).
  int MakeRasterBuffer(std::span<const std::uint8_t, 16> body, char* message);
  void SetPlaneWidth();
  int MakeRaster(Input& in, int opcode, std::uint32_t length, char* message);
  int OtherCmd(Input& in, std::uint64_t length, char* message);
  int SetEndGraphic(Input& in, std::uint32_t length, char* message);
  int SetDotCount(std::span<const std::uint8_t> body, char* message);
  void MakeRGBBmp(int planeSet, bool showWhite, unsigned background, bool composite);

  const PreviewColour& colour_;
  _QOP_LOAD_PARAM load_;
  int totalPlane_ = -1;                // plane set of the total layer
  std::vector<std::uint8_t> scratch_;  // body of the raster record being read
  std::uint64_t readLimit_ = UINT64_MAX;  // bytes a load reads at most
};

}  // namespace vemra::printfile
