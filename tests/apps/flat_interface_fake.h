// A stand-in for the flat printer interface in the wizard programs' tests:
// every call is recorded with its arguments ("update_local_time(1700000000)"),
// and each function answers with what the test scripted for it (an error
// code, a text, a value, EEPROM blocks, log chunks). A NULL handle fails with
// {1000, "printer"} as the real interface does. It counts handles and results
// given out and released, so that a test can see that nothing leaks.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "apps/wizard/qzbidi_functions.h"

namespace vemra::testing {

// Answers the printer interface's functions from scripted maps and records what was asked. The
// code under test gets the table from functions(); most entries lead to a generic thunk, which
// finds the living fake through current(), has record() note the call and settle its error, and
// then picks an answer by result type. Functions that hand out or take back handles, texts and
// blocks, and the log reader, are written by hand so that they can count or call back. The table
// holds plain function pointers, so one fake has to be alive whenever it is used, and only one at
// a time.
class FakeFlatInterface {
 public:
  FakeFlatInterface() { current() = this; }
  ~FakeFlatInterface() { current() = nullptr; }
  FakeFlatInterface(const FakeFlatInterface&) = delete;
  FakeFlatInterface& operator=(const FakeFlatInterface&) = delete;

  static FakeFlatInterface*& current() {
    static FakeFlatInterface* fake = nullptr;
    return fake;
  }

  // The table to hand to the code under test.
  static const wizard::QzBidiFunctions& functions();

  // ---- script ----
  std::map<std::string, int> codes;                         // error code of a function
  // Keys are function names without the qzbidi_ prefix, as in the other maps keyed by name. A text
  // that is not scripted comes back as NULL although the call succeeds.
  std::map<std::string, std::string> texts;                 // text results
  // A function without an entry here answers zero, and so does one that fails.
  std::map<std::string, long long> values;                  // value results
  std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;  // EEPROM blocks
  std::vector<std::vector<std::uint8_t>> logChunks;         // event log pieces

  // ---- record ----
  std::vector<std::string> calls;
  std::vector<bool> logAnswers;  // what the log receiver answered
  int handlesOpen = 0;
  int textsOut = 0;
  int blocksOut = 0;

  // The calls without the open and close around them.
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      // The open is matched by its beginning because its record carries the printer name, as in
      // open_printer("Vemra"); the close is recorded without arguments and compared whole.
      if (c.rfind("open_printer", 0) != 0 && c != "close_printer") out.push_back(c);
    }
    return out;
  }
  // Looks the name up without inserting it; a function with no scripted code succeeds with 0.
  int codeOf(const std::string& name) const {
    const auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
  }

  // ---- argument texts ----
  static std::optional<std::string> describe(qzbidi_error_tag*) { return std::nullopt; }
  static std::optional<std::string> describe(qzbidi_data_callback_t) { return std::nullopt; }
  static std::optional<std::string> describe(void*) { return std::nullopt; }
  // A valid handle is left out and only a NULL one is written, so a call made without a printer
  // stands out in the record.
  static std::optional<std::string> describe(qzbidi_printer_tag* p) {
    return p ? std::nullopt : std::optional<std::string>("null");
  }
  static std::optional<std::string> describe(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
  template <typename T>
  static std::enable_if_t<std::is_arithmetic_v<T>, std::optional<std::string>> describe(T v) {
    return std::to_string(v);
  }
  static std::optional<std::string> describe(const qzbidi_ipv4_address_set_tag& a) {
    auto quad = [](const std::uint8_t* b) {
      return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
             std::to_string(b[3]);
    };
    return quad(a.address) + "/" + quad(a.mask) + "/" + quad(a.gateway);
  }
  static std::optional<std::string> describe(const qzbidi_circulation_schedule_tag& s) {
    std::string out = "count=" + std::to_string(s.count);
    // The count is printed as it was passed, but at most 8 entries are read: a count of 20 gives
    // "count=20" followed by 8 entries, without running further along the array.
    for (int i = 0; i < s.count && i < 8; ++i) {
      out += " " + std::to_string(s.entries[i].hour) + ":" + std::to_string(s.entries[i].minute) + "/" +
             std::to_string(s.entries[i].kind);
    }
    return out;
  }
  static std::optional<std::string> describe(const qzbidi_humidify_schedule_tag& s) {
    std::string out = "count=" + std::to_string(s.count);
    for (int i = 0; i < s.count && i < 7; ++i) {
      const auto& d = s.weekdays[i];
      out += " " + std::to_string(d.weekday) + "@" + std::to_string(d.start_hour) + ":" +
             std::to_string(d.start_minute) + "-" + std::to_string(d.stop_hour) + ":" + std::to_string(d.stop_minute);
    }
    return out;
  }
  static std::optional<std::string> describe(const qzbidi_firmware_tag* f) {
    return f ? "firmware{" + std::to_string(f->type) + "," + std::to_string(f->flag) + "," +
                   std::to_string(f->version) + "," + std::to_string(f->size) + "}"
             : "null";
  }
  static std::optional<std::string> describe(const qzbidi_eeprom_block_data_tag* b) {
    return b ? "block{" + std::to_string(b->size) + "}" : "null";
  }

  // Records a call and fills its error record: the scripted code, or
  // {1000, "printer"} for a NULL handle. Answers whether the call succeeds.
  template <typename... A>
  bool record(const char* name, bool takesPrinter, A... args) {
    // The arguments are described from left to right, so the text keeps their order. With a valid
    // handle, loading block 3 is recorded as load_eeprom_block_data(3), and with a NULL handle as
    // load_eeprom_block_data(null, 3).
    std::string line = name;
    std::string list;
    ((appendArgument(list, describe(args))), ...);
    if (!list.empty()) line += "(" + list + ")";
    // Recorded before the outcome is known, so failed calls appear in the list too.
    calls.push_back(line);
    qzbidi_error_tag* err = nullptr;
    qzbidi_printer_tag* printer = nullptr;
    ((pick(err, printer, args)), ...);
    int code = codeOf(name);
    const char* what = nullptr;
    // A NULL handle outranks any scripted code. open_printer passes false for takesPrinter, as it
    // has no handle yet.
    if (takesPrinter && !printer) code = QZBIDI_ERROR_INVALID_ARGUMENT, what = "printer";
    // Success also writes the record, clearing an error left from an earlier call. A scripted code
    // comes with no text; only the NULL handle names its argument.
    if (err) *err = {code, code ? what : nullptr};
    return code == 0;
  }

  // The caller owns the copy and gives it back through freeString(), whose delete[] matches the
  // new[] here. Only a text really handed out raises textsOut.
  char* textResult(const char* name) {
    const auto it = texts.find(name);
    if (it == texts.end()) return nullptr;
    char* out = new char[it->second.size() + 1];
    std::memcpy(out, it->second.c_str(), it->second.size() + 1);
    ++textsOut;
    return out;
  }

 private:
  static void appendArgument(std::string& list, const std::optional<std::string>& text) {
    if (!text) return;
    if (!list.empty()) list += ", ";
    list += *text;
  }
  template <typename T>
  static void pick(qzbidi_error_tag*& err, qzbidi_printer_tag*& printer, T value) {
    // Picks by exact type at compile time, so the error record and the handle are found wherever
    // they stand in the argument list.
    if constexpr (std::is_same_v<T, qzbidi_error_tag*>) err = value;
    if constexpr (std::is_same_v<T, qzbidi_printer_tag*>) printer = value;
  }
};

namespace fake_flat {

// One generic answer per result kind.
template <typename F>
struct Thunk;
// Takes a function pointer type apart into result and arguments, so that call() gets exactly the
// signature its table entry needs. The name is a template argument because a plain function
// pointer has no room for state.
template <typename R, typename... A>
struct Thunk<R (*)(A...)> {
  template <const char* Name>
  static R call(A... args) {
    auto& fake = *FakeFlatInterface::current();
    constexpr bool takesPrinter = (std::is_same_v<A, qzbidi_printer_tag*> || ...);
    const bool ok = fake.record(Name, takesPrinter, args...);
    if constexpr (std::is_same_v<R, void>) {
      return;
    } else if constexpr (std::is_same_v<R, char*>) {
      return ok ? fake.textResult(Name) : nullptr;
    } else if constexpr (std::is_same_v<R, bool>) {
      return ok;
    } else if constexpr (std::is_pointer_v<R>) {
      return nullptr;  // handles and blocks have answers of their own
    } else {
      const auto it = fake.values.find(Name);
      return ok && it != fake.values.end() ? static_cast<R>(it->second) : R{};
    }
  }
};

// A string literal cannot be a template argument, but a named constant array can, so each function
// name gets one.
#define VEMRA_FAKE_FLAT_NAME(name) inline constexpr char name##_name[] = #name;
VEMRA_WIZARD_QZBIDI_FUNCTIONS(VEMRA_FAKE_FLAT_NAME)
#undef VEMRA_FAKE_FLAT_NAME

// Handles are addresses in this array; what they point at is never read.
inline char handleStorage[1];

// A NULL name is recorded as open_printer(null) and then fails; the error is written after
// record(), which would otherwise leave a success there.
inline qzbidi_printer_tag* openPrinter(const char* name, qzbidi_error_tag* err) {
  auto& fake = *FakeFlatInterface::current();
  if (!fake.record("open_printer", false, name, err)) return nullptr;
  if (!name) {
    if (err) *err = {QZBIDI_ERROR_INVALID_ARGUMENT, "printer_name"};
    return nullptr;
  }
  ++fake.handlesOpen;
  // Every handle is the same address, so open printers can be counted but not told apart.
  return reinterpret_cast<qzbidi_printer_tag*>(handleStorage);
}

// Closing NULL is recorded but does not lower the count, since no handle was given out for it.
inline void closePrinter(qzbidi_printer_tag* printer) {
  auto& fake = *FakeFlatInterface::current();
  fake.calls.push_back("close_printer");
  if (printer) --fake.handlesOpen;
}

inline void freeString(char* text) {
  if (text) --FakeFlatInterface::current()->textsOut;
  delete[] text;
}

struct OwnedBlock {
  qzbidi_eeprom_block_data_tag record{};
  std::vector<std::uint8_t> bytes;
};

inline qzbidi_eeprom_block_data_tag* loadBlock(qzbidi_printer_tag* printer, std::uint32_t block,
                                               qzbidi_error_tag* err) {
  auto& fake = *FakeFlatInterface::current();
  if (!fake.record("load_eeprom_block_data", true, printer, block, err)) return nullptr;
  const auto it = fake.blocks.find(block);
  // A block that is not scripted gives NULL while the error record still says success.
  if (it == fake.blocks.end()) return nullptr;
  auto* owned = new OwnedBlock{{}, it->second};
  owned->record.size = owned->bytes.size();
  // Set only after the bytes were copied into the new object, so the pointer leads to that copy
  // and changing the script later does not disturb a block already handed out.
  owned->record.data = owned->bytes.data();
  owned->record.owner = owned;
  ++fake.blocksOut;
  return &owned->record;
}

inline void freeBlock(qzbidi_eeprom_block_data_tag* record) {
  if (!record) return;
  --FakeFlatInterface::current()->blocksOut;
  // The record is only a part of the allocation; its owner pointer, set in loadBlock(), leads back
  // to the whole object, so the bytes go with it.
  delete static_cast<OwnedBlock*>(record->owner);
}

inline void fetchLog(qzbidi_printer_tag* printer, qzbidi_data_callback_t callback, void* context,
                     qzbidi_error_tag* err) {
  auto& fake = *FakeFlatInterface::current();
  if (!fake.record("fetch_log", true, printer, err)) return;
  bool goOn = true;
  for (const auto& chunk : fake.logChunks) {
    if (!goOn) break;  // no call after the receiver has said stop
    goOn = callback(context, chunk.data(), chunk.size());
    // The answer that stops the reading is kept as well: with three chunks and a stop at the
    // second, logAnswers ends up as true, false.
    fake.logAnswers.push_back(goOn);
  }
}

}  // namespace fake_flat

inline const wizard::QzBidiFunctions& FakeFlatInterface::functions() {
  static const wizard::QzBidiFunctions table = [] {
    wizard::QzBidiFunctions t;
#define VEMRA_FAKE_FLAT_MEMBER(name) \
  t.name = &fake_flat::Thunk<decltype(&::qzbidi_##name)>::template call<fake_flat::name##_name>;
    // Gives each listed function its generic thunk first. The six assignments that follow must
    // stay after it, or the thunks would overwrite the handwritten versions.
    VEMRA_WIZARD_QZBIDI_FUNCTIONS(VEMRA_FAKE_FLAT_MEMBER)
#undef VEMRA_FAKE_FLAT_MEMBER
    t.open_printer = &fake_flat::openPrinter;
    t.close_printer = &fake_flat::closePrinter;
    t.free_string = &fake_flat::freeString;
    t.load_eeprom_block_data = &fake_flat::loadBlock;
    t.free_eeprom_block_data = &fake_flat::freeBlock;
    t.fetch_log = &fake_flat::fetchLog;
    return t;
  }();
  return table;
}

}  // namespace vemra::testing
