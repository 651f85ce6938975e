// The print-file model: the reader's members as the window shows them.
#include "apps/viewer/qop_string.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "apps/viewer/viewer_preview_colour.h"

namespace vemra::viewer {
namespace {

// The reader's text members are zero-terminated; text that is not UTF-8
// (overlong forms, surrogates and lead bytes past U+10FFFF included) gives no
// string.
std::string utf8Text(const char* bytes) {
  const QByteArrayView text(bytes);
  return text.isValidUtf8() ? std::string(text.data(), static_cast<std::size_t>(text.size())) : std::string();
}

}  // namespace

// Formats into a buffer of 256 bytes, so the result has at most 255 characters. vsnprintf returns
// the length the whole text would have had: for a text of 300 characters n is 300, and the limit
// of 255 keeps the string from reading past the buffer. A negative return gives an empty string.
std::string formatText(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Puts value in place of a single "%d" and turns "%%" into "%": with 80, "Max %d%%" becomes "Max
// 80%". A text with no "%d", a second one, or any other or trailing "%" comes back exactly as it
// was, its "%%" included.
std::string formatWithInt(const std::string& format, int value) {
  // Only "%d" and "%%" are taken as conversions: the text comes from a file
  // and is never handed to printf.
  std::string out;
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == 'd' && conversions == 0) {
      out += std::to_string(value);
      ++conversions;
      ++i;
    } else {
      return format;
    }
  }
  return conversions == 1 ? out : format;
}

QopString::QopString(const std::string& path, const wizard::StringTable& strings, std::uint64_t readLimit)
    : strings_(strings), reader_(std::make_unique<printfile::CQopFile>(path.c_str(), viewerPreviewColour())) {
  reader_->SetReadLimit(readLimit);
}

int QopString::loadData() {
  char message[1024] = {};
  unsigned colour = 0;
  const int result = reader_->LoadData(message, 0, &colour, false, false, true, 0);
  if (result < 0) return result;
  // Set only after a successful load: white when no white ink is used, else the file's transparent
  // colour if it has one, else black. The mask keeps the three colour bytes, so 0xFF0000FF becomes
  // 0x0000FF.
  if (!useWhiteInk()) mColorUnder = 0xFFFFFF;
  else mColorUnder = reader_->mTransparent != 0 ? reader_->mTransparentColor & 0xFFFFFF : 0;
  return result;
}

std::vector<int> QopString::getLayer() const {
  std::vector<int> layers;
  // The upper bound is included: a layer count of 2 gives three entries, for 0, 1 and 2.
  for (int i = 0; i <= reader_->GetLayerCount(); ++i) layers.push_back(reader_->GetLayerInfo(i));
  return layers;
}

// Adds the bitmap's size to that of the ink planes. A plane counts only its rows marked 1, at two
// bytes a value: 10 inked rows of 1000 values add 20000 bytes.
std::uint64_t QopString::heldBytes() const {
  std::uint64_t bytes = reader_->mBitmap.size();
  for (const auto* planes : {&reader_->mColorPlanes, &reader_->mWhitePlanes}) {
    for (const printfile::InkPlane& plane : *planes) {
      if (!plane.present()) continue;
      const auto inked = std::count(plane.inkedRows.begin(), plane.inkedRows.end(), std::uint8_t{1});
      bytes += static_cast<std::uint64_t>(inked) * plane.rowValues() * sizeof(std::uint16_t);
    }
  }
  return bytes;
}

// The lock lets one call at a time use the reader, since ReShow and the copy share its one bitmap
// and the worker and the window may both ask for a picture. When there is nothing to show, the
// image comes back with width and height 0 and no bytes.
PreviewImage QopString::getImage(std::uint32_t background, int layer, bool white) {
  std::lock_guard lock(render_);
  PreviewImage image;
  // Nothing rendered: no picture (the bitmap may hold an older one).
  if (!reader_->ReShow(layer, white, background & 0xFFFFFF) || !reader_->mBitmap) return image;
  // Widened before multiplying, so that the product is not computed in int. A picture of 1000 by
  // 500 needs 1500000 bytes; if the bitmap holds fewer, no picture is given, as the copy would
  // read past its end.
  const std::size_t bytes = static_cast<std::size_t>(reader_->mWidth) * static_cast<std::size_t>(reader_->mHeight) * 3;
  if (bytes == 0 || bytes > reader_->mBitmap.size()) return image;
  image.width = reader_->mWidth;
  image.height = reader_->mHeight;
  // The picture is a copy of the bitmap turned by convertBitmap, so that the
  // bitmap stays as the reader left it. The render runs on the thread that
  // asked for it (the document's preview worker, or the window's).
  image.rgb.assign(reader_->mBitmap.get(), reader_->mBitmap.get() + bytes);
  convertBitmap(image.rgb.data(), image.width, image.height);
  return image;
}

// Reverses the order of the rows and swaps the first and third byte of each pixel, in place and in
// one pass. Rows are exchanged in pairs from the outside in: with a height of 5, rows 0 and 4,
// then 1 and 3, which leaves row 2 for the last step. Rows must be packed, width * 3 bytes each
// with no padding.
void QopString::convertBitmap(std::uint8_t* bitmap, int width, int height) {
  if (bitmap == nullptr || width <= 0 || height <= 0) return;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int i = 0; i < height / 2; ++i) {
    std::uint8_t* top = bitmap + static_cast<std::size_t>(i) * row;
    std::uint8_t* bottom = bitmap + static_cast<std::size_t>(height - 1 - i) * row;
    for (std::size_t j = 0; j < row; j += 3) {
      // Saved first, because the top pixel is overwritten before the bottom one takes its values.
      const std::uint8_t t0 = top[j], t1 = top[j + 1], t2 = top[j + 2];
      top[j] = bottom[j + 2];
      top[j + 1] = bottom[j + 1];
      top[j + 2] = bottom[j];
      bottom[j] = t2;
      bottom[j + 1] = t1;
      bottom[j + 2] = t0;
    }
  }
  // The middle row of an odd height has no partner: it stays in place but still needs its colour
  // bytes swapped.
  if (height % 2 == 1) {
    std::uint8_t* middle = bitmap + static_cast<std::size_t>((height - 1) / 2) * row;
    for (std::size_t j = 0; j < row; j += 3) std::swap(middle[j], middle[j + 2]);
  }
}

std::string QopString::booleanString(bool flag) const { return text(flag ? Ids::IDS_EDIT_ON : Ids::IDS_EDIT_OFF); }
std::string QopString::numberString(int value) { return std::to_string(value); }
// 1234 gives "12.34 cc".
std::string QopString::volumeString(int hundredths) { return formatText("%4.2f cc", hundredths / 100.0); }
// Red is the lowest byte: 0x0000FF gives "R=255, G=0, B=0". Bits above the lowest 24 are ignored.
std::string QopString::colorString(std::uint32_t c) {
  return formatText("R=%u, G=%u, B=%u", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// A dash stands for a setting that does not apply. Callers work out the value before the call
// either way.
std::string QopString::validString(bool applies, const std::string& value) { return applies ? value : "-"; }

std::string QopString::JobName() const { return utf8Text(reader_->mJobName); }

std::string QopString::Date() const {
  const std::tm& d = reader_->mJobDate;
  // std::tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 show as 01 and
  // 2024.
  return formatText("%02d/%02d/%04d %02d:%02d", d.tm_mday, d.tm_mon + 1, d.tm_year + 1900, d.tm_hour, d.tm_min);
}

std::string QopString::PlatenSize() const { return utf8Text(reader_->mPlatenName); }

std::string QopString::PlatenHeight() const {
  if (reader_->mPlatenHeightSet == 0) return text(Ids::IDS_EDIT_UNSPECIFY);
  // Two characters per height from A (value 0) up to the automatic height's
  // entry at character 16, which runs to the end: values 8 to 17 would land
  // inside that entry and name no height.
  constexpr int kAutomatic = 18, kAutomaticAt = 16;
  const std::string heights = text(Ids::IDS_EDIT_HEIGHT);
  const int v = reader_->mPlatenHeightIndex;
  // When the text is too short to hold the automatic entry, 18 falls through to the range test
  // below and shows as unspecified.
  if (v == kAutomatic && heights.size() > kAutomaticAt) return heights.substr(kAutomaticAt);
  // Value 3 takes the characters at 6 and 7, and value 7 those at 14 and 15, the last pair before
  // the automatic entry. The size test keeps a shorter text from giving a cut entry or making
  // substr throw.
  if (v < 0 || 2 * v + 2 > kAutomaticAt || static_cast<std::size_t>(2 * v + 2) > heights.size())
    return text(Ids::IDS_EDIT_UNSPECIFY);
  return heights.substr(static_cast<std::size_t>(2 * v), 2);
}

std::string QopString::Resolution() const {
  // Indexed by the reader's value, so the order matters: 0 is IDS_EDIT_RES0606 and 4 is
  // IDS_EDIT_RES1212HQ. Other values give an empty string.
  static constexpr Ids kByValue[] = {Ids::IDS_EDIT_RES0606, Ids::IDS_EDIT_RES1212, Ids::IDS_EDIT_RES1209,
                                     Ids::IDS_EDIT_RES1206, Ids::IDS_EDIT_RES1212HQ};
  const int r = reader_->mResolution;
  return r >= 0 && r < 5 ? text(kByValue[r]) : std::string();
}

// Print methods 1 and 2 win over the roll type, which is looked at only for other methods; with
// neither, the DTG text is the fallback.
std::string QopString::PrintMethod() const {
  if (reader_->mPrintMethod == 1) return text(Ids::IDS_EDIT_METHOD_REVERSAL);
  if (reader_->mPrintMethod == 2) return text(Ids::IDS_EDIT_METHOD_SHEET);
  if (reader_->mRollType == 2) return text(Ids::IDS_EDIT_METHOD_ROLL4);
  if (reader_->mRollType == 1) return text(Ids::IDS_EDIT_METHOD_ROLL2);
  return text(Ids::IDS_EDIT_METHOD_DTG);
}

std::string QopString::EcoMode() const { return text(reader_->mEco != 0 ? Ids::IDS_EDIT_ECOON : Ids::IDS_EDIT_ECOOFF); }

// The first test that holds names the set, so the order decides wherever more than one could hold.
std::string QopString::InkSet() const {
  if (isWhiteColor()) return text(Ids::IDS_EDIT_CMYKW);
  if (isBlackOnly()) return text(Ids::IDS_EDIT_MONO);
  if (useColorInk()) return text(Ids::IDS_EDIT_CMYK);
  return text(Ids::IDS_EDIT_WHITE);
}

std::string QopString::Highlight() const { return numberString(reader_->mHighlight); }
std::string QopString::Mask() const { return numberString(reader_->mMask); }

std::string QopString::PrintTime() const {
  const int t = reader_->GetPrintTime();
  // The time is in hundredths, shown without trailing zeros: 300 gives "3", 250 gives "2.5" and
  // 225 gives "2.25". The table's text goes in through %s, so a percent sign in it is not taken as
  // a conversion.
  const char* format = t % 100 == 0 ? "%s%1.0f" : t % 10 == 0 ? "%s%3.1f" : "%s%4.2f";
  return formatText(format, text(Ids::IDS_EDIT_TIME).c_str(), t / 100.0);
}

std::string QopString::WhiteMax() const { return formatWithInt(text(Ids::IDS_EDIT_MAX), reader_->mWhiteMax); }
std::string QopString::ColorVolume() const { return validString(useColorInk(), numberString(reader_->mColorVolume)); }
std::string QopString::EnhanceBlack() const { return numberString(reader_->mEnhanceBlack); }
std::string QopString::Divide() const { return booleanString(reader_->mDivide != 0); }
std::string QopString::DivideSpan() const {
  return validString(reader_->mDivide != 0, numberString(reader_->mDivideSpan));
}
std::string QopString::Pause() const { return booleanString(reader_->mPause != 0); }
std::string QopString::PauseSpan() const { return validString(reader_->mPause != 0, numberString(reader_->mPauseSpan)); }
std::string QopString::BlackInk() const {
  // The stored value is shown inverted: 0 is on, anything else off. WhiteMin needs the opposite, a
  // value other than 0, to show its number.
  return validString(isWhiteColor() && !isFilm(), booleanString(reader_->mBlackInk == 0));
}
// 0 and 1 both show as off.
std::string QopString::MultiPass() const { return booleanString(reader_->mMultiPass >= 2); }
std::string QopString::Transpaent() const {
  return reader_->mTransparent != 0 ? colorString(reader_->mTransparentColor) : text(Ids::IDS_EDIT_OFF);
}
std::string QopString::Toleance() const {
  return validString(reader_->mTransparent != 0, numberString(reader_->mTolerance));
}
std::string QopString::WhiteMin() const {
  return validString(isWhiteColor() && reader_->mBlackInk != 0, numberString(reader_->mWhiteMin));
}
std::string QopString::Choke() const { return validString(isWhiteColor(), numberString(reader_->mChoke)); }
std::string QopString::UniDirection() const { return booleanString(reader_->mUniDirection != 0); }
std::string QopString::Saturation() const { return numberString(reader_->mSaturation); }
std::string QopString::Brightness() const { return numberString(reader_->mBrightness); }
std::string QopString::Contrast() const { return numberString(reader_->mContrast); }
std::string QopString::CyanBalance() const { return numberString(reader_->mCyanBalance); }
std::string QopString::MagentaBalance() const { return numberString(reader_->mMagentaBalance); }
std::string QopString::YellowBalance() const { return numberString(reader_->mYellowBalance); }
std::string QopString::BlackBalance() const { return numberString(reader_->mBlackBalance); }
std::string QopString::ColorInk() const { return validString(useColorInk(), volumeString(reader_->mColorInk)); }
std::string QopString::WhiteInk() const { return volumeString(reader_->mWhiteInk); }
std::string QopString::PrintNumber() const {
  const int n = reader_->mPrintCount;
  // The singular text is used for any count below 2, so 0 takes it as well as 1.
  return std::to_string(n) + " " + text(n < 2 ? Ids::IDS_EDIT_PIECE : Ids::IDS_EDIT_PIECES);
}

}  // namespace vemra::viewer
