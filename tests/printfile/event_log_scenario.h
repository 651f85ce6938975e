// Test helper: the event log of one printer day (2 January 2000 by the
// printer clock), written record by record, whose three reports are the
// hand-written files in golden/event_log_*.csv. It holds a finished print
// of a newer-layout job with purges, a cancelled print, a finished print of
// an older-layout job with ink estimated from dot counts, print starts
// without a job and with a zero job id, an error and a warning, and
// maintenance events (cleaning, firing adjustments, alignment, V-rating,
// a firmware update over USB, clock, address and settings changes).
#pragma once

#include "printfile/event_log_builder.h"

namespace vemra::testing {

// Printer-clock seconds of a time of day on 2 January 2000.
constexpr std::uint32_t OnDay2(int hours, int minutes, int seconds) {
  return static_cast<std::uint32_t>(86400 + hours * 3600 + minutes * 60 + seconds);
}

inline LogBytes DayOfEvents() {
  EventLogBuilder log;
  log.words(OnDay2(8, 0, 0), 0x0100, {1});
  log.raw({'j', 'u', 'n', 'k'});
  log.words(OnDay2(8, 0, 5), 0x1400, {0});

  // A job in the newer layout, settings 24 bytes beyond the older ones.
  LogPayload newer(224);
  newer.word(0, 0x11111111).word(1, 0x22222222).byte(10, 1).byte(11, 1).text(52, "14,16");
  for (std::size_t i = 0; i < 4; ++i) newer.be32(60 + 4 * i, 1000).be32(108 + 4 * i, 23750000);
  newer.le32(182, 946800000);  // a POSIX time: 2 January 2000, 08:00:00
  newer.byte(186, 4).byte(187, 7).byte(188, 8).byte(190, 1).byte(191, 0).byte(193, 2).byte(195, 3);
  newer.byte(196, 1).byte(197, 0xAB).byte(198, 0xCD).byte(199, 0xEF).byte(201, 2).byte(202, 1);
  newer.byte(208, 6).byte(209, 5).byte(210, 0x02).be32(216, 1234).be32(220, 77);
  log.record(OnDay2(8, 0, 10), 0x1690, newer);
  log.record(OnDay2(8, 0, 11), 0x0890, LogPayload(36).text(4, "Shirt \"A\", front"));
  LogPayload layer(32);
  layer.word(1, 1).byte(16, 0x04).byte(17, 0xB0).byte(20, 1).byte(21, 1).byte(22, 30);
  log.record(OnDay2(8, 0, 12), 0x1290, layer);
  log.record(OnDay2(8, 0, 13), 0x1490, LogPayload(20).byte(18, 2));
  log.words(OnDay2(8, 1, 0), 0x0091, {0x11111111, 0x22222222});
  log.words(OnDay2(8, 30, 0), 0x0092, {4, 1});
  log.words(OnDay2(8, 30, 1), 0x0092, {4, 2});
  log.words(OnDay2(8, 30, 2), 0x0092, {4, 0x14});
  log.words(OnDay2(8, 30, 3), 0x0092, {3, 1});
  log.record(OnDay2(9, 3, 5), 0x0391, LogPayload(172).word(2, 25).word(3, 40).word(42, 9));

  // A job whose print is cancelled.
  log.record(OnDay2(9, 59, 0), 0x1190, LogPayload(196).word(0, 0x33333333).word(1, 0x44444444));
  log.record(OnDay2(9, 59, 1), 0x0890, LogPayload(36).text(4, "Cancelled"));
  log.words(OnDay2(10, 0, 0), 0x0091, {0x33333333, 0x44444444});
  log.words(OnDay2(10, 5, 0), 0x0291, {0});

  // A job in the older layout whose ink comes from its dot counts.
  LogPayload older(196);
  older.word(0, 0x55555555).word(1, 0x66666666).byte(10, 1).text(52, "16x20");
  for (std::size_t i = 0; i < 4; ++i) older.be32(60 + 4 * i, 25000000);
  older.le32(158, 946771200);  // 2 January 2000, 00:00:00
  older.byte(162, 1).byte(163, 2).byte(164, 3).byte(167, 1).byte(171, 1).byte(178, 2).byte(184, 9).byte(186, 1);
  log.record(OnDay2(10, 59, 0), 0x1190, older);
  log.record(OnDay2(10, 59, 1), 0x0890, LogPayload(36).text(4, "Dots"));
  log.words(OnDay2(11, 0, 0), 0x0091, {0x55555555, 0x66666666});
  log.record(OnDay2(11, 0, 30), 0x0191, LogPayload(136).word(2, 20).word(3, 50));

  // Print starts that no job record announced, one with a zero id word.
  log.words(OnDay2(12, 0, 0), 0x0091, {0x77777777, 0x88888888});
  log.record(OnDay2(12, 1, 0), 0x0191, LogPayload(136).word(2, 21));
  log.words(OnDay2(12, 30, 0), 0x0091, {0, 5});
  log.record(OnDay2(12, 31, 0), 0x0191, LogPayload(136).word(2, 22));

  // An error (kind 1) and a warning (kind 3); the code bytes are the value.
  log.record(OnDay2(13, 0, 0), 0x78563412, LogPayload(4), 0x01);
  log.record(OnDay2(13, 5, 0), 0x01A00000, LogPayload(4), 0x03);

  log.words(OnDay2(14, 0, 0), 0x0192, {1, 2});
  log.words(OnDay2(14, 5, 0), 0x0192, {16, 1});
  log.words(OnDay2(14, 10, 0), 0x6030, {0x01010000, 0xFE000000});
  log.words(OnDay2(14, 11, 0), 0x6030, {0, 0x03000000});
  log.words(OnDay2(14, 12, 0), 0x6030, {0x100, 0});
  log.words(OnDay2(14, 20, 0), 0x6330, {0x0000FF02});
  log.words(OnDay2(14, 21, 0), 0x6330, {0x01000000});
  log.words(OnDay2(14, 30, 0), 0x6630, {0, 1, 0xFFFFFFFB});
  log.record(OnDay2(14, 40, 0), 0x6212, LogPayload(12).text(0, "FW 1.02,B"));
  log.words(OnDay2(14, 50, 0), 0x3030, {172800});
  log.words(OnDay2(15, 0, 0), 0x6014, {0xC0A80A14});
  log.words(OnDay2(15, 10, 0), 0x0030, {0x30000});
  log.words(OnDay2(15, 11, 0), 0x0030, {0x10000});
  log.words(OnDay2(15, 20, 0), 0x4213, {2});
  log.words(OnDay2(15, 30, 0), 0x5412, {0xDEAD0001, 2});
  log.words(OnDay2(20, 0, 0), 0x0200, {0});
  // Logged late, reported first.
  log.words(OnDay2(7, 0, 0), 0x2113, {0});
  return log.bytes();
}

}  // namespace vemra::testing
