// Reading the filter's job options and filling the option record from them.
#include "filter/filter_options.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vemra::filter {

FilterOptions::FilterOptions(const char* optionText, ppd_file_t* ppd) : ppd_(ppd) {
  count_ = cupsParseOptions(optionText ? optionText : "", 0, &options_);
}

FilterOptions::~FilterOptions() { cupsFreeOptions(count_, options_); }

bool FilterOptions::jobHas(const char* name) const {
  return name && cupsGetOption(name, count_, options_) != nullptr;
}

std::optional<std::string> FilterOptions::get(const char* name) const {
  if (!name) return std::string();
  if (const char* value = cupsGetOption(name, count_, options_)) return std::string(value);
  if (!ppd_) return std::nullopt;
  const ppd_option_t* option = ppdFindOption(ppd_, name);
  if (!option || option->num_choices == 0) return std::nullopt;
  if (std::strcmp(option->defchoice, "None") == 0) return std::string();
  return std::string(option->defchoice);
}

bool FilterOptions::boolean(const char* name) const {
  const auto value = get(name);
  if (!value) return false;
  for (const char* no : {"OFF", "NO", "FALSE"}) {
    if (strcasecmp(value->c_str(), no) == 0) return false;
  }
  return true;
}

int FilterOptions::integer(const char* name) const {
  const auto value = get(name);
  return value ? std::atoi(value->c_str()) : 0;
}

int FilterOptions::match(const char* name, const std::vector<const char*>& choices) const {
  const auto value = get(name);
  if (!value) return -1;
  const auto found = std::find_if(choices.begin(), choices.end(),
                                  [&](const char* choice) { return *value == choice; });
  return found == choices.end() ? -2 : static_cast<int>(found - choices.begin());
}

int FilterOptions::matchOr(const char* name, int fallback, const std::vector<const char*>& choices) const {
  const int index = match(name, choices);
  return index < 0 ? fallback : index;
}

JobSettings makeJobSettings(const char* copies, const char* title, const FilterOptions& options) {
  JobSettings settings;
  _VEMRA_OPTION& o = settings.option;

  const int copyCount = std::atoi(copies ? copies : "");
  o.copies = (copyCount >= 999 || copyCount < 0) ? 999 : copyCount;
  if (title) {  // the first 128 bytes, not terminated when that long
    std::memcpy(o.jobName, title, std::min(std::strlen(title), sizeof o.jobName));
  }

  o.printMethod = static_cast<uint8_t>(options.matchOr("QoPrintMethod", 0, {"DTG", "Roll", "CutSheet"}));
  // Absent (-1) and unknown (-2) sizes and inks are kept, as bytes, for the
  // validation to refuse.
  o.pageSize = static_cast<uint8_t>(
      options.match("PageSize", {"16x21", "16x18", "14x16", "10x12", "7x8", "24x24", "18x22"}));
  const int platen = options.match("QoPlatenHeight", {"A", "B", "C", "D", "E", "F", "G", "H"});
  o.platenHeightGiven = platen >= 0;
  o.platenHeightIndex = static_cast<uint8_t>(platen >= 0 ? platen : 0);
  o.ink = static_cast<uint8_t>(options.match("QoInk", {"ColorOnly", "WhiteOnly", "WhiteColor", "BlackOnly"}));
  const int resolution = options.matchOr("QoResolution", 1, kResolutionChoices);
  o.resolution = static_cast<uint8_t>(resolution % 5);
  settings.apiMode = resolution >= 5;

  o.ecoMode = options.boolean("QoEcoMode");
  o.highlight = static_cast<uint8_t>(options.integer("QoHighlight"));
  o.mask = static_cast<uint8_t>(options.integer("QoMask"));
  o.inkVolume = static_cast<uint8_t>(options.integer("QoVolumeInk"));
  o.doublePrint = static_cast<uint8_t>(options.integer("QoDoublePrint"));
  o.divide = options.boolean("QoDivide");
  o.divideSpan = static_cast<uint8_t>(options.integer("QoDivideSpan"));
  o.pause = options.boolean("QoPause");
  o.pauseSpan = static_cast<uint8_t>(options.integer("QoPauseSpan"));
  o.materialBlack = options.boolean("QoMaterialBlack");
  o.multiplePass = options.boolean("QoMultiplePass");
  o.transparentColorOn = options.boolean("QoTransparent");
  o.transparentColor = options.integer("QoTransparent");
  o.tolerance = static_cast<uint8_t>(options.integer("QoTolerance"));
  o.minimumWhite = static_cast<uint8_t>(options.integer("QoMinWhite"));
  o.choke = static_cast<uint8_t>(options.integer("QoChoke"));
  o.saturation = static_cast<uint8_t>(options.integer("QoSaturation"));
  o.brightness = static_cast<uint8_t>(options.integer("QoBrightness"));
  o.contrast = static_cast<uint8_t>(options.integer("QoContrast"));
  o.cyanBalance = options.integer("QoCyanBalance");
  o.magentaBalance = options.integer("QoMagentaBalance");
  o.yellowBalance = options.integer("QoYellowBalance");
  o.blackBalance = options.integer("QoBlackBalance");
  o.unidirectional = options.boolean("QoUniDirection");
  if (settings.apiMode) {
    o.reserved1 = options.integer("QoReserved1");
    o.reserved2 = options.integer("QoReserved2");
    settings.spoolNumber = options.integer("QoJobID");
  } else {
    o.reserved1 = 3;
    o.reserved2 = -1;
  }
  return settings;
}

}  // namespace vemra::filter
