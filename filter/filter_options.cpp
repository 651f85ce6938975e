// Reading the filter's job options and filling the option record from them.
#include "filter/filter_options.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vemra::filter {

// The PPD is borrowed, not owned: it must stay open as long as this object, since get reads its
// defaults on each lookup.
FilterOptions::FilterOptions(const char* optionText, ppd_file_t* ppd) : ppd_(ppd) {
  count_ = cupsParseOptions(optionText ? optionText : "", 0, &options_);
}

FilterOptions::~FilterOptions() { cupsFreeOptions(count_, options_); }

bool FilterOptions::jobHas(const char* name) const {
  return name && cupsGetOption(name, count_, options_) != nullptr;
}

std::optional<std::string> FilterOptions::get(const char* name) const {
  if (!name) return std::string();
  // The job's own text is returned unchanged, even "None"; only a PPD default of "None" is turned
  // into an empty string below.
  if (const char* value = cupsGetOption(name, count_, options_)) return std::string(value);
  if (!ppd_) return std::nullopt;
  const ppd_option_t* option = ppdFindOption(ppd_, name);
  // An option that lists no choices has no usable default and counts as absent.
  if (!option || option->num_choices == 0) return std::nullopt;
  if (std::strcmp(option->defchoice, "None") == 0) return std::string();
  return std::string(option->defchoice);
}

bool FilterOptions::boolean(const char* name) const {
  const auto value = get(name);
  if (!value) return false;
  // Only these three words switch an option off, so "0" and an empty value both count as on.
  for (const char* no : {"OFF", "NO", "FALSE"}) {
    if (strcasecmp(value->c_str(), no) == 0) return false;
  }
  return true;
}

std::optional<long> FilterOptions::integer(const char* name, long min, long max) const {
  const auto value = get(name);
  // An absent or empty value gives 0 before the range is looked at, so a caller whose min is above
  // 0 would still get 0.
  if (!value || value->empty()) return 0;
  const char* text = value->c_str();
  char* end = nullptr;
  // strtol reports overflow through errno but never clears it, so an old error would otherwise
  // reject a good number.
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // Whole text, decimal, no leading space (strtol would skip it).
  if (errno != 0 || end == text || *end != '\0' || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  if (n < min || n > max) return std::nullopt;
  return n;
}

int FilterOptions::match(const char* name, std::span<const OptionChoice> choices) const {
  const auto value = get(name);
  if (!value) return -1;
  return choiceIndex(choices, *value).value_or(-2);
}

int FilterOptions::matchOr(const char* name, int fallback, std::span<const OptionChoice> choices) const {
  // Absent and unknown values both take the fallback here; callers that must tell them apart use
  // match.
  const int index = match(name, choices);
  return index < 0 ? fallback : index;
}

namespace {

// Reads whole-number options into the record, keeping the first value that
// its field cannot hold.
class NumberReader {
 public:
  NumberReader(const FilterOptions& options, std::string& error) : options_(options), error_(error) {}

  // Values for a byte field and an int32 field of the record (returned, not
  // stored through a reference: the record is packed).
  std::uint8_t byte(const char* name) { return static_cast<std::uint8_t>(read(name, 0, 255)); }
  std::int32_t int32(const char* name) {
    return static_cast<std::int32_t>(
        read(name, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  }
  // A bad value gives 0 and a message instead of stopping, so the caller must check the error
  // before using the record. QoMask=300 read as a byte leaves "the option QoMask=300 is not a
  // whole number from 0 to 255"; later bad values do not replace it.
  long read(const char* name, long min, long max) {
    if (const auto n = options_.integer(name, min, max)) return *n;
    if (error_.empty()) {
      error_ = std::string("the option ") + name + "=" + options_.get(name).value_or("") +
               " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    }
    return 0;
  }

 private:
  const FilterOptions& options_;
  std::string& error_;
};

}  // namespace

JobSettings makeJobSettings(const char* copies, const char* title, const FilterOptions& options) {
  JobSettings settings;
  _VEMRA_OPTION& o = settings.option;
  // Writes into settings.error, which run checks before it validates the record.
  NumberReader number(options, settings.error);

  const int copyCount = std::atoi(copies ? copies : "");
  // Negative counts and those from 999 up become 999: "-1" gives 999 and "5" gives 5. Text without
  // a number gives 0, which is kept.
  o.copies = (copyCount >= 999 || copyCount < 0) ? 999 : copyCount;
  if (title) {  // the first 128 bytes, not terminated when that long
    // The record starts zeroed, so a title shorter than the field is followed by zero bytes.
    std::memcpy(o.jobName, title, std::min(std::strlen(title), sizeof o.jobName));
  }

  o.printMethod = static_cast<uint8_t>(options.matchOr("QoPrintMethod", 0, kPrintMethodChoices));
  // Absent (-1) and unknown (-2) sizes and inks are kept, as bytes, for the
  // validation to refuse.
  o.pageSize = static_cast<uint8_t>(options.match("PageSize", kPageSizeChoices));
  const int platen = options.match("QoPlatenHeight", kPlatenHeightChoices);
  // Index 0 is also a real choice, so this flag tells a matched height from one that was absent or
  // unknown.
  o.platenHeightGiven = platen >= 0;
  o.platenHeightIndex = static_cast<uint8_t>(platen >= 0 ? platen : 0);
  o.ink = static_cast<uint8_t>(options.match("QoInk", kInkChoices));
  // One list holds the resolutions of both modes, those of API mode second: index
  // kResolutionsPerMode gives resolution 0 with API mode on. An absent or unknown value takes
  // index 1.
  const int resolution = options.matchOr("QoResolution", 1, kResolutionChoices);
  o.resolution = static_cast<uint8_t>(resolution % kResolutionsPerMode);
  settings.apiMode = resolution >= kResolutionsPerMode;

  o.ecoMode = options.boolean("QoEcoMode");
  o.highlight = number.byte("QoHighlight");
  o.mask = number.byte("QoMask");
  o.inkVolume = number.byte("QoVolumeInk");
  o.doublePrint = number.byte("QoDoublePrint");
  o.divide = options.boolean("QoDivide");
  o.divideSpan = number.byte("QoDivideSpan");
  o.pause = options.boolean("QoPause");
  o.pauseSpan = number.byte("QoPauseSpan");
  o.materialBlack = options.boolean("QoMaterialBlack");
  o.multiplePass = options.boolean("QoMultiplePass");
  // One key, read as a switch and as the colour value when on.
  o.transparentColorOn = options.boolean("QoTransparent");
  // The colour is read as decimal, up to 16777215. A word such as "ON" switches the option on but
  // then fails as a number and sets the error; when off, the colour stays 0.
  if (o.transparentColorOn) o.transparentColor = static_cast<std::int32_t>(number.read("QoTransparent", 0, 0xFFFFFF));
  o.tolerance = number.byte("QoTolerance");
  o.minimumWhite = number.byte("QoMinWhite");
  o.choke = number.byte("QoChoke");
  o.saturation = number.byte("QoSaturation");
  o.brightness = number.byte("QoBrightness");
  o.contrast = number.byte("QoContrast");
  // The balances take the full int32 range, so negative values pass here, unlike in the byte
  // fields above.
  o.cyanBalance = number.int32("QoCyanBalance");
  o.magentaBalance = number.int32("QoMagentaBalance");
  o.yellowBalance = number.int32("QoYellowBalance");
  o.blackBalance = number.int32("QoBlackBalance");
  o.unidirectional = options.boolean("QoUniDirection");
  // Only API mode reads these options. Otherwise the fixed values below apply, and a malformed
  // QoReserved1 or QoJobID in the job is not looked at and raises no error.
  if (settings.apiMode) {
    o.reserved1 = number.int32("QoReserved1");
    o.reserved2 = number.int32("QoReserved2");
    settings.spoolNumber = static_cast<int>(number.read("QoJobID", 0, std::numeric_limits<std::int32_t>::max()));
  } else {
    o.reserved1 = 3;
    o.reserved2 = -1;
  }
  return settings;
}

}  // namespace vemra::filter
