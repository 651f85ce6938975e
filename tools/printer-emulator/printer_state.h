// Everything the emulated printer remembers between requests: settings that
// update commands change and fetch commands read back, firmware, EEPROM blocks,
// head data, adjustments, status values, logs and the print jobs it received.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vemra::emulator {

// Which printer the emulator plays: it decides the firmware-version list, the
// parts-log reply code and the device ID's model name.
enum class Model : std::uint8_t { Vemra, Older, Lumbo };

struct EepromBlock {
  std::uint32_t header0 = 0;  // the block id
  std::uint32_t header1 = 0;
  std::vector<std::uint8_t> data;
};

// One firmware component taken over by the last transfer, active after a restart.
struct FirmwareComponent {
  std::uint32_t type = 0;
  std::uint32_t version = 0;
  std::uint32_t size = 0;
  std::uint32_t checksum = 0;
};

struct CirculationEntry {
  std::uint8_t kind = 1;  // 1 normal, 2 long
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
};

struct HumidifyEntry {
  std::uint8_t weekday = 0;
  std::uint8_t startHour = 0xFF, startMinute = 0xFF, endHour = 0xFF, endMinute = 0xFF;
};

struct InkCartridge {
  std::uint32_t exists = 1;
  std::uint32_t status = 0;    // 0 normal
  std::uint32_t capacity = 2;  // 500 cc pouch
  std::uint64_t remain = 400;
};

// A print-data stream received on the raw port.
struct PrintJobSeen {
  std::string name;
  std::uint32_t jobId = 0;
  std::uint64_t size = 0;
  unsigned layers = 0;
  bool valid = false;  // its envelope passed every check
};

// The printer as a USB device: what its descriptors say and how its printer
// interface is laid out.
struct UsbIdentity {
  std::uint16_t vendorId = 0x3C4A;
  std::uint16_t productId = 0x0108;
  std::uint16_t packetSize = 512;           // of both bulk endpoints
  std::vector<std::uint16_t> languages{0x0409};  // string descriptor 0
  // False: the interface's first setting has no endpoints and setting 1 holds
  // the bulk pair (a layout some printers have).
  bool endpointsOnFirstSetting = true;
  // Sent in the device ID reply's length field instead of the true length.
  std::optional<std::uint16_t> deviceIdLength;
};

struct PrinterState {
  Model model = Model::Vemra;

  // Identity.
  std::string manufacturer = "Zorvane";
  std::string modelName = "Vemra";
  std::string digits18Code = "QZX900000000000001";
  std::string serialNumber = "VE0000001";
  std::array<std::uint8_t, 6> macAddress{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

  // Network settings: stored and reported, never used as addresses.
  std::string hostName = "vemra-emulator";
  std::uint32_t ipConfiguration = 0;
  std::array<std::uint8_t, 12> ipv4{192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 1};

  // Schedules and clock.
  std::vector<CirculationEntry> circulation;  // empty: no circulation
  std::vector<HumidifyEntry> humidify;        // empty: no humidifying
  std::uint8_t humidifyExtension = 1;
  std::int64_t clockOffset = 0;  // printer clock minus host clock, seconds
  // The host clock, seconds since 1970, held still in place of the system
  // clock (replies that carry the time come out the same on every run).
  std::optional<std::int64_t> hostClock;
  std::int32_t utcOffset = 0;    // the printer's zone, seconds east of UTC
  std::uint32_t polyesterExpiration = 0;  // printer clock
  std::uint32_t polyesterSetAt = 0;       // printer clock

  // Firmware: version per component identifier (0x0100 main ... 0x0800 bottle).
  std::map<std::uint16_t, std::uint32_t> firmwareVersions;
  std::vector<FirmwareComponent> pendingFirmware;

  std::map<std::uint32_t, EepromBlock> eeprom;
  // Head data keyed by (head group << 8 | head index).
  std::map<std::uint16_t, std::uint32_t> vRatings;
  std::map<std::uint16_t, std::string> headSerials;
  // Adjustment payloads as received, keyed by a text naming command and target.
  std::map<std::string, std::vector<std::uint8_t>> adjustments;
  std::uint32_t lastPushButton = 0;
  // Configuration requests taken on the control port, by code.
  std::map<std::uint16_t, std::uint32_t> configureRequests;
  std::uint32_t startPrintCount = 0;
  std::vector<std::uint8_t> lastStartPrint;

  // Status block values by JSON key (dotted for sub-records, [i] for list entries).
  std::map<std::string, std::int64_t, std::less<>> statusNumbers;
  std::map<std::string, std::string, std::less<>> statusTexts;
  std::array<InkCartridge, 6> cartridges{};  // black, yellow, cyan, magenta, white12, white34

  // Logs.
  std::vector<std::uint8_t> eventLog;
  std::size_t eventLogChunk = 1024;  // data bytes per 0x06 record
  std::vector<std::uint8_t> partsLog;  // empty: generated from partsLogEntries
  unsigned partsLogEntries = 24;

  std::deque<PrintJobSeen> printJobs;  // newest first

  UsbIdentity usb;
};

inline constexpr std::size_t kRememberedPrintJobs = 8;

// A printer in a plausible idle state with firmware, EEPROM blocks and logs.
PrinterState defaultPrinterState(Model model);

// Parts-log data of entries from `since` on (printer clock), at most `count` (0: all).
std::vector<std::uint8_t> partsLogData(const PrinterState& state, std::uint32_t since, std::uint32_t count);

// The IEEE 1284 device ID text of the printer.
std::string ieee1284DeviceId(const PrinterState& state);

// Firmware identifiers a component type updates (type t: identifiers t << 8 to t << 8 | 0xFF).
bool firmwareIdBelongsToType(std::uint16_t id, std::uint32_t type);

// The host clock now (the state's, when it holds one), seconds since 1970.
std::int64_t hostSecondsNow(const PrinterState& state);
// The printer clock now: seconds since 2000-01-01 UTC plus the state's offset.
std::uint32_t printerClockNow(const PrinterState& state);

}  // namespace vemra::emulator
