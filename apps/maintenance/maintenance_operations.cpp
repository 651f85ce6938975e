// The maintenance operations over the printer wrapper and the print system,
// with their demo values.
#include "apps/maintenance/maintenance_operations.h"

#include <memory>

#include "apps/maintenance/error_messages.h"
#include "apps/wizard/localize.h"
#include "platform/folders.h"
#include "platform/property_list.h"

namespace vemra::mainte {
namespace {

using wizard::kNoTime;
using wizard::QzBidiWrap;

// The six heads of the firing, V-rating and serial-number operations.
struct Head {
  // This number and index go unchanged to the wrapper's head calls as the group and head
  // arguments.
  int group;  // 0 colour, 1 white, 2 special
  int index;  // within the group
  // Name of the test pattern that resetFireAndSendCheckFire sends once this head's reset has
  // succeeded.
  const char* firingPattern;
};
// A page's head number is the position in this table, so the order is a contract: head 3, for
// example, is group 1, index 1, pattern "FireWhite2". getVRate hands back its six values in the
// same order, so rows must not be rearranged.
constexpr std::array<Head, 6> kHeads = {{{0, 0, "FireColor1"},
                                         {0, 1, "FireColor2"},
                                         {1, 0, "FireWhite1"},
                                         {1, 1, "FireWhite2"},
                                         {2, 0, "FireSpecial1"},
                                         {2, 1, "FireSpecial2"}}};
// Indexed by head group, with the same numbering as Head::group.
constexpr std::array<const char*, 3> kAlignmentPatterns = {"SameColor", "SameWhite", "SameSpecial"};

// The operations always pass resolution 1 to the adjustment calls.
constexpr int kResolution = 1;

// A page's head number, or none for one outside the table.
const Head* headAt(int head) {
  // The size is cast to int so that the comparison stays signed, and a negative head is refused
  // before the cast to an unsigned index could turn it into a huge one. The pointer refers to the
  // constant table and stays valid for good.
  return head >= 0 && head < static_cast<int>(kHeads.size()) ? &kHeads[static_cast<std::size_t>(head)] : nullptr;
}

}  // namespace

// The hour sits in bits 8 to 15 and the minute in bits 0 to 7. 9:30 arrives as 9 x 256 + 30 = 2334
// and becomes 930. The no-time marker is tested first, because the arithmetic would otherwise turn
// it into an ordinary number.
std::uint32_t toHourMinute(std::uint32_t slot) {
  return slot == kNoTime ? kNoTime : ((slot >> 8) & 0xFF) * 100 + (slot & 0xFF);
}

// The reverse of toHourMinute: 1830 splits into 18 and 30 and gives 18 x 256 + 30 = 4638. Hours
// are kept to two digits but not checked against 23, nor minutes against 59, so callers must pass
// real times of day.
std::uint32_t toSlot(std::uint32_t hourMinute) {
  return hourMinute == kNoTime ? kNoTime : ((hourMinute / 100) % 100) * 256 + hourMinute % 100;
}

// Everything but the pause is held by reference and must outlive this object. The pause is moved
// in and may be empty, in which case the demo log runs without waiting.
MaintenanceOperations::MaintenanceOperations(MaintenanceState& state, const wizard::QzBidiFunctions& flat,
                                             const wizard::PrintServices& print, const wizard::StringTable& strings,
                                             wizard::AlertPresenter& alerts, Pause pause)
    : state_(state), flat_(flat), print_(print), strings_(strings), alerts_(alerts), pause_(std::move(pause)) {}

// Clears posBack along with the three done marks, so the next position check prints "SetPos1"
// again. Demo mode, the chosen printer and its type are kept.
void MaintenanceOperations::resetAllDone() {
  state_.posBack = state_.fireDone = state_.sameDone = state_.vrateDone = 0;
}

// Goes through the print system rather than the bidirectional wrapper. Callers invoke it only
// after their withPrinter call has returned, never from inside the lambda.
int MaintenanceOperations::send(const char* pattern) {
  return wizard::QzPrinter::sendData(state_.printer, pattern, print_);
}

// In demo mode the print system is not asked at all, so real queues never appear beside the
// virtual printer.
std::map<std::string, QZX_PRINTER_TYPE> MaintenanceOperations::getPrinterList() const {
  if (state_.demoMode) return {{kVirtualPrinter, kVirtualPrinterType}};
  return wizard::QzPrinter::getList(print_);
}

// Read from the file at every call and not affected by demo mode. A missing value and a stored 0
// look the same to the caller.
int MaintenanceOperations::getDriverCustom() const {
  const auto mode = platform::propertyListInteger(platform::driverFolder() + "Vemra.plist", "SetupMode");
  return mode ? static_cast<int>(*mode) : 0;
}

int MaintenanceOperations::isOnline() {
  if (state_.demoMode) return 0;
  return withPrinter([](QzBidiWrap& w) { return w.maintenance(); });
}

int MaintenanceOperations::isMainVersion(std::uint32_t minimum) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) {
    int count = 0;
    std::array<std::uint32_t, wizard::kFirmwareVersions> versions{};
    const int code = w.getVersion(count, versions);
    // A failed read must return here: the array starts as zeros, so going on would report any
    // minimum above 0 as firmware that is too old.
    if (code != 0) return code;
    // Only the first version counts, and an equal one passes: with a minimum of 300, 299 gives
    // kFirmwareTooOld and 300 gives 0.
    return versions[0] < minimum ? kFirmwareTooOld : 0;
  });
}

// A failed reset returns its code before anything is printed, so the user never judges a pattern
// made with values that should have been cleared. Without reset, the pattern shows the current
// adjustment.
int MaintenanceOperations::resetColorAndSendCheckColor(bool reset) {
  if (state_.demoMode) return 0;
  if (reset) {
    const int code = withPrinter([](QzBidiWrap& w) { return w.resetColor(); });
    if (code != 0) return code;
  }
  return send("ColorAdjust");
}

int MaintenanceOperations::adjustColor(int value) {
  if (state_.demoMode) return 0;
  // One page value drives both arguments in opposite directions: 3 is sent as 3 and -3.
  return withPrinter([&](QzBidiWrap& w) { return w.adujstColor(value, -value); });
}

// Head 4, for example, resets group 2, index 0 and then prints "FireSpecial1"; the pattern is
// skipped if the reset fails. The head is checked after the demo test, so demo mode succeeds for
// any number while a real printer is not contacted for an unknown one.
int MaintenanceOperations::resetFireAndSendCheckFire(int head) {
  if (state_.demoMode) return 0;
  const Head* h = headAt(head);
  if (!h) return QZBIDI_ERROR_INVALID_ARGUMENT;
  const int code = withPrinter([&](QzBidiWrap& w) { return w.resetFire(kResolution, h->group, h->index); });
  return code != 0 ? code : send(h->firingPattern);
}

int MaintenanceOperations::adjustFire(int head, int value) {
  if (state_.demoMode) return 0;
  const Head* h = headAt(head);
  if (!h) return QZBIDI_ERROR_INVALID_ARGUMENT;
  // Only the last argument carries the correction; the three before it are sent as 0. Head 1 with
  // value 5 becomes group 0, index 1, 0, 0, 0, 5.
  return withPrinter([&](QzBidiWrap& w) { return w.adjustFire(kResolution, h->group, h->index, 0, 0, 0, value); });
}

int MaintenanceOperations::sendCheckPos(bool reset) {
  if (state_.demoMode) return 0;
  if (reset) {
    const int code = withPrinter([](QzBidiWrap& w) { return w.resetPosition(kResolution); });
    if (code != 0) return code;
  }
  // The choice comes from shared state, so setPosBack must be called before this; any value other
  // than 0 selects the second pattern.
  return send(state_.posBack != 0 ? "SetPos2" : "SetPos1");
}

int MaintenanceOperations::adjustPos(int x, int y) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.adjustPosition(kResolution, x, y); });
}

int MaintenanceOperations::getPositionX(std::int8_t& x) {
  if (state_.demoMode) {
    x = 0;
    return 0;
  }
  return withPrinter([&](QzBidiWrap& w) { return w.getPositionX(0, x); });
}

int MaintenanceOperations::sendCheckSameHead(int group, bool reset) {
  if (state_.demoMode) return 0;
  if (reset) {
    const int code = withPrinter([&](QzBidiWrap& w) { return w.resetSameHead(kResolution, group); });
    if (code != 0) return code;
  }
  // Any group other than 0 and 1 takes the last pattern, which keeps the index within the three
  // entries. The group itself goes to the reset unchanged.
  return send(kAlignmentPatterns[group == 0 ? 0 : group == 1 ? 1 : 2]);
}

int MaintenanceOperations::adjustSameHead(int group, int value) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.adjustSameHead(kResolution, group, value); });
}

int MaintenanceOperations::getAssign(std::uint8_t& assign) {
  if (state_.demoMode) {
    assign = 0;
    return 0;
  }
  return withPrinter([&](QzBidiWrap& w) { return w.getIpAssign(assign); });
}

int MaintenanceOperations::setAssign(std::uint8_t assign) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setIpAssign(assign); });
}

// Two results come back: the name, and the outcome through code. Callers need to look at both, as
// the name can be absent.
std::optional<std::string> MaintenanceOperations::getHostname(int& code) {
  if (state_.demoMode) {
    code = 0;
    return "VEMRA";
  }
  std::optional<std::string> name;
  // withPrinter passes on only an integer, so the name leaves the lambda through the captured
  // variable and stays empty if the lambda does not run.
  code = withPrinter([&](QzBidiWrap& w) {
    int result = 0;
    name = w.getHostName(result);
    return result;
  });
  return name;
}

int MaintenanceOperations::setHostname(const std::string& hostname) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setHostName(hostname); });
}

int MaintenanceOperations::getAddress(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway) {
  if (state_.demoMode) {
    address = 0xC0A80000;  // 192.168.0.0
    mask = 0xFFFFFF00;     // 255.255.255.0
    gateway = 0xCAA800FE;  // 202.168.0.254
    return 0;
  }
  return withPrinter([&](QzBidiWrap& w) { return w.getIpAddress(address, mask, gateway); });
}

int MaintenanceOperations::setAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setIpAddress(address, mask, gateway); });
}

// Takes ownership of the staged file, which is therefore gone when this returns, whatever the
// outcome. The file gets its final name only through CommitNew, after the whole transfer has
// succeeded.
int MaintenanceOperations::getLog(std::unique_ptr<platform::StagedFile> file,
                                  const std::function<bool(int)>& callback) {
  if (state_.demoMode) {
    // Imitates a transfer's progress: 42002 blocks with 50 microseconds each make at least 2.1
    // seconds when a pause function was given.
    for (int i = 0; i < kDemoLogBlocks; ++i) {
      callback(0);
      if (pause_) pause_(std::chrono::microseconds(50));
    }
    // A missing file is accepted in demo mode, unlike in a real transfer; a file that cannot be
    // put in place is still reported as an error.
    return file && !file->CommitNew() ? QZBIDI_ERROR_OS_ERROR : 0;
  }
  // No log without its file, even if the page checked before.
  if (!file || file->Descriptor() < 0) return QZBIDI_ERROR_OS_ERROR;
  // Tells a failed write apart from a stop asked for by the callback, since both end the transfer
  // by returning false.
  bool written = true;
  int code = withPrinter(
      [&](QzBidiWrap& w) {
        return w.getLog([&](const std::uint8_t* data, std::size_t size) {
          // A chunk that does not reach the file ends the transfer: the log
          // would be incomplete.
          if (size > 0 && (!data || !file->Write({reinterpret_cast<const char*>(data), size}))) {
            written = false;
            return false;
          }
          // An empty chunk skips the write but still reaches the callback, so the page can stop
          // the transfer there too.
          return callback(0);
        });
      },
      false);
  // Only a success code is replaced; an error reported by the transfer itself is kept, as it says
  // more about the cause. This must come before the commit, or an incomplete log would take the
  // final name.
  if (code == 0 && !written) code = QZBIDI_ERROR_OS_ERROR;
  // Whatever was put at the name since the page's check is neither replaced
  // nor removed: the log is then not where the page says, a failed save.
  if (code == 0 && !file->CommitNew()) code = QZBIDI_ERROR_OS_ERROR;
  return code;
}

std::string MaintenanceOperations::getSerialCode(int& code) {
  if (state_.demoMode) {
    code = 0;
    return "A0000000";
  }
  std::string digits, serial, mac;
  // The wrapper delivers three identifiers in one call; just the serial is handed on. The caller
  // must check code before using the returned text.
  code = withPrinter([&](QzBidiWrap& w) { return w.getIdentifiers(digits, serial, mac); });
  return serial;
}

int MaintenanceOperations::setHeadNo(const std::string& serial, int head) {
  if (state_.demoMode) return 0;
  const Head* h = headAt(head);
  if (!h) return QZBIDI_ERROR_INVALID_ARGUMENT;
  // Reported like every other setting: a head whose number the printer did
  // not take must not count as done.
  return withPrinter([&](QzBidiWrap& w) { return w.setHeadNo(serial, h->group, h->index); });
}

// The values are read as bytes into a local array and copied out only on success, so after a
// failure the caller's six variables keep what they held.
int MaintenanceOperations::getVRate(int& color1, int& color2, int& white1, int& white2, int& special1,
                                    int& special2) {
  if (state_.demoMode) {
    color1 = color2 = 6;
    white1 = white2 = 9;
    special1 = special2 = 12;
    return 0;
  }
  std::array<std::uint8_t, 6> v{};
  const int code = withPrinter([&](QzBidiWrap& w) { return w.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]); });
  if (code == 0) color1 = v[0], color2 = v[1], white1 = v[2], white2 = v[3], special1 = v[4], special2 = v[5];
  return code;
}

// The value is converted to unsigned, so it must not be negative: -1 would be sent as 4294967295.
int MaintenanceOperations::setVRate(int value, int head) {
  if (state_.demoMode) return 0;
  const Head* h = headAt(head);
  if (!h) return QZBIDI_ERROR_INVALID_ARGUMENT;
  return withPrinter(
      [&](QzBidiWrap& w) { return w.setVRate(static_cast<std::uint32_t>(value), h->group, h->index); });
}

int MaintenanceOperations::resetFeedAndSendCheckFeed1() {
  if (state_.demoMode) return 0;
  // The first argument makes this call a reset, with both corrections 0; adjustFeed makes the same
  // call with false and real values. The first pattern is printed only after the reset succeeded.
  const int code = withPrinter([](QzBidiWrap& w) { return w.adjustImpact(true, 0, 0); });
  return code != 0 ? code : send("PlatenFeeding1");
}

int MaintenanceOperations::sendCheckFeed2() {
  if (state_.demoMode) return 0;
  return send("PlatenFeeding2");
}

int MaintenanceOperations::adjustFeed(int forward, int reverse) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.adjustImpact(false, forward, reverse); });
}

int MaintenanceOperations::setBeltAndHead(int slope, int intercept) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setBeltAndHead(slope, intercept); });
}

int MaintenanceOperations::setBeltAndHead2(int param1, int param2, int param3, int param4) {
  if (state_.demoMode) return 0;
  // Keeps the low eight bits as a signed number: -5 stays -5, but 200 becomes -56. Values outside
  // -128 to 127 therefore change without an error.
  const auto low = [](int v) { return static_cast<int>(static_cast<std::int8_t>(v)); };
  return withPrinter(
      [&](QzBidiWrap& w) { return w.setBeltAndHead2(low(param1), low(param2), low(param3), low(param4)); });
}

int MaintenanceOperations::getLocalTime(int& first, long long& utc, long long& elapsed) {
  if (state_.demoMode) {
    first = 0, utc = 0, elapsed = 0;
    return 0;
  }
  return withPrinter([&](QzBidiWrap& w) { return w.getLocalTime(first, utc, elapsed); });
}

int MaintenanceOperations::setLocalTime(std::time_t seconds) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setLocalTime(seconds); });
}

int MaintenanceOperations::getCirculationSchedule(std::uint32_t& count,
                                                  std::span<std::uint32_t, wizard::kCirculationEntries> times,
                                                  std::span<std::uint8_t, wizard::kCirculationEntries> longFlags) {
  if (state_.demoMode) {
    // Already in the hours x 100 + minutes form the pages use, so this branch needs no conversion.
    constexpr std::array<std::uint32_t, 6> kDemoTimes = {0, 300, 600, 900, 1200, 1800};
    count = kDemoTimes.size();
    std::copy(kDemoTimes.begin(), kDemoTimes.end(), times.begin());
    // Only this flag and the first six times are written; the remaining entries keep the caller's
    // contents, so they must be read only up to count.
    longFlags[0] = 1;
    return 0;
  }
  const int code = withPrinter([&](QzBidiWrap& w) { return w.getCirculationSchedule(count, times, longFlags); });
  if (code == 0) {
    // The count is filled in by the wrapper, so the loop is also bounded by the array size.
    // Entries past the count are not converted.
    for (std::uint32_t i = 0; i < count && i < times.size(); ++i) {
      times[i] = toHourMinute(times[i]);
      // Any nonzero flag becomes 1, so pages can compare flags directly.
      longFlags[i] = longFlags[i] != 0;
    }
  }
  return code;
}

int MaintenanceOperations::setCirculationSchedule(std::uint32_t count,
                                                  std::span<std::uint32_t, wizard::kCirculationEntries> times,
                                                  std::span<const std::uint8_t, wizard::kCirculationEntries> longFlags) {
  // Limits the count before the loop below uses it as an index; entries beyond the limit are
  // dropped without an error.
  count = std::min<std::uint32_t>(count, wizard::kCirculationEntries);
  // Runs before the demo test, so the caller's array is in transfer form afterwards in both modes,
  // and also after a failure. It must be refilled before a retry: 930 becomes 2334, and a second
  // conversion would read that as 23:34 and give 5922.
  for (std::uint32_t i = 0; i < count; ++i) times[i] = toSlot(times[i]);
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setCirculationSchedule(count, times, longFlags); }, false);
}

// Resets by sending a schedule with zero entries. The arrays are there because the call takes
// spans of fixed length.
int MaintenanceOperations::resetCirculationSchedule() {
  if (state_.demoMode) return 0;
  const std::array<std::uint32_t, wizard::kCirculationEntries> times{};
  const std::array<std::uint8_t, wizard::kCirculationEntries> flags{};
  return withPrinter([&](QzBidiWrap& w) { return w.setCirculationSchedule(0, times, flags); }, false);
}

int MaintenanceOperations::getHumidifySchedule(std::uint32_t& count,
                                               std::span<std::uint32_t, wizard::kHumidifyWeekdays> starts,
                                               std::span<std::uint32_t, wizard::kHumidifyWeekdays> stops) {
  if (state_.demoMode) {
    count = wizard::kHumidifyWeekdays;
    for (std::size_t d = 0; d < wizard::kHumidifyWeekdays; ++d) {
      // Days 1, 3 and 6 run from 9:00 to 18:00; the other days have no time at either end.
      const bool runs = d == 1 || d == 3 || d == 6;
      starts[d] = runs ? 900 : kNoTime;
      stops[d] = runs ? 1800 : kNoTime;
    }
    return 0;
  }
  const int code = withPrinter([&](QzBidiWrap& w) { return w.getHumidifySchedule(count, starts, stops); });
  if (code == 0) {
    // All weekdays are converted whatever the count says, unlike the circulation times. Days
    // without a time pass through unchanged.
    for (auto& t : starts) t = toHourMinute(t);
    for (auto& t : stops) t = toHourMinute(t);
  }
  return code;
}

int MaintenanceOperations::setHumidifySchedule(std::uint32_t count,
                                               std::span<std::uint32_t, wizard::kHumidifyWeekdays> starts,
                                               std::span<std::uint32_t, wizard::kHumidifyWeekdays> stops) {
  count = std::min<std::uint32_t>(count, wizard::kHumidifyWeekdays);
  // Start and stop of a day are converted together, in place and before the demo test, so here too
  // the caller must refill both arrays before calling again.
  for (std::uint32_t d = 0; d < count; ++d) {
    starts[d] = toSlot(starts[d]);
    stops[d] = toSlot(stops[d]);
  }
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setHumidifySchedule(count, starts, stops); }, false);
}

int MaintenanceOperations::resetHumidifySchedule() {
  if (state_.demoMode) return 0;
  const std::array<std::uint32_t, wizard::kHumidifyWeekdays> none{};
  // One zeroed array can serve as both starts and stops because the count is 0 and it is constant.
  return withPrinter([&](QzBidiWrap& w) { return w.setHumidifySchedule(0, none, none); }, false);
}

int MaintenanceOperations::getHumidifyExtension(std::uint8_t& extension) {
  if (state_.demoMode) {
    extension = 1;
    return 0;
  }
  return withPrinter([&](QzBidiWrap& w) { return w.getHumidifyExtension(extension); });
}

int MaintenanceOperations::setHumidifyExtension(std::uint8_t extension) {
  if (state_.demoMode) return 0;
  return withPrinter([&](QzBidiWrap& w) { return w.setHumidifyExtension(extension); });
}

int MaintenanceOperations::adjustCRSpeed() {
  if (state_.demoMode) return 0;
  return withPrinter([](QzBidiWrap& w) { return w.executeCarriageSpeedAdjustment(true); }, false);
}

// A code without a text key still raises the alert, with no key passed and the number alone to
// identify the problem.
void MaintenanceOperations::showAlert(int code) {
  const auto key = getErrMsg(code);
  wizard::showCodeAlert(alerts_, strings_, key ? std::optional(idsKey(*key)) : std::nullopt, code);
}

// Lets a page pass on any operation's result directly: 0 shows nothing, and every other code,
// positive or negative, is shown.
void MaintenanceOperations::showAlertIf(int code) {
  if (code != 0) showAlert(code);
}

}  // namespace vemra::mainte
