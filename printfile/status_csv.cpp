// The realtime status reports: the three item tables and the element
// formats. Every multi-byte element is big-endian.
#include "printfile/status_csv.h"

#include "platform/bytes.h"
#include "printfile/report_text.h"

namespace vemra::printfile {

// Turns a status block into CSV lines, driven by tables that give each row's place, kind, size and
// element count. CsvText walks a table up to its null title, checks that the row lies inside the
// block, then cuts out one element at a time and has Element format it. Rows print in table order,
// not block order: the second row here reads offset 428. The last row ends at 704 + 4 = 708, which
// is kStatusBlockSize.
const _TITEM_ itemStatus[] = {
    {"Printer Status", 4, kItemHex, 4, 1},
    {"Platen Status", 428, kItemHex, 4, 1},
    {"Fatal Error", 8, kItemHex, 2, 20},
    {"Fatal Error2", 48, kItemHex, 2, 20},
    {"Usal Error", 88, kItemHex, 2, 20},
    {"Wait OK", 128, kItemHex, 2, 20},
    {"Wait OK2", 168, kItemHex, 2, 20},
    {"Warning", 208, kItemHex, 2, 20},
    {"Current File", 432, kItemText, 128, 1},
    {"Current JobID", 560, kItemHex, 4, 1},
    {"Circulation Start Time", 696, kItemDecimal, 4, 1},
    {"Cleaning End Time", 700, kItemDecimal, 4, 1},
    {"Print End Time", 704, kItemDecimal, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

// The one-byte settings fill offsets 248 to 263 without a gap, then come the 32-byte text and
// three 4-byte addresses. The last ends at 304 + 4 = 308, where itemMaint starts, so a wrong size
// here would read a neighbour's bytes.
const _TITEM_ itemOption[] = {
    {"Print Direction", 248, kItemDecimal, 1, 1},
    {"Back Light", 249, kItemDecimal, 1, 1},
    {"Auto Screen Erase Time", 250, kItemDecimal, 1, 1},
    {"Menu TimeOut Setting", 251, kItemDecimal, 1, 1},
    {"Speaker Volume", 252, kItemDecimal, 1, 1},
    {"Temperature", 253, kItemDecimal, 1, 1},
    {"Low Temperature Mode", 254, kItemDecimal, 1, 1},
    {"Auto Cleaning Setting", 255, kItemDecimal, 1, 1},
    {"Auto Cleaning Start Timing", 256, kItemDecimal, 1, 1},
    {"Flushing Interval Setting", 257, kItemDecimal, 1, 1},
    {"Flushing Volume Setting", 258, kItemDecimal, 1, 1},
    {"Auto Job Delete", 259, kItemDecimal, 1, 1},
    {"Rcvng Prnt Setting", 260, kItemDecimal, 1, 1},
    {"Print Button Disable", 261, kItemDecimal, 1, 1},
    {"Menu Lock", 262, kItemDecimal, 1, 1},
    {"DHCP", 263, kItemDecimal, 1, 1},
    {"Host Name", 264, kItemText, 32, 1},
    {"IP Address", 296, kItemAddress, 4, 1},
    {"Subnet Mask", 300, kItemAddress, 4, 1},
    {"Default Gateway", 304, kItemAddress, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

// Offsets are not continuous: nothing is read from 392 to 399 or from 404 to 411, so a row's
// offset can't be worked out from the row above.
const _TITEM_ itemMaint[] = {
    {"Total Print", 308, kItemDecimal, 4, 1},
    {"Firm Version (Main PCB)", 312, kItemVersion, 4, 1},
    {"Firm Version (Actuator)", 316, kItemVersion, 4, 1},
    {"Firm Version (LCD)", 320, kItemVersion, 4, 1},
    {"Firm Version (Head)", 324, kItemVersion, 4, 1},
    {"Firm Version (Message data)", 328, kItemVersion, 4, 1},
    {"Firm Version (Font data)", 332, kItemVersion, 4, 1},
    {"Firm Version (Test print data)", 336, kItemVersion, 4, 1},
    {"Remaining Ink (K)", 340, kItemInk, 2, 1},
    {"Remaining Ink (Y)", 342, kItemInk, 2, 1},
    {"Remaining Ink (C)", 344, kItemInk, 2, 1},
    {"Remaining Ink (M)", 346, kItemInk, 2, 1},
    {"Remaining Ink (W)", 348, kItemInk, 2, 1},
    {"Remaining Ink (CS)", 350, kItemInk, 2, 1},
    {"Auto Cleaning (Start Timing)", 352, kItemDecimal, 4, 1},
    {"Auto Cleaning (Last Date)", 356, kItemDate, 4, 1},
    {"White Ink Circulation", 360, kItemDate, 4, 1},
    {"White Ink Refilling", 364, kItemDate, 4, 1},
    {"Cap/Wiper Cleaning (Last Date)", 368, kItemDate, 4, 1},
    {"Cap/Wiper Cleaning (Start Timing)", 372, kItemDecimal, 4, 1},
    {"Nozzle Guards Cleaning (Last Date)", 376, kItemDate, 4, 1},
    {"Nozzle Guards Cleaning (Start Timing)", 380, kItemDecimal, 4, 1},
    {"Replace Wiper Cleaner (Last Date)", 384, kItemDate, 4, 1},
    {"Replace Wiper Cleaner (Start Timing)", 388, kItemDecimal, 4, 1},
    {"Replace Flushing Foam", 400, kItemDecimal, 4, 1},
    {"V-rating's settings (Last Date)", 412, kItemDate, 4, 1},
    {"Firing Adjustment (Last Date)", 416, kItemDate, 4, 1},
    {"Platen-rolling adjustment (Last Date)", 420, kItemDate, 4, 1},
    {"White/Color Alignment (Last Date)", 424, kItemDate, 4, 1},
    {nullptr, 0, 0, 0, 0},
};

namespace {

// An unsigned element of 1, 2 or 4 bytes (any other size reads 0).
std::uint32_t Unsigned(ByteReader& in, int size) {
  // The first byte is the highest: 01 02 reads as 258. An odd size is still skipped, so the reader
  // ends up past the element.
  switch (size) {
    case 1: return in.u8();
    case 2: return in.be16();
    case 4: return in.be32();
    default: in.skip(static_cast<std::size_t>(size)); return 0;
  }
}

std::string Element(ByteReader in, const _TITEM_& item) {
  switch (item.kind) {
    case kItemDecimal: {
      const auto value = Unsigned(in, item.size);
      // Only four-byte values are signed: FF FF FF FF prints -1, while a two-byte FF FF prints
      // 65535.
      return item.size == 4 ? Format("%d", static_cast<std::int32_t>(value)) : Format("%u", value);
    }
    case kItemHex:
      // The width pads with zeros to the full element, so 0x1F in two bytes prints 001F. Other
      // sizes read 0 and print a single 0.
      return Format("%0*X", item.size == 1 || item.size == 2 || item.size == 4 ? item.size * 2 : 1,
                    Unsigned(in, item.size));
    case kItemVersion: {
      // Separate initializers run from left to right, which keeps the bytes in order; reads placed
      // among the call's arguments would have no fixed order. The bytes 01 0A 01 2C print
      // 1.0A.012C. This kind reads four bytes whatever item.size says, so its rows need size 4.
      const unsigned major = in.u8(), minor = in.u8(), build = in.be16();
      return Format("%x.%02X.%04X", major, minor, build);
    }
    case kItemAddress: {
      const unsigned a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8();
      return Format("%u.%u.%u.%u", a, b, c, d);
    }
    case kItemDate: return PrinterClockText(in.be32());
    case kItemText: return QuotedText(in.text(static_cast<std::size_t>(item.size)));
    case kItemInk: {
      const unsigned level = in.be16();
      // A level of 0 is a real reading and prints 0; only 0xFFFF becomes a dash.
      return level == 0xFFFF ? "-" : Format("%u", level);
    }
    default: return "-";
  }
}

}  // namespace

// The table has to end with a null title, the loop's only stop apart from a bad row. One bad row
// discards the whole report, including lines already built.
std::optional<std::string> CsvText(std::span<const std::uint8_t> block, const _TITEM_* table) {
  std::string text;
  for (const _TITEM_* item = table; item->title != nullptr; ++item) {
    // Widened before multiplying so that a large size and count can't overflow int. For Fatal
    // Error this gives 8 + 2 * 20 = 48.
    const long long end = item->offset + static_cast<long long>(item->size) * item->count;
    // Negative values are refused here because the casts below would turn them into huge sizes. A
    // row ending exactly at the block's end passes.
    if (item->offset < 0 || item->size < 0 || item->count < 0 || end > static_cast<long long>(block.size())) {
      return std::nullopt;
    }
    text += QuotedText(item->title);
    for (int i = 0; i < item->count; ++i) {
      // Each element gets a reader over its own bytes: the last of Fatal Error's 20 starts at 8 +
      // 19 * 2 = 46 and covers bytes 46 and 47.
      ByteReader element(block.subspan(static_cast<std::size_t>(item->offset + i * item->size),
                                       static_cast<std::size_t>(item->size)));
      text += ',';
      text += Element(element, *item);
    }
    text += '\n';
  }
  return text;
}

}  // namespace vemra::printfile
