// The print settings as the print system carries them: every job option's key,
// its choices in the order of the option record's values, and what the print
// dialog offers. One table serves the PPD, the filter's decoder and the API
// path's encoder, so a choice name is written once.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemra {

// One choice of a listed option; its index is the option record's value.
struct OptionChoice {
  std::string_view name;  // the choice as the print system passes it
  std::string_view text;  // what the print dialog shows
  bool offered = true;    // listed in the PPD; false for choices every job refuses
};

inline constexpr std::array<OptionChoice, 3> kPrintMethodChoices{{
    {"DTG", "Direct to Garment"},
    {"Roll", "Roll", false},  // refused by validation
    {"CutSheet", "Cut Sheet"},
}};

// Page sizes by the record's page-size value. "16x21" is in the platen table
// but every job with it is refused.
inline constexpr std::array<OptionChoice, 7> kPageSizeChoices{{
    {"16x21", "16x21 inch", false},
    {"16x18", "16x18 inch"},
    {"14x16", "14x16 inch"},
    {"10x12", "10x12 inch"},
    {"7x8", "7x8 inch"},
    {"24x24", "24x24 inch"},
    {"18x22", "18x22 inch"},
}};

inline constexpr std::array<OptionChoice, 8> kPlatenHeightChoices{{
    {"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}, {"E", "E"}, {"F", "F"}, {"G", "G"}, {"H", "H"},
}};

inline constexpr std::array<OptionChoice, 4> kInkChoices{{
    {"ColorOnly", "Color Only"},
    {"WhiteOnly", "White Only"},
    {"WhiteColor", "White and Color"},
    {"BlackOnly", "Black Only"},
}};

// Resolutions: the five raster choices, then the same five for API-mode jobs,
// whose pages come from the spool file (index modulo 5 is the record's value).
// 0606 prints only where the driver folder's setup allows it.
inline constexpr std::array<OptionChoice, 10> kResolutionChoices{{
    {"0606dpi", "600 x 600 dpi", false},
    {"1212dpi", "1200 x 1200 dpi"},
    {"1209dpi", "1200 x 900 dpi"},
    {"1206dpi", "1200 x 600 dpi"},
    {"12HQdpi", "1200 x 1200 dpi High Quality"},
    {"0606api", "600 x 600 dpi", false},
    {"1212api", "1200 x 1200 dpi", false},
    {"1209api", "1200 x 900 dpi", false},
    {"1206api", "1200 x 600 dpi", false},
    {"12HQapi", "1200 x 1200 dpi High Quality", false},
}};
inline constexpr int kResolutionsPerMode = 5;

// Texts of the on/off options.
inline constexpr std::string_view kOnChoice = "True";
inline constexpr std::string_view kOffChoice = "False";

// How an option's value is written.
enum class OptionKind {
  List,    // one of its choices by name
  Number,  // a whole number from min to max
  Switch,  // kOnChoice or kOffChoice
};

// A job option of the PPD; the printer's own options in the order the print
// dialog shows them.
struct JobOption {
  std::string_view key;
  std::string_view text;
  OptionKind kind;
  std::span<const OptionChoice> choices;  // List
  int min = 0, max = 0;                   // Number: the whole numbers offered
  std::string_view defaultChoice;
  std::string_view noneText = {};  // List: the dialog's text of the choice "None" ahead of the list
};

// The transparent colour: a colour value, or "False" for none.
inline constexpr std::array<OptionChoice, 3> kTransparentChoices{{
    {"False", "Off"},
    {"16777215", "White"},
    {"0", "Black"},
}};

// The page size ("PageSize", kPageSizeChoices) stands apart: the PPD gives
// it its geometry.
inline constexpr std::array<JobOption, 27> kJobOptions{{
    {"QoPrintMethod", "Print Method", OptionKind::List, kPrintMethodChoices, 0, 0, "DTG"},
    {"QoPlatenHeight", "Platen Height", OptionKind::List, kPlatenHeightChoices, 0, 0, "None", "Not Set"},
    {"QoInk", "Ink", OptionKind::List, kInkChoices, 0, 0, "ColorOnly"},
    {"QoResolution", "Print Resolution", OptionKind::List, kResolutionChoices, 0, 0, "1212dpi"},
    {"QoEcoMode", "Eco Mode", OptionKind::Switch, {}, 0, 0, kOffChoice},
    {"QoHighlight", "Highlight", OptionKind::Number, {}, 1, 13, "1"},
    {"QoMask", "Mask", OptionKind::Number, {}, 1, 5, "3"},
    {"QoVolumeInk", "Ink Volume", OptionKind::Number, {}, 1, 10, "10"},
    {"QoDoublePrint", "Double Print", OptionKind::Number, {}, 0, 3, "0"},
    {"QoDivide", "Divide White", OptionKind::Switch, {}, 0, 0, kOffChoice},
    {"QoDivideSpan", "Divide Span", OptionKind::Number, {}, 0, 60, "0"},
    {"QoPause", "Pause", OptionKind::Switch, {}, 0, 0, kOffChoice},
    {"QoPauseSpan", "Pause Span", OptionKind::Number, {}, 0, 60, "0"},
    {"QoMaterialBlack", "Material Black", OptionKind::Switch, {}, 0, 0, kOffChoice},
    {"QoMultiplePass", "Multiple Pass", OptionKind::Switch, {}, 0, 0, kOffChoice},
    {"QoTransparent", "Transparent Color", OptionKind::List, kTransparentChoices, 0, 0, "False"},
    {"QoTolerance", "Tolerance", OptionKind::Number, {}, 0, 50, "0"},
    {"QoMinWhite", "Minimum White", OptionKind::Number, {}, 1, 6, "3"},
    {"QoChoke", "Choke", OptionKind::Number, {}, 0, 10, "2"},
    {"QoSaturation", "Saturation", OptionKind::Number, {}, 0, 40, "20"},
    {"QoBrightness", "Brightness", OptionKind::Number, {}, 0, 40, "20"},
    {"QoContrast", "Contrast", OptionKind::Number, {}, 0, 40, "20"},
    {"QoCyanBalance", "Cyan Balance", OptionKind::Number, {}, -5, 5, "0"},
    {"QoMagentaBalance", "Magenta Balance", OptionKind::Number, {}, -5, 5, "0"},
    {"QoYellowBalance", "Yellow Balance", OptionKind::Number, {}, -5, 5, "0"},
    {"QoBlackBalance", "Black Balance", OptionKind::Number, {}, -5, 5, "0"},
    {"QoUniDirection", "Unidirectional", OptionKind::Switch, {}, 0, 0, kOffChoice},
}};
inline constexpr std::string_view kDefaultPageSize = "14x16";

// The option of that key; none for a key outside the table.
constexpr const JobOption* findJobOption(std::string_view key) {
  for (const JobOption& option : kJobOptions) {
    if (option.key == key) return &option;
  }
  return nullptr;
}

// Index of the choice named name; none when no choice has that name.
constexpr std::optional<int> choiceIndex(std::span<const OptionChoice> choices, std::string_view name) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Name of the choice at index; the index in decimal when the table has none
// there (a value that validation refuses, passed on for it to refuse).
inline std::string choiceName(std::span<const OptionChoice> choices, unsigned index) {
  return index < choices.size() ? std::string(choices[index].name) : std::to_string(index);
}

}  // namespace vemra
