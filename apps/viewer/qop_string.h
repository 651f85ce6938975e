// QopString: the viewer's model of one open print file. It owns the whole-file
// reader (made with the viewer's garment-colour preview), loads the file once
// and gives the window everything it shows: the layers, a preview of a layer
// over a garment colour, the classification flags, the sizes and every job
// setting formatted for display through the program's string table.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/viewer/ids_keys.h"
#include "apps/viewer/preview_image.h"
#include "apps/wizard/services.h"
#include "printfile/print_file_reader.h"

namespace vemra::viewer {

class QopString {
 public:
  // The load reads no further than readLimit bytes into the file (the size
  // that was checked before it).
  QopString(const std::string& path, const wizard::StringTable& strings, std::uint64_t readLimit = UINT64_MAX);
  QopString(const QopString&) = delete;
  QopString& operator=(const QopString&) = delete;

  // Loads the file: 0, or the reader's negative code (the file is unreadable).
  int loadData();
  // The layer codes of entries 0..GetLayerCount(); the last is the total layer.
  std::vector<int> getLayer() const;
  // The garment colour the file carries: red in bits 0-7, green 8-15, blue 16-23.
  std::uint32_t getColorUnder() const { return mColorUnder; }
  // Renders a layer over the garment colour (same packing). Safe to call from
  // any thread: renders of one model take turns.
  PreviewImage getImage(std::uint32_t background, int layer, bool white);
  // The memory the loaded file holds: the rows of its ink planes that hold
  // ink (rows never drawn take none) and the preview bitmap.
  std::uint64_t heldBytes() const;
  // The reader's bitmap (rows bottom first, blue, green, red) in place into
  // rows top first, red, green, blue.
  static void convertBitmap(std::uint8_t* bitmap, int width, int height);

  bool useWhiteInk() const { return (reader_->mStartFlags & 0x0F) != 0; }
  bool useColorInk() const { return (reader_->mStartFlags & 0xF0) != 0; }
  bool isWhiteColor() const { return useWhiteInk() && useColorInk(); }
  bool isBlackOnly() const { return reader_->mStartFlags == 16 && reader_->mBlackOnly != 0; }
  bool isFilm() const { return reader_->mJobKind == 3; }

  // Platen size in whole inches.
  int platenX() const { return static_cast<int>(reader_->mPlatenWidth); }
  int platenY() const { return static_cast<int>(reader_->mPlatenHeight); }
  // Colour and white ink together, hundredths of a cubic centimetre.
  int inkCount() const { return reader_->mColorInk + reader_->mWhiteInk; }

  std::string booleanString(bool flag) const;
  static std::string numberString(int value);
  static std::string volumeString(int hundredths);
  static std::string colorString(std::uint32_t colour);
  static std::string validString(bool applies, const std::string& value);

  // The job settings, formatted.
  std::string JobName() const;
  std::string Date() const;
  std::string PlatenSize() const;
  std::string PlatenHeight() const;
  std::string Resolution() const;
  std::string PrintMethod() const;
  std::string EcoMode() const;
  std::string InkSet() const;
  std::string Highlight() const;
  std::string Mask() const;
  std::string PrintTime() const;
  std::string WhiteMax() const;
  std::string ColorVolume() const;
  std::string EnhanceBlack() const;
  std::string Divide() const;
  std::string DivideSpan() const;
  std::string Pause() const;
  std::string PauseSpan() const;
  std::string BlackInk() const;
  std::string MultiPass() const;
  std::string Transpaent() const;
  std::string Toleance() const;
  std::string WhiteMin() const;
  std::string Choke() const;
  std::string UniDirection() const;
  std::string Saturation() const;
  std::string Brightness() const;
  std::string Contrast() const;
  std::string CyanBalance() const;
  std::string MagentaBalance() const;
  std::string YellowBalance() const;
  std::string BlackBalance() const;
  std::string ColorInk() const;
  std::string WhiteInk() const;
  std::string PrintNumber() const;

  // The text of a key.
  std::string text(Ids key) const { return strings_.text(idsKey(key)); }
  // The reader, for what tests set and read directly.
  printfile::CQopFile& reader() { return *reader_; }
  const printfile::CQopFile& reader() const { return *reader_; }

 private:
  const wizard::StringTable& strings_;
  std::unique_ptr<printfile::CQopFile> reader_;
  std::uint32_t mColorUnder = 0;
  std::mutex render_;  // the reader's bitmap is written in place by each render
};

// printf-style formatting into a string (the program's own formats only).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A text of the string table used as a format taking one int; a text whose
// conversions are not exactly one integer is shown as it stands.
std::string formatWithInt(const std::string& format, int value);

}  // namespace vemra::viewer
