// The flat printer interface's frame against the printer emulator: opening and
// closing, connection interface, maintenance mode accepted and refused, text,
// bytes and value results, and the error record filled in the fixed order.
// Addresses 127.0.16.1 to 127.0.16.19.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "comm/flat_interface.h"
#include "emulated_printer.h"
#include "scripted_link.h"

namespace QzBidi::test {
namespace {

// A text result as a string, released.
std::string Take(char* text) {
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and the next line keeps the null from reaching std::string.
  EXPECT_NE(text, nullptr);
  if (text == nullptr) return {};
  // The copy has to be made before the release, after which text no longer points to anything
  // usable.
  std::string out(text);
  qzbidi_free_string(text);
  return out;
}

// Closes the printer at the end of the scope, also when an ASSERT leaves the test early. Tests
// declare it after the EmulatedPrinter, so the handle is closed while the emulator is still
// running. No error record is passed, so a failed open shows as a null printer.
struct Handle {
  explicit Handle(const std::string& address) : printer(qzbidi_open_network_printer(address.c_str(), nullptr)) {}
  ~Handle() { qzbidi_close_printer(printer); }
  qzbidi_printer_tag* printer;
};

TEST(FlatInterface, OpenRefusesANullNameAndCloseTakesNull) {
  // The record starts with a stale code and text, so the checks see whether the call really wrote
  // to it. For a null argument the code is 1000 and the text is the parameter's name.
  qzbidi_error_tag err{77, "before"};
  EXPECT_EQ(qzbidi_open_printer(nullptr, &err), nullptr);
  EXPECT_EQ(err.code, 1000);
  EXPECT_STREQ(err.what, "printer_name");
  err = {77, "before"};
  EXPECT_EQ(qzbidi_open_network_printer(nullptr, &err), nullptr);
  EXPECT_STREQ(err.what, "printer_name");
  // The error record is optional: without one the refusal shows in the null result alone.
  EXPECT_EQ(qzbidi_open_printer(nullptr, nullptr), nullptr);
  // Closing and each of the release functions must accept null, so that callers can pass on the
  // result of a failed call without checking it first.
  qzbidi_close_printer(nullptr);
  qzbidi_free_string(nullptr);
  qzbidi_free_bytes(nullptr);
  qzbidi_free_eeprom_block_info(nullptr);
  qzbidi_free_eeprom_block_data(nullptr);
}

TEST(FlatInterface, NetworkPrinterAnswersThroughTheFrame) {
  EmulatedPrinter emulated("127.0.16.1");
  Handle handle(emulated.address());
  ASSERT_NE(handle.printer, nullptr);
  qzbidi_error_tag err{77, "before"};
  // A success must also overwrite the record, leaving code 0 and no text in place of the 77 and
  // "before" it started with.
  EXPECT_EQ(qzbidi_get_connection_interface(handle.printer, &err), 2);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(err.what, nullptr);
  EXPECT_EQ(Take(qzbidi_fetch_identifiers(handle.printer, &err)),
            R"({"digits_18_code":"QZX900000000000001","mac_address":"00:0a:1b:2c:3d:4e","serial_number":"VE0000001"})");
  EXPECT_EQ(Take(qzbidi_fetch_serial_number(handle.printer, &err)), "VE0000001");
  EXPECT_EQ(Take(qzbidi_fetch_hostname(handle.printer, &err)), "vemra-emulator");
  EXPECT_EQ(Take(qzbidi_get_device_info(handle.printer, &err)), R"({"device":"unknown","driver":"unknown"})")
      << "a printer opened by address has no queue, so no driver";
  EXPECT_TRUE(qzbidi_is_maintenance_mode_acceptable(handle.printer, &err));
  EXPECT_TRUE(qzbidi_is_maintenance_mode_acceptable(handle.printer, nullptr));
  EXPECT_EQ(qzbidi_fetch_humidify_extension(handle.printer, &err), 1u);
  // The bytes come back by value as a pointer and a size. The data belongs to the caller, who
  // releases it with qzbidi_free_bytes and not with the function for strings.
  const qzbidi_bytes_tag raw = qzbidi_fetch_realtime_status_vemra_raw(handle.printer, &err);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(raw.size, 708u);
  qzbidi_free_bytes(raw.data);
  // Correct answers are not enough: the emulator's journal lists violations for each entry, and
  // one in any of the calls above fails the test with that entry printed.
  for (const auto& entry : emulated.emulator().journal().entries())
    EXPECT_TRUE(entry["violations"].empty()) << entry.dump();
}

TEST(FlatInterface, RefusedMaintenanceModeIsThePrintersCode) {
  // The 4 given to the emulator is the code that must come out in err.code, unchanged and without
  // a text.
  EmulatedPrinter emulated("127.0.16.2", {"refuse-maintenance=4"});
  Handle handle(emulated.address());
  qzbidi_error_tag err{};
  EXPECT_FALSE(qzbidi_is_maintenance_mode_acceptable(handle.printer, &err));
  EXPECT_EQ(err.code, 4);
  EXPECT_EQ(err.what, nullptr);
  // Without a record a refusal is a plain false, which the caller cannot tell from another
  // failure.
  EXPECT_FALSE(qzbidi_is_maintenance_mode_acceptable(handle.printer, nullptr));
  // The refusal is not limited to the question about maintenance mode: fetching the identifiers
  // fails with the same code and returns no text.
  EXPECT_EQ(qzbidi_fetch_identifiers(handle.printer, &err), nullptr);
  EXPECT_EQ(err.code, 4);
}

// Gives the log calls below a valid callback, so that the other argument is the one that is wrong.
bool Ignore(void*, const std::uint8_t*, std::size_t) { return true; }

// Lookup, then arguments: on a queue that does not exist every call that talks
// to the printer is 1001, whatever is wrong with its arguments, NULL pointers
// and times the clock cannot count included.
TEST(FlatInterface, UnknownQueueOpensAndFailsItsFirstCallWith1001) {
  qzbidi_error_tag err{77, "before"};
  // Opening does not look the queue up: it gives a handle and code 0 even for a name that does not
  // exist, and the error waits for the first call that needs the printer.
  qzbidi_printer_tag* printer = qzbidi_open_printer("NoSuchQueue-Vemra", &err);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(err.code, 0);
  // The largest time_t, used for times whose conversion would fail if it were tried before the
  // lookup.
  constexpr time_t kUncountable = std::numeric_limits<time_t>::max();
  struct {
    const char* what;
    // Calls that return a text are wrapped in qzbidi_free_string, so a case that unexpectedly
    // succeeded would not leak.
    std::function<void(qzbidi_error_tag*)> call;
  } cases[] = {
      {"good arguments", [&](auto e) { qzbidi_free_string(qzbidi_fetch_identifiers(printer, e)); }},
      {"V-rating out of range", [&](auto e) { qzbidi_update_v_rating(printer, QZBIDI_PRINT_HEAD_COLOR, 99, e); }},
      {"NULL host name", [&](auto e) { qzbidi_update_hostname(printer, nullptr, e); }},
      {"NULL serial", [&](auto e) { qzbidi_update_print_head_serial_number(printer, 0, nullptr, e); }},
      {"NULL serial, indexed", [&](auto e) { qzbidi_update_print_head_serial_number_with_index(printer, 0, 0, nullptr, e); }},
      {"NULL record", [&](auto e) { qzbidi_store_eeprom_block_data(printer, nullptr, e); }},
      {"NULL callback", [&](auto e) { qzbidi_fetch_log(printer, nullptr, nullptr, e); }},
      {"NULL data", [&](auto e) { qzbidi_start_print(printer, nullptr, 4, e); }},
      {"NULL components", [&](auto e) { qzbidi_update_firmware(printer, nullptr, 2, e); }},
      {"expiration the clock cannot count",
       [&](auto e) { qzbidi_update_polyester_printing_expiration_time(printer, kUncountable, 946684800, e); }},
      {"parts log before 2000",
       [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log(printer, 100, 0, Ignore, nullptr, e)); }},
      {"parts log start the clock cannot count",
       [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log_vemra(printer, kUncountable, 0, Ignore, nullptr, e)); }},
      {"control parts log, NULL callback",
       [&](auto e) { qzbidi_free_string(qzbidictrl_fetch_parts_log(printer, 946684800, 0, nullptr, nullptr, e)); }},
      {"control parts log start the clock cannot count",
       [&](auto e) { qzbidi_free_string(qzbidictrl_fetch_parts_log(printer, kUncountable, 0, Ignore, nullptr, e)); }},
  };
  for (const auto& c : cases) {
    // Reset for each case, or the 1001 left by one call would let the next pass without having
    // written anything.
    err = {77, "before"};
    c.call(&err);
    EXPECT_EQ(err.code, 1001) << c.what;
    EXPECT_EQ(err.what, nullptr) << c.what;
  }
  qzbidi_close_printer(printer);
}

// Guard is called directly with a function that throws, so each mapping is tested without a
// printer that has to fail in the right way.
TEST(FlatInterface, ExceptionsAreMappedInTheFixedOrder) {
  struct Case {
    const char* what;
    std::function<void()> thrown;
    int code;
    const char* text;
  };
  // The library's own errors keep their code, and their text if they have one; a printer's result
  // such as 0x1234 passes through as it is. Memory and system errors get fixed codes with no text.
  // The control time-out falls through to -1 like a thrown int, which is not even a
  // std::exception, and both get the same fixed text.
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, 1007, nullptr},
      {"library error", [] { throw Error(ErrorCode::AccessDenied, "static text"); }, 1004, "static text"},
      {"printer result", [] { throw Error::FromResponseCode(0x1234); }, 0x1234, nullptr},
      {"system error", [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, 1010, nullptr},
      {"control time-out", [] { throw communications::TimeoutException(communications::kTimeoutNoDataToRead); }, -1,
       "Unexpected exception was thrown"},
      {"anything", [] { throw 42; }, -1, "Unexpected exception was thrown"},
  };
  for (const auto& c : cases) {
    qzbidi_error_tag err{};
    // The template argument sets what a failure returns: for char* a null pointer. The return
    // inside the function is there for its type and is not reached, since each case throws first.
    EXPECT_EQ(flat::Guard<char*>(&err, [&]() -> char* {
                c.thrown();
                return nullptr;
              }),
              nullptr);
    EXPECT_EQ(err.code, c.code) << c.what;
    if (c.text == nullptr) {
      EXPECT_EQ(err.what, nullptr) << c.what;
    } else {
      EXPECT_STREQ(err.what, c.text) << c.what;
    }
    flat::Guard<void>(nullptr, [&] { c.thrown(); });  // no record: nothing to fill, nothing thrown
  }
}

TEST(FlatInterface, ControlChannelTimeOutReachesTheCallerAsMinusOne) {
  // Has to outlive the printer: the factory below captures it by reference, and the port that was
  // opened is read back from it.
  LinkScript script;
  script.after = LinkScript::After::Timeout;
  // SystemPrinter gets a factory instead of a connector, so each connector it asks for is a new
  // one that follows the same script.
  auto printer = std::make_unique<SystemPrinter>(
      [&] { return std::make_unique<ScriptedConnector>(script, communications::kNetworkInterface); });
  // Built on the stack and destroyed with the scope, so it must not be given to
  // qzbidi_close_printer.
  qzbidi_printer_tag handle(std::move(printer));
  qzbidi_error_tag err{};
  EXPECT_EQ(qzbidictrl_fetch_live_status_vemra(&handle, &err), nullptr);
  EXPECT_EQ(err.code, -1);
  EXPECT_STREQ(err.what, "Unexpected exception was thrown");
  // Read before the job channel is used, so the port can only come from the control call.
  EXPECT_EQ(script.openedPort, 48001);
  // The job channel turns the same time-out into 1005.
  EXPECT_EQ(qzbidi_fetch_live_status_vemra(&handle, &err), nullptr);
  EXPECT_EQ(err.code, 1005);
}

}  // namespace
}  // namespace QzBidi::test
