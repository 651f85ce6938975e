// One printer of the flat printer interface as an object: each method makes
// one interface call (or reads one EEPROM block), converts its arguments and
// parses its JSON result into plain values, and returns the call's error code
// (0 success, else a communication or printer result code). A wrapper is
// opened for one operation and closed right after.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "apps/wizard/qzbidi_functions.h"

namespace vemra::wizard {

// No time in a schedule slot, in both time forms.
inline constexpr std::uint32_t kNoTime = 0xFFFF;
// Room of the schedules: eight circulation times, seven weekdays.
inline constexpr std::size_t kCirculationEntries = 8;
inline constexpr std::size_t kHumidifyWeekdays = 7;
// Firmware versions read by getVersion: nine always, the tenth when reported.
inline constexpr std::size_t kFirmwareVersions = 10;
// Firmware versions of this model's own list, read by the firmware update
// program's getVersion.
inline constexpr std::size_t kVemraFirmwareVersions = 11;

class QzBidiWrap {
 public:
  // Log data receiver: true to go on.
  using LogBlock = std::function<bool(const std::uint8_t* data, std::size_t size)>;

  // Over the real interface (defined with it, in programs that link it).
  QzBidiWrap();
  explicit QzBidiWrap(const QzBidiFunctions& functions) : fns_(functions) {}
  QzBidiWrap(const QzBidiWrap&) = delete;
  QzBidiWrap& operator=(const QzBidiWrap&) = delete;
  ~QzBidiWrap() { close(); }

  int open(const std::string& printerName);
  void close();

  int maintenance();
  int getIdentifiers(std::string& digits18, std::string& serial, std::string& mac);
  // count = keys in the reply; versions of the main board, the maintenance
  // boards (colour, white), message, font and test-print data, the heads
  // (colour, white), the panel, and the bottle (left as it was when the reply
  // has no "bottle_firmware").
  int getVersion(int& count, std::array<std::uint32_t, kFirmwareVersions>& versions);
  // The firmware update program's form, from this model's own list: count =
  // keys in the reply; versions of the main board, actuator boards 1 to 3,
  // message and test-print data, the heads (colour a and b, white a and b)
  // and the panel.
  int getVersion(int& count, std::array<std::uint32_t, kVemraFirmwareVersions>& versions);
  // n components {types[i], flag 0, version, sizes[i], bytes[i]} in one transfer.
  int setFirmware(std::size_t n, const std::uint8_t* types, const std::uint32_t* sizes, std::uint32_t version,
                  const std::uint8_t* const* bytes);
  int setHeadNo(const std::string& serial, int head, int index);
  // The stored V-ratings of the six heads.
  int getVRate(std::uint8_t& color1, std::uint8_t& color2, std::uint8_t& white1, std::uint8_t& white2,
               std::uint8_t& special1, std::uint8_t& special2);
  int setVRate(std::uint32_t value, int head, int index);
  int resetColor();
  int adujstColor(int headA, int headB);
  // Head 0 colour, 1 white, any other special; resolution 1 doubles the
  // values. The flat functions get the head index before the resolution.
  int resetFire(int resolution, int head, int index);
  int adjustFire(int resolution, int head, int index, int c, int m, int y, int k);
  int resetSameHead(int resolution, int head);
  int adjustSameHead(int resolution, int head, int x);
  // The round-trip correction: reset, or forward and reverse values.
  int adjustImpact(bool reset, int forward, int reverse);
  // Sends nothing.
  int setBeltAndHead(int slope, int intercept);
  int setBeltAndHead2(int param1, int param2, int param3, int param4);
  int resetPosition(int resolution);
  int adjustPosition(int resolution, int x, int y);
  // The stored horizontal position correction of slot index (its low byte).
  int getPositionX(int index, std::int8_t& x);
  int getIpAssign(std::uint8_t& assign);
  int setIpAssign(std::uint8_t assign);
  // The host name, none on failure; code receives the result.
  std::optional<std::string> getHostName(int& code);
  int setHostName(const std::string& hostname);
  // Addresses with the first octet in the most significant byte.
  int getIpAddress(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway);
  int setIpAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);
  int getLog(const LogBlock& block);
  int getLocalTime(int& first, long long& utc, long long& elapsed);
  int setLocalTime(std::time_t seconds);
  // Times as hours x 256 + minutes, kNoTime for none; long flags 1 or 0.
  int getCirculationSchedule(std::uint32_t& count, std::span<std::uint32_t, kCirculationEntries> times,
                             std::span<std::uint8_t, kCirculationEntries> longFlags);
  int setCirculationSchedule(std::uint32_t count, std::span<const std::uint32_t, kCirculationEntries> times,
                             std::span<const std::uint8_t, kCirculationEntries> longFlags);
  int getHumidifySchedule(std::uint32_t& count, std::span<std::uint32_t, kHumidifyWeekdays> starts,
                          std::span<std::uint32_t, kHumidifyWeekdays> stops);
  int setHumidifySchedule(std::uint32_t count, std::span<const std::uint32_t, kHumidifyWeekdays> starts,
                          std::span<const std::uint32_t, kHumidifyWeekdays> stops);
  int getHumidifyExtension(std::uint8_t& extension);
  int setHumidifyExtension(std::uint8_t extension);
  int executeCarriageSpeedAdjustment(bool flag);

  const qzbidi_error_tag& error() const { return err_; }

 private:
  // Hands a JSON object result to read, then releases the text. A text that
  // is missing or not a JSON object fails with 1006.
  template <typename Read>
  int readJson(char* text, Read&& read);
  // Reads `length` bytes at `offset` of an EEPROM block; a block too short
  // for them fails with 1006 and reads nothing.
  int readBlock(std::uint32_t block, std::size_t offset, std::size_t length,
                const std::function<void(std::span<const std::uint8_t>)>& read);
  int fail(int code);

  const QzBidiFunctions& fns_;
  qzbidi_printer_tag* printer_ = nullptr;
  qzbidi_error_tag err_{0, nullptr};
};

// Opens a wrapper on the printer, runs call, closes it: the open's code, or
// the call's. With checkOpen false the call is made after a failed open too
// (and meets the missing handle).
int withPrinter(const QzBidiFunctions& functions, const std::string& printer,
                const std::function<int(QzBidiWrap&)>& call, bool checkOpen = true);

// "HH:MM" as hours x 256 + minutes; kNoTime for a text that is not a time of
// day (hours 0 to 23, minutes 0 to 59).
std::uint32_t scheduleTime(std::string_view text);

}  // namespace vemra::wizard
