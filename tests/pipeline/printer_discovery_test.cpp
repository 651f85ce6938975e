// Queue classification and enumeration over a fake print system and a fake
// host probe: model and connection bits, file output, remote and offline
// queues, the mask, and the callback's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "pipeline/printer_discovery.h"

namespace vemra::pipeline {
namespace {

class FakePrintSystem final : public platform::PrintSystem {
 public:
  std::vector<platform::PrintQueue> list;
  std::map<std::string, std::vector<std::string>> reasons;  // missing: no answer
  std::vector<std::string> asked;
  std::map<std::string, std::string> services;  // service name to host; missing: does not resolve
  std::vector<platform::PrintQueue> queues() override { return list; }
  std::string serviceHost(const std::string& serviceName) override {
    const auto found = services.find(serviceName);
    return found == services.end() ? std::string() : found->second;
  }
  std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) override {
    asked.push_back(identifier);
    const auto found = reasons.find(identifier);
    if (found == reasons.end()) return std::nullopt;
    return found->second;
  }
};

platform::PrintQueue queue(const std::string& name, const std::string& model, const std::string& uri, bool remote = false) {
  return {name, name, model, uri, remote};
}

TEST(DeviceHost, HostWithoutUserInfoPortOrBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"socket://127.0.0.21:9100", "127.0.0.21"},
      {"socket://127.0.0.21", "127.0.0.21"},
      {"lpd://user:secret@printer.example/queue", "printer.example"},
      {"ipp://[fe80::1]:631/ipp/print", "fe80::1"},
      {"ipp://[::1]/x", "::1"},
      {"dnssd://Vemra._pdl-datastream._tcp.local./?uuid=1", "Vemra._pdl-datastream._tcp.local."},
      {"dnssd://Vemra%20Front._ipp._tcp.local./?uuid=1", "Vemra Front._ipp._tcp.local."},
      {"ipp://[fe80::1%25eth0]/ipp/print", "fe80::1%eth0"},
      {"usb://Zorvane/Vemra?serial=VT000001", ""},
      {"file:///dev/null", ""},
      {"", ""},
      {"no scheme", ""},
      {"ipp://[::1", ""},
  };
  for (const auto& [uri, host] : cases) EXPECT_EQ(host, deviceHost(uri)) << uri;
}

TEST(PrinterType, ModelFileOutputAndConnectionBits) {
  struct Case {
    platform::PrintQueue queue;
    QZX_PRINTER_TYPE type;
  };
  const Case cases[] = {
      {queue("VemraNet", "Zorvane Vemra", "socket://127.0.0.21:9100"), 0x20000008},
      {queue("VemraUsb", "Zorvane Vemra", "usb://Zorvane/Vemra"), 0x40000008},
      {queue("Kolari", "Zorvane Vemra Kolari", "usb://Zorvane/Kolari"), 0x40000010},
      {queue("Depot", "Zorvane Vemra Ink Depot", "usb://x/y"), 0x40000020},
      {queue("Pembo", "Zorvane Pembo", "usb://x/y"), 0x40000001},
      {queue("Yosko", "Zorvane Yosko", "usb://x/y"), 0x40000080},
      {queue("CaseDiffers", "zorvane vemra", "usb://x/y"), 0x40000000},
      {queue("Other", "Acme Other", "socket://127.0.0.22"), 0x20000000},
      {queue("Vemra_FileOutput", "Zorvane Vemra", "file:///dev/null"), 0xFFFFFFFFC0000008ull},
      {queue("FileOutputVemra", "Zorvane Vemra", "socket://127.0.0.21"), 0xFFFFFFFFA0000008ull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, printerType(c.queue)) << c.queue.name;
}

class Enumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    system.list = {
        queue("VemraNet", "Zorvane Vemra", "socket://127.0.0.21:9100"),
        queue("VemraNetDown", "Zorvane Vemra", "socket://127.0.0.30:9100"),
        queue("VemraUsb", "Zorvane Vemra", "usb://Zorvane/Vemra?serial=1"),
        queue("VemraUsbPaused", "Zorvane Vemra", "usb://Zorvane/Vemra?serial=2"),
        queue("VemraUsbOffline", "Zorvane Vemra", "usb://Zorvane/Vemra?serial=3"),
        queue("VemraUsbSilent", "Zorvane Vemra", "usb://Zorvane/Vemra?serial=4"),
        queue("Vemra_FileOutput", "Zorvane Vemra", "file:///dev/null"),
        queue("VemraShared", "Zorvane Vemra", "usb://Zorvane/Vemra?serial=5", true),
        queue("KolariNet", "Zorvane Vemra Kolari", "socket://127.0.0.22:9100"),
        queue("OtherUsb", "Acme Other", "usb://Acme/Other"),
    };
    system.reasons = {
        {"VemraUsb", {"none"}},
        {"VemraUsbPaused", {"paused"}},
        {"VemraUsbOffline", {"media-empty-warning", "offline-report"}},
        {"VemraShared", {"none"}},
        {"Vemra_FileOutput", {"paused"}},
    };
  }
  std::vector<std::pair<QZX_PRINTER_TYPE, std::string>> walk(QZX_PRINTER_TYPE mask, int* result = nullptr,
                                                             std::size_t stopAfter = 1000) {
    std::vector<std::pair<QZX_PRINTER_TYPE, std::string>> found;
    PrinterDiscovery discovery(system, [this](const std::string& host) {
      probed.insert(host);
      return host == "127.0.0.21" || host == "127.0.0.22";
    });
    const int code = discovery.enumerate(mask, [&](QZX_PRINTER_TYPE type, const std::string& name) {
      found.emplace_back(type, name);
      return found.size() < stopAfter;
    });
    if (result) *result = code;
    return found;
  }
  FakePrintSystem system;
  std::set<std::string> probed;
};

TEST_F(Enumeration, ThisModelAnyConnection) {
  int result = 1;
  const auto found = walk(0xFFFFFFFFE0000008ull, &result);
  EXPECT_EQ(0, result);
  const std::vector<std::pair<QZX_PRINTER_TYPE, std::string>> expected{
      {0x20000008, "VemraNet"},
      {0x40000008, "VemraUsb"},
      {0xFFFFFFFFC0000008ull, "Vemra_FileOutput"},  // paused, but file output is not probed
  };
  EXPECT_EQ(expected, found);
  EXPECT_EQ((std::set<std::string>{"127.0.0.21", "127.0.0.30"}), probed);
  EXPECT_EQ(0, std::count(system.asked.begin(), system.asked.end(), "Vemra_FileOutput"));
  EXPECT_EQ(0, std::count(system.asked.begin(), system.asked.end(), "VemraShared"));
}

TEST_F(Enumeration, MaskWithoutFileOutputBitProbesFileOutputQueues) {
  // With 0x60000008 the file-output queue keeps only its USB bit and is probed
  // like any local queue; it reports paused here and is left out.
  const auto found = walk(0x60000008);
  ASSERT_EQ(2u, found.size());
  EXPECT_EQ("VemraNet", found[0].second);
  EXPECT_EQ("VemraUsb", found[1].second);
  EXPECT_EQ(1, std::count(system.asked.begin(), system.asked.end(), "Vemra_FileOutput"));
}

TEST_F(Enumeration, MaskSelectsModelsAndConnections) {
  const auto network = walk(0x20000018);
  ASSERT_EQ(2u, network.size());
  EXPECT_EQ("VemraNet", network[0].second);
  EXPECT_EQ(0x20000010u, network[1].first);
  EXPECT_EQ("KolariNet", network[1].second);
  EXPECT_TRUE(walk(0x00000008).empty());   // no connection bit
  EXPECT_TRUE(walk(0x60000000).empty());   // no model bit
  EXPECT_TRUE(walk(0xFFFFFFFF80000008ull).size() == 1);  // file output alone
}

TEST_F(Enumeration, CallbackStopsTheWalk) {
  int result = 0;
  const auto found = walk(0xFFFFFFFFE0000008ull, &result, 1);
  EXPECT_EQ(-4, result);
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ("VemraNet", found[0].second);
  EXPECT_TRUE(system.asked.empty());  // nothing after the stop was looked at
}

TEST_F(Enumeration, EmptyListWalksToTheEnd) {
  system.list.clear();
  int result = 1;
  EXPECT_TRUE(walk(0xFFFFFFFFE0000008ull, &result).empty());
  EXPECT_EQ(0, result);
}

TEST_F(Enumeration, FindTakesTheFirstQueueOfThatName) {
  system.list.push_back(queue("VemraNet", "Acme Other", "usb://a/b"));
  PrinterDiscovery discovery(system, [](const std::string&) { return true; });
  const auto found = discovery.find("VemraNet");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ("Zorvane Vemra", found->makeAndModel);
  EXPECT_FALSE(discovery.find("Nope").has_value());
  EXPECT_FALSE(discovery.find("vemranet").has_value());
}

// Driverless set-ups name the printer by its DNS-SD service: the service is
// resolved to its host, which is then probed like any network printer.
TEST_F(Enumeration, DriverlessQueuesAreProbedAtTheHostTheirServiceResolvesTo) {
  system.list = {
      queue("VemraDriverless", "Zorvane Vemra", "dnssd://Vemra%20Front._ipp._tcp.local./?uuid=1"),
      queue("VemraGone", "Zorvane Vemra", "dnssd://Vemra%20Back._ipp._tcp.local./?uuid=2"),
      queue("VemraNet", "Zorvane Vemra", "socket://127.0.0.21:9100"),
  };
  system.services = {{"Vemra Front._ipp._tcp.local.", "127.0.0.21"}};
  const auto found = walk(0xFFFFFFFFE0000008ull);
  const std::vector<std::pair<QZX_PRINTER_TYPE, std::string>> expected{{0x20000008, "VemraDriverless"},
                                                                       {0x20000008, "VemraNet"}};
  EXPECT_EQ(expected, found);
  EXPECT_EQ((std::set<std::string>{"127.0.0.21"}), probed);  // never a service name

  PrinterDiscovery discovery(system, [](const std::string&) { return true; });
  EXPECT_EQ(discovery.networkHost(system.list[0]), "127.0.0.21");
  EXPECT_EQ(discovery.networkHost(system.list[1]), "");
  EXPECT_EQ(discovery.networkHost(system.list[2]), "127.0.0.21");
  EXPECT_EQ(discovery.networkHost(queue("VemraUsb", "Zorvane Vemra", "usb://Zorvane/Vemra")), "");
}

}  // namespace
}  // namespace vemra::pipeline
