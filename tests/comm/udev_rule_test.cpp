// The udev rule installed with the library: it lands where udev reads the
// rules of installed packages, and it gives the lp group this model's devices,
// matched by the manufacturer string the printer reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string kRule = "60-zorvane-vemra.rules";

// The rule's one line as key, operator and value triples.
std::multimap<std::string, std::pair<std::string, std::string>> RuleFields(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line, rule;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') rule = line;
  std::multimap<std::string, std::pair<std::string, std::string>> fields;
  std::istringstream items(rule);
  std::string item;
  while (std::getline(items, item, ',')) {
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    const auto op = item.find_first_of("=!+");
    const auto quote = item.find('"');
    if (op == std::string::npos || quote == std::string::npos) continue;
    fields.emplace(item.substr(0, op), std::make_pair(item.substr(op, quote - op),
                                                      item.substr(quote + 1, item.size() - quote - 2)));
  }
  return fields;
}

TEST(UdevRule, InstalledWhereUdevReadsIt) {
  const auto stage = std::filesystem::path(::testing::TempDir()) / "vemra-udev-stage";
  std::filesystem::remove_all(stage);
  const std::string command =
      "DESTDIR=" + stage.string() + " cmake --install " + VEMRA_BINARY_DIR + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto installed = stage / std::filesystem::path(VEMRA_UDEV_RULES_DIR).relative_path() / kRule;
  EXPECT_TRUE(std::filesystem::exists(installed)) << installed;
  EXPECT_EQ(std::filesystem::path(VEMRA_UDEV_RULES_DIR).filename(), "rules.d");
  std::filesystem::remove_all(stage);
}

TEST(UdevRule, GivesTheLpGroupThePrintersDevices) {
  const auto fields = RuleFields(std::filesystem::path(VEMRA_SOURCE_DIR) / "comm/usb" / kRule);
  const auto field = [&](const std::string& key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::pair<std::string, std::string>{} : it->second;
  };
  using Field = std::pair<std::string, std::string>;
  EXPECT_EQ(field("SUBSYSTEM"), (Field{"==", "usb"}));
  EXPECT_EQ(field("ENV{DEVTYPE}"), (Field{"==", "usb_device"})) << "the device node, not its interfaces";
  EXPECT_EQ(field("ATTR{manufacturer}"), (Field{"==", "Zorvane"})) << "the emulated printer's manufacturer string";
  EXPECT_EQ(field("GROUP"), (Field{"=", "lp"}));
  EXPECT_EQ(field("MODE"), (Field{"=", "0664"}));
  EXPECT_EQ(fields.size(), 6u);
}

}  // namespace
