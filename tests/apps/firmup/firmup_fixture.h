// The firmware update logic over stand-ins: the flat interface (with every
// firmware transfer kept whole: each component's fields and bytes), a
// scripted printer list, the desktop services, an open panel, and the
// printer's answers written as the flat interface gives them (JSON texts).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/firmup/firmup_operations.h"
#include "apps/firmup/ids_keys.h"
#include "apps/firmup/main_pages.h"
#include "apps/firmup/version_text.h"
#include "firmup/firmware_package_builder.h"
#include "flat_interface_fake.h"
#include "pipeline/colour/table_files.h"
#include "wizard_fakes.h"

namespace vemra::firmup::testing {

// One component as the transfer received it.
struct SentComponent {
  std::uint32_t type;
  std::uint8_t flag;
  std::uint32_t version;
  std::uint32_t size;
  std::vector<std::uint8_t> bytes;
  bool operator==(const SentComponent&) const = default;
};

// The fake flat interface with update_firmware kept whole before the fake
// records it and answers with its scripted code; during() runs first, on the
// transfer's own thread.
struct FirmwareTransfers {
  static std::function<void()>& during() {
    static std::function<void()> work;
    return work;
  }
  static std::vector<std::vector<SentComponent>>& sent() {
    static std::vector<std::vector<SentComponent>> transfers;
    return transfers;
  }
  static void update(qzbidi_printer_tag* printer, const qzbidi_firmware_tag* components, std::size_t count,
                     qzbidi_error_tag* err) {
    if (during()) during()();
    std::vector<SentComponent> transfer;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& c = components[i];
      transfer.push_back({c.type, c.flag, c.version, c.size, std::vector<std::uint8_t>(c.data, c.data + c.size)});
    }
    sent().push_back(std::move(transfer));
    vemra::testing::FakeFlatInterface::functions().update_firmware(printer, components, count, err);
  }
  static const wizard::QzBidiFunctions& functions() {
    static const wizard::QzBidiFunctions table = [] {
      wizard::QzBidiFunctions t = vemra::testing::FakeFlatInterface::functions();
      t.update_firmware = &update;
      return t;
    }();
    return table;
  }
  FirmwareTransfers() {
    sent().clear();
    during() = nullptr;
  }
  ~FirmwareTransfers() { during() = nullptr; }
  // Waits for the flag (set on the window's thread), a few seconds at the most:
  // whether it came.
  static bool waitFor(const std::atomic<bool>& flag, std::chrono::seconds most = std::chrono::seconds(3)) {
    return vemra::testing::waitForFlag(flag, most);
  }
};

// The print system's queues of this model.
struct FakePrinterList {
  static std::vector<std::pair<std::string, QZX_PRINTER_TYPE>>& queues() {
    static std::vector<std::pair<std::string, QZX_PRINTER_TYPE>> list;
    return list;
  }
  static int enumerate(QZX_PRINTER_TYPE, QZX_EnumPrinterCallback callback, void* user) {
    for (const auto& [name, type] : queues()) {
      if (!callback(type, name.c_str(), user)) return -4;
    }
    return 0;
  }
  FakePrinterList() { queues() = {{"Vemra", QZX_PRINTER_USB | QZX_PRINTER_VEMRA}}; }
  wizard::PrintServices services{&enumerate, nullptr};
};

class FakeChooser : public FileChooser {
 public:
  std::optional<std::string> chooseFile(const std::string& start) override {
    starts.push_back(start);
    return answer;
  }
  std::optional<std::string> answer;
  std::vector<std::string> starts;
};

// The installed versions as the printer reports them: main, actuator boards
// 1 to 3, message, test print, heads colour a and b, white a and b, panel.
using BoardVersions = std::array<std::uint32_t, wizard::kVemraFirmwareVersions>;

inline BoardVersions allBoards(std::uint32_t v) {
  BoardVersions out;
  out.fill(v);
  return out;
}

// A version as the printer writes it: all 32 bits, "1.02.0003" or "FF.FF.FFFF".
inline std::string printerVersionText(std::uint32_t v) {
  return formatNumbers("%X.%02X.%04X", {v >> 24, (v >> 16) & 0xFF, v & 0xFFFF});
}

inline std::string versionJson(const BoardVersions& v) {
  static constexpr const char* kKeys[] = {
      "main_pcb_firmware",     "actuator_pcb_firmware_1", "actuator_pcb_firmware_2", "actuator_pcb_firmware_3",
      "message_data",          "test_print_data",         "head_firmware_color_a",   "head_firmware_color_b",
      "head_firmware_white_a", "head_firmware_white_b",   "lcd_firmware"};
  std::string json = "{";
  for (std::size_t i = 0; i < v.size(); ++i) {
    json += std::string(i ? "," : "") + "\"" + kKeys[i] + "\":\"" + printerVersionText(v[i]) + "\"";
  }
  return json + "}";
}

inline std::string identifiersJson(const std::string& model) {
  return "{\"digits_18_code\":\"" + model + "\",\"mac_address\":\"00:11:22:33:44:55\",\"serial_number\":\"VE01\"}";
}

// The texts of the string table are their keys, but for the version line.
inline void keysAsTexts(vemra::testing::MapStrings& strings) {
  for (std::string_view key : kAllIdsKeys) strings.texts[std::string(key)] = std::string(key);
  strings.texts["IDS_FIRST_1"] = "Package %X.%02X.%04X";
}

struct FirmUpFixture {
  FirmUpFixture() {
    keysAsTexts(desktop.strings);
    flat.texts["fetch_identifiers"] = identifiersJson("KQZ48TRW5000091A01");
    flat.texts["fetch_firmware_version_for_vemra"] = versionJson(allBoards(0x01020003));
  }
  // A package from the builder, written where the package step finds it.
  std::string writePackage(const std::vector<std::uint8_t>& bytes, const std::string& name = "update.zwf") {
    return folder.write(name, bytes);
  }
  void reportVersions(const BoardVersions& v) { flat.texts["fetch_firmware_version_for_vemra"] = versionJson(v); }

  vemra::testing::FakeFlatInterface flat;
  FirmwareTransfers transfers;
  FakePrinterList printers;
  vemra::testing::FakeServices desktop;
  pipeline::testing::TempFolder folder{"firmup-logic"};
  FirmUpState state;
  FirmUpOperations ops{state, FirmwareTransfers::functions(), printers.services, desktop.strings, desktop.alerts};
};

}  // namespace vemra::firmup::testing
