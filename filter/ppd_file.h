// The printer's PPD, written at build time from the job options' table: the
// platens with their geometry, the printer's options with their defaults, the
// constraints that keep a print dialog from offering a combination that every
// job refuses, and the device id by which the print system matches a printer
// it finds to this PPD.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemra::filter {

// The fields of the printer's IEEE 1284 device id that name the model.
inline constexpr std::string_view kPpdDeviceId = "MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;";

// Options whose offered choices validation weighs against each other; every
// other option is valid on its own over all of its offered choices.
inline constexpr std::string_view kInteractingOptions[] = {"QoPrintMethod", "QoInk",    "QoResolution",
                                                           "QoHighlight",   "QoDivide", "QoMinWhite"};

// One choice of an option, as the PPD names both.
using MarkedChoice = std::pair<std::string, std::string>;

// The option text of a job that sets every option to its PPD default and then
// the given choices.
std::string jobOptionText(const std::vector<MarkedChoice>& choices);

// Whether the filter, given these choices over the defaults, makes a record
// that validation refuses (the driver folder's setup taken as the strictest).
bool refusedByTheFilter(const std::vector<MarkedChoice>& choices);

// Smallest sets of offered choices of the interacting options that no job may
// combine: a combination is refused exactly when it holds one of them.
std::vector<std::vector<MarkedChoice>> refusedCombinations();

// The offered choices of an option, by name, in the PPD's order.
std::vector<std::string> offeredChoices(std::string_view key);

// The whole PPD text.
std::string ppdText();

}  // namespace vemra::filter
