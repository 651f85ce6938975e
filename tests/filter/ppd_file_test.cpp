// The PPD that the build writes: what the print system's checker says of it,
// that a print dialog following it never offers a combination the filter
// refuses (nor forbids one it takes), and that the print system can match it
// to a printer by its device id.
#include "filter/ppd_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "filter/filter_options.h"
#include "pipeline/job_options.h"

namespace vemra::filter {
namespace {

std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Fields of an IEEE 1284 device id by key.
std::map<std::string, std::string> deviceIdFields(const std::string& id) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < id.size()) {
    const std::size_t end = id.find(';', at);
    const std::string item = id.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (const auto colon = item.find(':'); colon != std::string::npos) fields[item.substr(0, colon)] = item.substr(colon + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return fields;
}

class BuiltPpd : public ::testing::Test {
 protected:
  PpdFile ppd_{ppdOpenFile(VEMRA_PPD)};

  // Whether the PPD marks the choices, over its defaults, as conflicting.
  bool conflicting(const std::vector<MarkedChoice>& choices) {
    ppdMarkDefaults(ppd_.get());
    for (const auto& [key, choice] : choices) ppdMarkOption(ppd_.get(), key.c_str(), choice.c_str());
    return ppdConflicts(ppd_.get()) > 0;
  }
  // Whether the filter refuses a job with these choices, the rest from the PPD.
  bool refused(const std::vector<MarkedChoice>& choices) {
    std::string text;
    for (const auto& [key, choice] : choices) text += key + "=" + choice + " ";
    const FilterOptions options(text.c_str(), ppd_.get());
    const JobSettings s = makeJobSettings("1", "job", options);
    return !s.error.empty() || pipeline::checkOption(s.option, false, 0) < 0;
  }
};

TEST_F(BuiltPpd, IsWrittenFromTheTableAndPassesThePrintSystemsChecker) {
  ASSERT_TRUE(ppd_) << ppdErrorString(ppdLastError(nullptr));
  EXPECT_EQ(fileText(VEMRA_PPD), ppdText());
  // The filter itself is installed elsewhere; everything else must pass.
  const std::string command = std::string("cupstestppd -q -I filters '") + VEMRA_PPD + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(BuiltPpd, OffersNoChoiceThatEveryJobRefuses) {
  ASSERT_TRUE(ppd_);
  for (const auto& [key, choice] : std::vector<MarkedChoice>{
           {"PageSize", "16x21"}, {"PageRegion", "16x21"}, {"QoPrintMethod", "Roll"}, {"QoResolution", "0606dpi"}}) {
    const ppd_option_t* option = ppdFindOption(ppd_.get(), key.c_str());
    ASSERT_NE(option, nullptr) << key;
    EXPECT_EQ(ppdFindChoice(const_cast<ppd_option_t*>(option), choice.c_str()), nullptr) << key << " " << choice;
  }
  EXPECT_FALSE(conflicting({})) << "the defaults conflict";
  EXPECT_FALSE(refused({})) << "the defaults are refused";
}

// Every combination of the interacting options: the dialog forbids exactly
// what the filter refuses.
TEST_F(BuiltPpd, ForbidsExactlyTheCombinationsTheFilterRefuses) {
  ASSERT_TRUE(ppd_);
  std::vector<std::vector<std::string>> values;
  for (const auto key : kInteractingOptions) values.push_back(offeredChoices(key));
  std::vector<std::size_t> at(values.size(), 0);
  std::size_t combinations = 0, forbidden = 0;
  for (;;) {
    std::vector<MarkedChoice> choices;
    for (std::size_t i = 0; i < values.size(); ++i) choices.emplace_back(kInteractingOptions[i], values[i][at[i]]);
    const bool isRefused = refused(choices);
    std::string text;
    for (const auto& [key, choice] : choices) text += key + "=" + choice + " ";
    ASSERT_EQ(conflicting(choices), isRefused) << text;
    ++combinations;
    forbidden += isRefused;
    std::size_t i = 0;
    while (i < at.size() && ++at[i] == values[i].size()) at[i++] = 0;
    if (i == at.size()) break;
  }
  EXPECT_EQ(combinations, 2u * 4 * 4 * 13 * 2 * 6);
  EXPECT_GT(forbidden, 0u);
}

// The other options take every choice they offer, whatever the interacting
// options hold.
TEST_F(BuiltPpd, TheOtherOptionsTakeEveryChoiceTheyOffer) {
  ASSERT_TRUE(ppd_);
  const std::vector<std::string> inks = offeredChoices("QoInk"), methods = offeredChoices("QoPrintMethod"),
                                  resolutions = offeredChoices("QoResolution");
  std::vector<std::vector<MarkedChoice>> bases;
  for (const auto& method : methods)
    for (const auto& ink : inks)
      for (const auto& resolution : resolutions)
        for (const std::string divide : {"True", "False"}) {
          std::vector<MarkedChoice> base{{"QoPrintMethod", method}, {"QoInk", ink}, {"QoResolution", resolution},
                                         {"QoDivide", divide}, {"QoMinWhite", "1"}, {"QoHighlight", "1"}};
          if (!refused(base)) bases.push_back(base);
        }
  ASSERT_FALSE(bases.empty());
  std::vector<std::string> others;
  for (const JobOption& option : kJobOptions) {
    bool interacting = false;
    for (const auto key : kInteractingOptions) interacting |= key == option.key;
    if (!interacting) others.emplace_back(option.key);
  }
  others.emplace_back("PageSize");
  for (const auto& base : bases) {
    for (const std::string& key : others) {
      for (const std::string& choice : offeredChoices(key)) {
        auto choices = base;
        choices.emplace_back(key, choice);
        EXPECT_FALSE(refused(choices)) << key << "=" << choice << " with " << base[0].second << " " << base[1].second
                                       << " " << base[2].second << " divide " << base[3].second;
      }
    }
  }
}

// The print system picks this PPD for a printer it finds by the model fields
// of the printer's device id, as the printer reports it.
TEST_F(BuiltPpd, ItsDeviceIdNamesThePrinter) {
  ASSERT_TRUE(ppd_);
  const ppd_attr_t* attr = ppdFindAttr(ppd_.get(), "1284DeviceID", nullptr);
  ASSERT_NE(attr, nullptr);
  const auto ppdFields = deviceIdFields(attr->value);
  const auto printer =
      deviceIdFields("MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;DES:Zorvane Vemra;SN:VE1234567;");
  for (const char* key : {"MFG", "MDL", "CMD", "CLS"}) {
    ASSERT_TRUE(ppdFields.count(key)) << key;
    EXPECT_EQ(ppdFields.at(key), printer.at(key)) << key;
  }
  EXPECT_FALSE(ppdFields.count("SN"));  // one PPD for every printer of the model
}

}  // namespace
}  // namespace vemra::filter
