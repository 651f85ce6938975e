// Job options of the filter: the print system's option text of the job,
// falling back to the PPD's default choices, and the option record made from
// them.
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "pipeline/options/option_choices.h"
#include "vemra/job_options.h"

namespace vemra::filter {

// The resolution of the raster pages the PPD asks for and the filter takes.
constexpr int kRasterDpi = 600;

// Closes a PPD file handle.
struct PpdCloser {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using PpdFile = std::unique_ptr<ppd_file_t, PpdCloser>;

// The parsed job options and the PPD whose defaults fill what the job lacks.
class FilterOptions {
 public:
  FilterOptions(const char* optionText, ppd_file_t* ppd);
  ~FilterOptions();
  FilterOptions(const FilterOptions&) = delete;
  FilterOptions& operator=(const FilterOptions&) = delete;

  // The job's value, else the PPD default choice ("" for "None"); none when
  // neither has the option.
  std::optional<std::string> get(const char* name) const;
  // False when absent or "OFF", "NO", "FALSE" in any case; true otherwise.
  bool boolean(const char* name) const;
  // Decimal value, 0 when absent; none when the text is not a whole number
  // from min to max.
  std::optional<long> integer(const char* name, long min, long max) const;
  // Index of the first choice equal to the value; -1 absent, -2 no match.
  int match(const char* name, std::span<const OptionChoice> choices) const;
  // Index of the matching choice, else the fallback.
  int matchOr(const char* name, int fallback, std::span<const OptionChoice> choices) const;
  // Whether the job itself carries the option (PPD defaults do not count).
  bool jobHas(const char* name) const;

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
  ppd_file_t* ppd_;
};

// What the filter makes of its arguments and options.
struct JobSettings {
  _VEMRA_OPTION option{};
  bool apiMode = false;  // the job's pages come from a spool file
  int spoolNumber = 0;   // "QoJobID" in API mode
  // Empty, or why an option's value cannot go into the record (a number out
  // of its field's range would otherwise wrap into another, valid, value).
  std::string error;
};

// Builds the option record from the copies and title arguments and the options.
JobSettings makeJobSettings(const char* copies, const char* title, const FilterOptions& options);

}  // namespace vemra::filter
