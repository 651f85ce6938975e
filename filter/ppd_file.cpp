// Writing the PPD from the job options' table. The refused combinations come
// from the filter's own decoder and validation, tried over every combination
// of the interacting options' offered choices.
#include "filter/ppd_file.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include "filter/filter_options.h"
#include "pipeline/options/job_options.h"
#include "pipeline/options/option_choices.h"
#include "pipeline/options/print_info.h"

namespace vemra::filter {
namespace {

constexpr int kPointsPerInch = 72;

// Points of a length in 600-dpi pixels.
int points(std::int32_t pixels) { return pixels * kPointsPerInch / kRasterDpi; }

// The PPD default of every option.
std::map<std::string, std::string> defaults() {
  std::map<std::string, std::string> values;
  for (const JobOption& option : kJobOptions) values[std::string(option.key)] = std::string(option.defaultChoice);
  values["PageSize"] = std::string(kDefaultPageSize);
  return values;
}

std::string choiceText(const JobOption& option, const std::string& choice) {
  if (option.kind == OptionKind::Switch) return choice == kOnChoice ? "On" : "Off";
  if (option.kind == OptionKind::Number) return choice;
  if (choice == "None") return std::string(option.noneText);
  const auto index = choiceIndex(option.choices, choice);
  return index ? std::string(option.choices[static_cast<std::size_t>(*index)].text) : choice;
}

void writePageSizes(std::ostringstream& out) {
  struct Size {
    std::string name, text;
    int width, height;
  };
  std::vector<Size> sizes;
  for (std::size_t i = 0; i < kPageSizeChoices.size(); ++i) {
    if (!kPageSizeChoices[i].offered) continue;
    const auto& platen = pipeline::kPlatenTable[i];
    sizes.push_back({std::string(kPageSizeChoices[i].name), std::string(kPageSizeChoices[i].text),
                     points(platen.width), points(platen.height)});
  }
  const std::string def(kDefaultPageSize);
  for (const char* key : {"PageSize", "PageRegion"}) {
    out << "*OpenUI *" << key << (std::string_view(key) == "PageSize" ? "/Platen" : "/Platen Region")
        << ": PickOne\n*OrderDependency: 10 AnySetup *" << key << "\n*Default" << key << ": " << def << "\n";
    for (const Size& s : sizes) {
      out << "*" << key << " " << s.name << "/" << s.text << ": \"<</PageSize[" << s.width << " " << s.height
          << "]/ImagingBBox null>>setpagedevice\"\n";
    }
    out << "*CloseUI: *" << key << "\n\n";
  }
  out << "*DefaultImageableArea: " << def << "\n";
  for (const Size& s : sizes) {
    out << "*ImageableArea " << s.name << "/" << s.text << ": \"0 0 " << s.width << " " << s.height << "\"\n";
  }
  out << "*DefaultPaperDimension: " << def << "\n";
  for (const Size& s : sizes) {
    out << "*PaperDimension " << s.name << "/" << s.text << ": \"" << s.width << " " << s.height << "\"\n";
  }
  out << "\n";
}

void writeConstraints(std::ostringstream& out) {
  out << "*% Combinations that every job refuses.\n";
  for (const auto& refused : refusedCombinations()) {
    if (refused.size() == 2) {
      const auto& [a, b] = std::pair(refused[0], refused[1]);
      out << "*UIConstraints: *" << a.first << " " << a.second << " *" << b.first << " " << b.second << "\n";
      out << "*UIConstraints: *" << b.first << " " << b.second << " *" << a.first << " " << a.second << "\n";
      continue;
    }
    // No resolver is named: the dialog is to refuse the combination, not change it.
    out << "*cupsUIConstraints: \"";
    for (std::size_t i = 0; i < refused.size(); ++i) {
      out << (i ? " *" : "*") << refused[i].first << " " << refused[i].second;
    }
    out << "\"\n";
  }
  out << "\n";
}

}  // namespace

std::vector<std::string> offeredChoices(std::string_view key) {
  std::vector<std::string> out;
  if (key == "PageSize") {
    for (const OptionChoice& c : kPageSizeChoices) {
      if (c.offered) out.emplace_back(c.name);
    }
    return out;
  }
  const JobOption* option = findJobOption(key);
  if (option == nullptr) return out;
  switch (option->kind) {
    case OptionKind::List:
      if (!option->noneText.empty()) out.emplace_back("None");
      for (const OptionChoice& c : option->choices) {
        if (c.offered) out.emplace_back(c.name);
      }
      break;
    case OptionKind::Number:
      for (int n = option->min; n <= option->max; ++n) out.push_back(std::to_string(n));
      break;
    case OptionKind::Switch:
      out.emplace_back(kOnChoice);
      out.emplace_back(kOffChoice);
      break;
  }
  return out;
}

std::string jobOptionText(const std::vector<MarkedChoice>& choices) {
  auto values = defaults();
  for (const auto& [key, choice] : choices) values[key] = choice;
  std::string text;
  for (const auto& [key, value] : values) text += key + "=" + value + " ";
  return text;
}

bool refusedByTheFilter(const std::vector<MarkedChoice>& choices) {
  const FilterOptions options(jobOptionText(choices).c_str(), nullptr);
  const JobSettings settings = makeJobSettings("1", "job", options);
  return !settings.error.empty() || pipeline::checkOption(settings.option, false, 0) < 0;
}

std::vector<std::vector<MarkedChoice>> refusedCombinations() {
  constexpr std::size_t kOptions = std::size(kInteractingOptions);
  std::array<std::vector<std::string>, kOptions> values;
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < kOptions; ++i) {
    values[i] = offeredChoices(kInteractingOptions[i]);
    combinations *= values[i].size();
  }
  // A combination's choice indices, one per interacting option.
  auto indicesOf = [&](std::size_t n) {
    std::array<std::size_t, kOptions> at{};
    for (std::size_t i = kOptions; i-- > 0;) {
      at[i] = n % values[i].size();
      n /= values[i].size();
    }
    return at;
  };
  // The part of a combination that a pattern (a bit per option) keeps.
  auto keyOf = [&](unsigned pattern, const std::array<std::size_t, kOptions>& at) {
    std::uint64_t key = pattern;
    for (std::size_t i = 0; i < kOptions; ++i) key = key * 64 + ((pattern >> i) & 1 ? at[i] + 1 : 0);
    return key;
  };
  constexpr unsigned kPatterns = 1u << kOptions;
  // Parts of accepted combinations: a part that no accepted combination has is refused wherever it stands.
  std::vector<bool> refused(combinations);
  std::map<std::uint64_t, bool> acceptedPart;
  for (std::size_t n = 0; n < combinations; ++n) {
    const auto at = indicesOf(n);
    std::vector<MarkedChoice> choices;
    for (std::size_t i = 0; i < kOptions; ++i) choices.emplace_back(kInteractingOptions[i], values[i][at[i]]);
    refused[n] = refusedByTheFilter(choices);
    if (refused[n]) continue;
    for (unsigned pattern = 0; pattern < kPatterns; ++pattern) acceptedPart[keyOf(pattern, at)] = true;
  }
  std::vector<std::pair<unsigned, std::vector<MarkedChoice>>> found;
  std::map<std::uint64_t, bool> seen;
  for (std::size_t n = 0; n < combinations; ++n) {
    if (!refused[n]) continue;
    const auto at = indicesOf(n);
    for (unsigned pattern = 1; pattern < kPatterns; ++pattern) {
      const std::uint64_t key = keyOf(pattern, at);
      if (acceptedPart.count(key) || seen.count(key)) continue;
      // Smallest: no part with one option fewer is refused everywhere.
      bool smallest = true;
      for (std::size_t i = 0; i < kOptions && smallest; ++i) {
        if ((pattern >> i) & 1) smallest = acceptedPart.count(keyOf(pattern & ~(1u << i), at)) != 0;
      }
      seen[key] = true;
      if (!smallest) continue;
      std::vector<MarkedChoice> choices;
      for (std::size_t i = 0; i < kOptions; ++i) {
        if ((pattern >> i) & 1) choices.emplace_back(kInteractingOptions[i], values[i][at[i]]);
      }
      found.emplace_back(pattern, std::move(choices));
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second.size() < b.second.size();
  });
  // Smallest sets first, each kept only when it forbids a combination that
  // the sets kept so far leave open.
  std::vector<bool> covered(combinations);
  std::vector<std::vector<MarkedChoice>> out;
  for (auto& [pattern, choices] : found) {
    bool needed = false;
    for (std::size_t n = 0; n < combinations; ++n) {
      if (!refused[n] || covered[n]) continue;
      const auto at = indicesOf(n);
      bool holds = true;
      for (const auto& [key, choice] : choices) {
        for (std::size_t i = 0; i < kOptions; ++i) {
          if (kInteractingOptions[i] == key && values[i][at[i]] != choice) holds = false;
        }
      }
      if (holds) covered[n] = needed = true;
    }
    if (needed) out.push_back(std::move(choices));
  }
  return out;
}

std::string ppdText() {
  std::ostringstream out;
  out << R"PPD(*PPD-Adobe: "4.3"
*% Vemra direct-to-garment printer: pages reach VemraFilter as 8-bit RGB
*% raster at 600 dpi; the Qo options become the filter's job settings.
*% Written by the build from the job options' table; do not edit.
*FormatVersion: "4.3"
*FileVersion: "1.0.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VEMRA.PPD"
*Manufacturer: "Zorvane"
*Product: "(Vemra)"
*ModelName: "Zorvane Vemra"
*ShortNickName: "Zorvane Vemra"
*NickName: "Zorvane Vemra"
*1284DeviceID: ")PPD" << kPpdDeviceId << R"PPD("
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsModelNumber: 8
*% The printer prints the copies of a page (record 0x05): the print system
*% renders each page once.
*cupsManualCopies: False
*cupsFilter2: "application/vnd.cups-raster application/vnd.zorvane-vemra 0 VemraFilter"

*OpenUI *ColorModel/Color Model: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel RGB/Color: "<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice"
*CloseUI: *ColorModel

*OpenUI *Resolution/Raster Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 dpi: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution

)PPD";
  writePageSizes(out);
  for (const JobOption& option : kJobOptions) {
    out << "*OpenUI *" << option.key << "/" << option.text << ": PickOne\n";
    out << "*OrderDependency: 20 AnySetup *" << option.key << "\n";
    out << "*Default" << option.key << ": " << option.defaultChoice << "\n";
    for (const std::string& choice : offeredChoices(option.key)) {
      out << "*" << option.key << " " << choice << "/" << choiceText(option, choice) << ": \"\"\n";
    }
    out << "*CloseUI: *" << option.key << "\n\n";
  }
  writeConstraints(out);
  out << "*% End of Vemra.ppd\n";
  return out.str();
}

}  // namespace vemra::filter
