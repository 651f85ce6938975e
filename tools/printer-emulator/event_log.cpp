// The emulated printer's event log. A record: "EdGe", the time (big-endian
// seconds since 2000), two unused bytes, the payload length, the flags
// (bits 0-2 the kind of an error or warning, bit 2 set for everything else),
// the code as a little-endian word, and the payload padded to whole words.
#include "event_log.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

constexpr std::uint8_t kNotAFault = 0x04;
constexpr std::uint8_t kError = 0x01;
constexpr std::uint8_t kWarning = 0x03;

// Printer-clock seconds of a time of day on the day the log covers.
constexpr std::uint32_t at(int hour, int minute, int second) {
  return static_cast<std::uint32_t>(86400 + hour * 3600 + minute * 60 + second);
}

// A payload filled field by field at byte offsets.
class Payload {
 public:
  explicit Payload(std::size_t length) : bytes_(length, 0) {}
  Payload& be(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return *this;
  }
  Payload& le(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  Payload& u8(std::size_t offset, std::uint8_t value) {
    bytes_.at(offset) = value;
    return *this;
  }
  Payload& text(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(text[i]);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

Payload words(std::initializer_list<std::uint32_t> values) {
  Payload p(4 * values.size());
  std::size_t offset = 0;
  for (const auto v : values) {
    p.be(offset, v);
    offset += 4;
  }
  return p;
}

class LogWriter {
 public:
  void add(std::uint32_t time, std::uint32_t code, const Payload& payload, std::uint8_t flags = kNotAFault) {
    ByteWriter w(out_);
    w.bytes(std::array<std::uint8_t, 4>{'E', 'd', 'G', 'e'});
    w.be32(time);
    w.be16(0);
    w.u8(static_cast<std::uint8_t>(payload.bytes().size()));
    w.u8(flags);
    w.le32(code);
    w.bytes(payload.bytes());
    w.zeros((4 - payload.bytes().size() % 4) % 4);
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Maintenance records: a code and its two payload words.
struct MaintenanceEntry {
  std::uint32_t time, code, value1, value2;
};
constexpr std::array kAfternoonMaintenance = {
    MaintenanceEntry{at(14, 0, 0), 0x0192, 1, 2},          // normal cleaning of the colour heads
    MaintenanceEntry{at(14, 5, 0), 0x0192, 16, 1},         // an operation the report has no name for
    MaintenanceEntry{at(14, 10, 0), 0x6030, 0x01010000, 0xFE000000},  // white heads, 1200 dpi, -2
    MaintenanceEntry{at(14, 11, 0), 0x6030, 0, 0x03000000},           // colour heads, 600 dpi, +3
    MaintenanceEntry{at(14, 12, 0), 0x6030, 0x100, 0},                // a firing reset
    MaintenanceEntry{at(14, 20, 0), 0x6330, 0x0000FF02, 0},           // white/colour aligned -1, 2
    MaintenanceEntry{at(14, 21, 0), 0x6330, 0x01000000, 0},           // an alignment not reported
};
constexpr std::array kEveningMaintenance = {
    MaintenanceEntry{at(14, 50, 0), 0x3030, 172800, 0},       // clock set to 3 January, midnight
    MaintenanceEntry{at(15, 0, 0), 0x6014, 0xC0A80A14, 0},    // address set on the panel
    MaintenanceEntry{at(15, 10, 0), 0x0030, 0x30000, 0},      // printing enabled
    MaintenanceEntry{at(15, 11, 0), 0x0030, 0x10000, 0},      // a switch the report has no line for
    MaintenanceEntry{at(15, 20, 0), 0x4213, 2, 0},            // flushing volume normal
    MaintenanceEntry{at(15, 30, 0), 0x5412, 0xDEAD0001, 2},   // a maintenance part counted
};

}  // namespace

std::vector<std::uint8_t> generatedEventLog() {
  LogWriter log;
  log.add(at(8, 0, 0), 0x0100, words({1}));  // power on
  log.add(at(8, 0, 5), 0x1400, words({0}));  // idle after start-up

  // A job in the newer layout (settings 24 bytes further on than the older
  // layout's), printed whole with purges.
  Payload newer(224);
  newer.be(0, 0x11111111).be(4, 0x22222222).u8(10, 1).u8(11, 1).text(52, "14,16");
  for (std::size_t i = 0; i < 4; ++i) newer.be(60 + 4 * i, 1000).be(108 + 4 * i, 23750000);
  newer.le(182, 946800000).u8(186, 4).u8(187, 7).u8(188, 8).u8(190, 1).u8(193, 2).u8(195, 3);
  newer.u8(196, 1).u8(197, 0xAB).u8(198, 0xCD).u8(199, 0xEF).u8(201, 2).u8(202, 1);
  newer.u8(208, 6).u8(209, 5).u8(210, 0x02).be(216, 1234).be(220, 77);
  log.add(at(8, 0, 10), 0x1690, newer);
  log.add(at(8, 0, 11), 0x0890, Payload(36).text(4, "Shirt \"A\", front"));
  log.add(at(8, 0, 12), 0x1290, Payload(32).be(4, 1).u8(16, 0x04).u8(17, 0xB0).u8(20, 1).u8(21, 1).u8(22, 30));
  log.add(at(8, 0, 13), 0x1490, Payload(20).u8(18, 2));
  log.add(at(8, 1, 0), 0x0091, words({0x11111111, 0x22222222}));
  log.add(at(8, 30, 0), 0x0092, words({4, 1}));
  log.add(at(8, 30, 1), 0x0092, words({4, 2}));
  log.add(at(8, 30, 2), 0x0092, words({4, 0x14}));
  log.add(at(8, 30, 3), 0x0092, words({3, 1}));
  log.add(at(9, 3, 5), 0x0391, Payload(172).be(8, 25).be(12, 40).be(168, 9));

  // A job whose print is cancelled.
  log.add(at(9, 59, 0), 0x1190, Payload(196).be(0, 0x33333333).be(4, 0x44444444));
  log.add(at(9, 59, 1), 0x0890, Payload(36).text(4, "Cancelled"));
  log.add(at(10, 0, 0), 0x0091, words({0x33333333, 0x44444444}));
  log.add(at(10, 5, 0), 0x0291, words({0}));

  // A job in the older layout that measured no ink, only dots.
  Payload older(196);
  older.be(0, 0x55555555).be(4, 0x66666666).u8(10, 1).text(52, "16x20");
  for (std::size_t i = 0; i < 4; ++i) older.be(60 + 4 * i, 25000000);
  older.le(158, 946771200).u8(162, 1).u8(163, 2).u8(164, 3).u8(167, 1).u8(171, 1).u8(178, 2).u8(184, 9).u8(186, 1);
  log.add(at(10, 59, 0), 0x1190, older);
  log.add(at(10, 59, 1), 0x0890, Payload(36).text(4, "Dots"));
  log.add(at(11, 0, 0), 0x0091, words({0x55555555, 0x66666666}));
  log.add(at(11, 0, 30), 0x0191, Payload(136).be(8, 20).be(12, 50));

  // Test prints from the panel: no job, one with a zero id word.
  log.add(at(12, 0, 0), 0x0091, words({0x77777777, 0x88888888}));
  log.add(at(12, 1, 0), 0x0191, Payload(136).be(8, 21));
  log.add(at(12, 30, 0), 0x0091, words({0, 5}));
  log.add(at(12, 31, 0), 0x0191, Payload(136).be(8, 22));

  log.add(at(13, 0, 0), 0x78563412, Payload(4), kError);
  log.add(at(13, 5, 0), 0x01A00000, Payload(4), kWarning);

  for (const auto& m : kAfternoonMaintenance) log.add(m.time, m.code, words({m.value1, m.value2}));
  log.add(at(14, 30, 0), 0x6630, words({0, 1, 0xFFFFFFFB}));  // white heads' V-rating -5
  log.add(at(14, 40, 0), 0x6212, Payload(12).text(0, "FW 1.02,B"));  // firmware from a USB stick
  for (const auto& m : kEveningMaintenance) log.add(m.time, m.code, words({m.value1, m.value2}));
  log.add(at(20, 0, 0), 0x0200, words({0}));  // power off
  // Written after the fact: automatic job deletion switched on at 07:00.
  log.add(at(7, 0, 0), 0x2113, words({0}));
  return log.take();
}

}  // namespace vemra::emulator
