// The fault table, one operation per result form, through the flat functions
// against the printer emulator: a printer result passes through as the error
// code, a reply one byte too short and a reply under the wrong code are 1006,
// and silence is 1005 (on the fake USB bus, whose clock is virtual: the
// network's read bound is a real ten seconds). Every failure returns the
// form's failure value. Addresses 127.0.16.30 to 127.0.16.39.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flat_printer.h"

namespace QzBidi::test {
namespace {

// One result form: the operation's request code, the longest reply it must
// refuse, and a call that says whether the form's failure value came back.
struct Form {
  const char* name;
  std::uint16_t code;
  std::size_t tooShort;
  std::function<bool(qzbidi_printer_tag*, qzbidi_error_tag*)> failed;
};

bool NoData(void*, const std::uint8_t* data, std::size_t) {
  ADD_FAILURE() << "no data may reach the callback of a failed fetch";
  return data != nullptr;
}

template <typename F>
std::function<bool(qzbidi_printer_tag*, qzbidi_error_tag*)> TextForm(F f) {
  return [f](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
    char* text = f(p, e);
    qzbidi_free_string(text);
    return text == nullptr;
  };
}
template <typename F>
std::function<bool(qzbidi_printer_tag*, qzbidi_error_tag*)> BytesForm(F f) {
  return [f](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
    const qzbidi_bytes_tag bytes = f(p, e);
    qzbidi_free_bytes(bytes.data);
    return bytes.size == 0 && bytes.data == nullptr;
  };
}

const std::uint8_t kImage[] = {1, 2, 3, 4};
const qzbidi_firmware_tag kComponent[] = {{2, 0, 5, 4, kImage}};

std::vector<Form> Forms() {
  return {
      {"result only", 0x48, 15,
       [](auto p, auto e) {
         qzbidi_update_v_rating(p, QZBIDI_PRINT_HEAD_COLOR, 3, e);
         return true;
       }},
      {"JSON of a record", 0x6C, 15, TextForm(qzbidi_fetch_identifiers)},
      {"JSON of a status", 0xA4, 3, TextForm(qzbidi_fetch_realtime_status_vemra)},
      {"status bytes", 0xA4, 3, BytesForm(qzbidi_fetch_realtime_status_vemra_raw)},
      {"plain text", 0x4B, 35, TextForm(qzbidi_fetch_hostname)},
      {"value", 0x9C, 4, [](auto p, auto e) { return qzbidi_fetch_humidify_extension(p, e) == 0; }},
      {"value after the result", 0x89, 15,
       [](auto p, auto e) { return qzbidi_start_print(p, kImage, sizeof kImage, e) == 0; }},
      {"JSON of a job of its own", 0x8E, 123, TextForm(qzbidi_fetch_ink_cartridge_status)},
      {"JSON of a maintenance-mode job", 0x92, 15, TextForm(qzbidi_fetch_polyester_printing_expiration_time)},
      {"block list", 0x55, 15,
       [](auto p, auto e) {
         const auto list = qzbidi_list_eeprom_blocks(p, e);
         qzbidi_free_eeprom_block_info(list.items);
         return list.count == 0 && list.items == nullptr;
       }},
      {"block record", 0x1C, 3,
       [](auto p, auto e) {
         auto* block = qzbidi_load_eeprom_block_data(p, 0x8011, e);
         qzbidi_free_eeprom_block_data(block);
         return block == nullptr;
       }},
      {"firmware transfer", 0x16, 15,
       [](auto p, auto e) {
         qzbidi_update_firmware(p, kComponent, 1, e);
         return true;
       }},
      {"parts log", 0x97, 3, TextForm([](auto p, auto e) {
         return qzbidi_fetch_parts_log_vemra(p, 946684800, 0, NoData, nullptr, e);
       })},
  };
}

struct Fault {
  std::string name;  // the emulator's switch after the code
  int code;          // what the caller's record holds afterwards
};

// The emulator, reached over TCP or over the fake USB bus.
class FaultTable : public ::testing::TestWithParam<Transport> {
 protected:
  FaultTable() : printer_(GetParam(), Address()) {}

  // An address per test and transport, so that ctest may run them side by side.
  static std::string Address() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const int test = name.rfind("ReplyOfTheShortestLength", 0) == 0 ? 1 : 0;
    const int transport = GetParam() == Transport::Tcp ? 0 : 1;
    return "127.0.16." + std::to_string(36 + 2 * test + transport);
  }

  vemra::emulator::PrinterEmulator& emulator() { return printer_.emulator(); }

  void Check(const Form& form, const Fault& fault) {
    SCOPED_TRACE(std::string(form.name) + " / " + fault.name);
    vemra::emulator::FaultPlan plan;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", form.code);
    plan.add(vemra::emulator::parseFault(std::string(code) + ":" + fault.name));
    emulator().core().setFaults(plan);
    qzbidi_error_tag err{};
    EXPECT_TRUE(form.failed(printer_.handle(), &err)) << "the form's failure value";
    EXPECT_EQ(err.code, fault.code);
    EXPECT_EQ(err.what, nullptr);
    emulator().core().setFaults({});
  }

  FlatEmulatedPrinter printer_;
};

TEST_P(FaultTable, EveryResultFormFailsAsItsReplyDoes) {
  for (const Form& form : Forms()) {
    const std::vector<Fault> faults = {
        {"result=42", 42},
        {"truncate=" + std::to_string(form.tooShort), 1006},
        {"wrong-code", 1006},
    };
    for (const Fault& fault : faults) Check(form, fault);
  }
}

TEST_P(FaultTable, ReplyOfTheShortestLengthStillSucceeds) {
  // The bound of each truncation above is the reply rule's, not one byte too far.
  for (const Form& form : Forms()) {
    // Headers and lists that need more once their result or count is known.
    if (form.code == 0x97 || form.code == 0x1C || form.code == 0x55) continue;
    SCOPED_TRACE(form.name);
    vemra::emulator::FaultPlan plan;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", form.code);
    plan.add(vemra::emulator::parseFault(std::string(code) + ":truncate=" + std::to_string(form.tooShort + 1)));
    emulator().core().setFaults(plan);
    qzbidi_error_tag err{};
    const bool failed = form.failed(printer_.handle(), &err);
    if (form.code == 0xA4 && err.code == 1006) {
      // The decoded status needs its whole layout; only the raw form takes 4 bytes.
      EXPECT_TRUE(failed);
    } else {
      EXPECT_EQ(err.code, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, FaultTable, ::testing::Values(Transport::Tcp, Transport::Usb),
                         [](const auto& info) { return TransportName(info.param); });

TEST(FaultTableUsb, SilenceIsATimeOutInEveryForm) {
  FlatEmulatedPrinter printer(Transport::Usb, "127.0.16.32");
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    vemra::emulator::FaultPlan plan;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", form.code);
    plan.add(vemra::emulator::parseFault(std::string(code) + ":silence"));
    printer.emulator().core().setFaults(plan);
    qzbidi_error_tag err{};
    EXPECT_TRUE(form.failed(printer.handle(), &err));
    EXPECT_EQ(err.code, 1005);
    printer.emulator().usb().reset();
  }
}

TEST(FaultTableLogs, EventLogWithAGapOrUnderAnotherCodeIsIncorrect) {
  EmulatedPrinter emulated("127.0.16.33");
  qzbidi_printer_tag* handle = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  struct {
    const char* fault;
    int code;
  } cases[] = {{"0x23:log-missing=1", 1006}, {"0x23:wrong-code", 1006}, {"0x23:truncate=15", 1006},
               {"0x23:log-out-of-order", 0}, {"0x23:duplicate", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    vemra::emulator::FaultPlan plan;
    plan.add(vemra::emulator::parseFault(c.fault));
    emulated.emulator().core().setFaults(plan);
    std::vector<std::uint8_t> log;
    qzbidi_error_tag err{};
    qzbidi_fetch_log(
        handle,
        [](void* context, const std::uint8_t* data, std::size_t size) {
          auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
          out.insert(out.end(), data, data + size);
          return true;
        },
        &log, &err);
    EXPECT_EQ(err.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(log, emulated.emulator().core().state().eventLog) << "whole and in order";
    }
  }
  qzbidi_close_printer(handle);
}

TEST(FaultTableControl, ControlRepliesShortOrUnderAnotherCode) {
  EmulatedPrinter emulated("127.0.16.34");
  qzbidi_printer_tag* handle = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  struct {
    const char* fault;
    bool json;  // the decoded form, else the raw one
    int code;
  } cases[] = {
      {"control:0x0D:wrong-code", true, 1006},   {"control:0x0D:wrong-code", false, 1006},
      {"control:0x0D:truncate=100", true, 1006}, {"control:0x0D:truncate=100", false, 0},
      {"control:0x0D:result=9", true, 0},        // the control channel carries no result to look at
      {"control:0x0D:close", true, 1006},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.json ? " JSON" : " raw"));
    vemra::emulator::FaultPlan plan;
    plan.add(vemra::emulator::parseFault(c.fault));
    emulated.emulator().core().setFaults(plan);
    qzbidi_error_tag err{};
    if (c.json) {
      char* text = qzbidictrl_fetch_realtime_status_vemra(handle, &err);
      EXPECT_EQ(text == nullptr, c.code != 0);
      qzbidi_free_string(text);
    } else {
      const qzbidi_bytes_tag bytes = qzbidictrl_fetch_realtime_status_vemra_raw(handle, &err);
      if (c.code == 0) {
        EXPECT_EQ(bytes.size, 100u) << "the payload as received, however short";
      }
      qzbidi_free_bytes(bytes.data);
    }
    EXPECT_EQ(err.code, c.code);
  }
  qzbidi_close_printer(handle);
}

}  // namespace
}  // namespace QzBidi::test
