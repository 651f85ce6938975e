// The three CSV reports of a decoded event log: prints joined with their
// job's settings, operation events, and maintenance events, each for a
// window of the printer clock and in time order.
#include <algorithm>
#include <iterator>

#include "printfile/log_data.h"
#include "printfile/report_text.h"

namespace vemra::printfile {

namespace {

// Thirty-one columns, which PrintLine must fill in exactly this order; a column added here needs
// its value at the same place there.
constexpr const char* kPrintHeader =
    "#clock,name,time,purgeColor,purgeWhite,inkColor,inkWhite,inkAll,machine,print method,platen,select ink,"
    "resoltion,highlight,mask,blackink,multipass,minwhite,transcolor,choke,pause,saturation,brightness,constrast,"
    "volume,double,ecomode,uni-direction,temperture,humidity,create\n";
constexpr const char* kOperationHeader = "#clock,status,parameter\n";
// One column more than the operation header: each maintenance text supplies a status and two
// parameters, with '-' where a parameter is unused.
constexpr const char* kMaintenanceHeader = "#clock,status,parameter1,parameter2\n";

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

const char* MachineText(std::uint8_t machine) {
  return machine == 1 ? "QZX-101" : machine == 2 ? "QZX-202" : "unknown";
}
// Unlike MachineText, there is no "unknown" here: every value other than 1 and 2 reads as DTG.
const char* PrintMethodText(std::uint8_t method) {
  return method == 2 ? "DTF Cut Sheet" : method == 1 ? "DTF Cut Sheet*" : "DTG";
}
const char* SelectInkText(std::uint8_t ink) {
  return ink == 0 ? "Color Only" : ink == 1 ? "White Only" : ink == 2 ? "Color+White" : "unknown";
}

// A logged amount, kept in hundredths, wins over the estimate: 250 gives 2.5. Otherwise the dots
// of all colours are summed in 64 bits and scaled by a factor that depends on the resolution, plus
// a fixed 0.06. 100,000,000 dots give 1.66 at 1200 and 3.86 at any other resolution. Without dots
// the result is 0, so the fixed part is not charged to a job that used no colour.
double ColourInk(const TJOB& job) {
  if (job.colourInk100 != 0) return job.colourInk100 / 100.0;
  std::uint64_t dots = 0;
  for (const auto count : job.colourDots) dots += count;
  if (dots == 0) return 0;
  return static_cast<double>(dots) * (job.resolution == 1200 ? 1.6e-08 : 3.8e-08) + 0.06;
}

// Works as ColourInk does, but with one factor for all resolutions and a larger fixed part:
// 95,000,000 dots give 1.9 / 0.95 + 0.2 = 2.2.
double WhiteInk(const TJOB& job) {
  if (job.whiteInk100 != 0) return job.whiteInk100 / 100.0;
  std::uint64_t dots = 0;
  for (const auto count : job.whiteDots) dots += count;
  if (dots == 0) return 0;
  return static_cast<double>(dots) * 2e-08 / 0.95 + 0.2;
}

std::string DurationText(std::int64_t seconds) {
  // A print whose end is logged before its start has no duration to show.
  if (seconds < 0) return "-";
  // Hours are not wrapped into days and may grow past two digits: 90061 seconds give 25:01:01.
  return Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

// Builds one complete row, newline included, from the print's own values (times, purges,
// temperature, humidity) and the settings of its job. The pieces are joined in header order, so
// moving one shifts the columns after it.
std::string PrintLine(const TPRINT& print, const TJOB& job) {
  // The total column is the sum of these two values, not of their printed texts.
  const double colour = ColourInk(job), white = WhiteInk(job);
  // Kept in a named string because the Format call below takes its c_str(), which must stay valid
  // until that call returns.
  const std::string transColour =
      job.transColourFlag == 0
          ? "OFF"
          : Format("0x%02X%02X%02X", job.transColour[0], job.transColour[1], job.transColour[2]);
  // The clock column is the end of the print, the same value the report sorts by.
  std::string line = PrinterClockText(print.end) + ',' + QuotedText(job.name) + ',' +
                     DurationText(print.end - print.start) +
                     Format(",%d,%d,", print.purgeColour, print.purgeWhite) + FixedText(colour) + ',' +
                     FixedText(white) + ',' + FixedText(colour + white) + ',';
  line += Format("%s,%s,", MachineText(job.machine), PrintMethodText(job.printMethod));
  line += QuotedText(job.platen);
  // The conversions and arguments must agree one for one in number and type. Two flags differ from
  // the plain nonzero-is-ON rule: blackInk prints ON for 0, and ecoMode looks only at bit 0x02, so
  // a value of 1 prints OFF.
  line += Format(",%s,%d,%d,%d,%s,%s,%d,%s,%d,%s,%d,%d,%d,%d,%d,%s,%s,%d,%d,", SelectInkText(job.selectInk),
                 job.resolution, job.highlight, job.mask, job.blackInk == 0 ? "ON" : "OFF", OnOff(job.multipass != 0),
                 job.minWhite, transColour.c_str(), job.choke, OnOff(job.pause != 0), job.saturation, job.brightness,
                 job.contrast, job.volume, job.doublePrint, OnOff((job.ecoMode & 0x02) != 0),
                 OnOff(job.uniDirection != 0), print.temperature, print.humidity);
  line += LocalClockText(job.createTime) + '\n';
  return line;
}

// The entries of a list inside the window, in ascending order of their key.
template <typename Entry, typename Inside, typename Key>
std::vector<const Entry*> Selected(const std::vector<Entry>& list, Inside inside, Key key) {
  // These point into the caller's list, which must not change while the result is in use. The loop
  // takes entries by reference for the same reason: the address of a copy would dangle.
  std::vector<const Entry*> chosen;
  for (const auto& entry : list)
    if (inside(entry)) chosen.push_back(&entry);
  // Stable, so entries with equal keys keep the order they have in the log.
  std::stable_sort(chosen.begin(), chosen.end(), [&](const Entry* a, const Entry* b) { return key(*a) < key(*b); });
  return chosen;
}

// Returns a whole row with its newline, or an empty string for a code that has no row; the report
// can therefore append the result unchecked.
std::string OperationLine(const TEVENT& event, const CLogData& log) {
  const std::string clock = PrinterClockText(event.time);
  // Faults are handled before the switch because their codes have a meaning of their own: 3 is a
  // warning, anything else an error. A fault never reaches the operation codes below.
  if (event.fault) return clock + Format(event.code == 3 ? ",Warning,%08X\n" : ",Error,%08X\n", event.value1);
  switch (event.code) {
    case 0x0091:
      // The two values together are the job's id. An id with no job in the log is reported as a
      // test print.
      if (const TJOB* job = log.findJob(event.value1, event.value2)) return clock + ",Print," + QuotedText(job->name) + '\n';
      return clock + ",Test Print,-\n";
    case 0x0100: return clock + ",Power ON,-\n";
    case 0x0200: return clock + ",Power OFF,-\n";
    case 0x1400: return clock + ",Idle,Init\n";
    case 0x0191:
    case 0x0391: return clock + ",Idle,End\n";
    case 0x0291:
    case 0x0491: return clock + ",Idle,Stop\n";
    default: return {};
  }
}

// Maintenance lines that are fixed text after the time.
struct FixedLine {
  std::uint32_t code;
  // Holds all three columns after the clock, so it needs exactly two commas.
  const char* text;
};
// Searched before the switch in MaintenanceText, so a code listed here hides a case for the same
// code there.
constexpr FixedLine kFixedMaintenance[] = {
    {0x0013, "Temperture,Fahr,-"},
    {0x0113, "Temperture,Centi,-"},
    {0x0112, "Head Replacement,Color All,Done"},
    {0x0412, "Head Replacement,White All,Done"},
    {0x1112, "Head Replacement,Color All,Cancel"},
    {0x1412, "Head Replacement,White All,Cancel"},
    {0x1030, "Firmware Update (PC),-,-"},
    {0x2013, "Auto Job Delete,OFF,-"},
    {0x2113, "Auto Job Delete,ON,-"},
    {0x3313, "Auto Screen Erase Time,Not,-"},
    {0x3413, "Auto Screen Erase Time,5,-"},
    {0x3513, "Auto Screen Erase Time,10,-"},
    {0x3613, "Auto Screen Erase Time,15,-"},
    {0x3713, "Auto Screen Erase Time,30,-"},
    {0x4413, "AutoCleaning Timing,Before,-"},
    {0x4513, "AutoCleaning Timing,After,-"},
    {0x5513, "Menu TimeOut,1,-"},
    {0x5613, "Menu TimeOut,3,-"},
    {0x5713, "Menu TimeOut,5,-"},
    {0x6013, "Low Temperture Mode,ON,-"},
    {0x6113, "Low Temperture Mode,OFF,-"},
    {0x6130, "CR Speed adjusted,-,-"},
    {0x7013, "Reciving Print,OFF,-"},
    {0x7113, "Reciving Print,ON,-"},
    {0x8014, "Setting info Restore,-,-"},
    {0x9012, "Print Direction,Auto,-"},
    {0x9112, "Print Direction,BI-Dir,-"},
    {0x9212, "Print Direction,Forward,-"},
    {0x9312, "Print Direction,Backward,-"},
    {0x9013, "Install Ink (Filter),Black,-"},
    {0x9113, "Install Ink (Filter),Yellow,-"},
    {0x9213, "Install Ink (Filter),Cyan,-"},
    {0x9313, "Install Ink (Filter),Magenta,-"},
    {0x9413, "Install Ink (Filter),White1,-"},
    {0x9513, "Install Ink (Filter),White2,-"},
    {0x9613, "Install Ink (Filter),White3,-"},
    {0x9713, "Install Ink (Filter),White4,-"},
};

// Head cleaning and ink operations of code 0x0192, by value 1.
constexpr const char* kInkOperations[] = {
    nullptr,
    "Normal Cleaning",
    "Powerful Cleaning",
    "Super Cleaning",
    "Auto Cleaning",
    "White Ink Refilling (Normal)",
    "White Ink Refilling (Powerful)",
    "Closure Cleaning (Normal)",
    "Install Ink (Initial)",
    "White Head Cleaning",
    "Install White Ink (Cleaning)",
    "Tube Cleaning",
    "Exhaust Cleaning (Small)",
    "Exhaust Cleaning (Normal)",
    "White Ink Circulation",
    "Install Ink (Replacing Head)",
    nullptr,
    nullptr,
    nullptr,
    "Closure Cleaning (Cleaning Solution)",
    "Install White Ink (Pause)",
};

const char* HeadsText(std::uint32_t heads) {
  switch (heads) {
    case 1: return "All Heads";
    case 2: return "All Color";
    case 3: return "All White";
    case 20: return "ORGR";
    case 21: return "All Color+ORGR";
    default: return "unknown";
  }
}

// The highest byte comes first: 0x01020304 gives 1, 2, 3, 4. Shifts bind tighter than &, so each
// term is one byte.
std::string AddressText(std::uint32_t value) {
  return Format("%u.%u.%u.%u", value >> 24, value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
}

// Reads the lowest eight bits as a signed number and drops the rest: 0xFE and 0x1FE both give -2.
// Callers shift the byte they want down first.
int SignedByte(std::uint32_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value)); }

// The line after the time, without its end; empty for no line.
std::string MaintenanceText(const TEVENT& event) {
  const auto v1 = event.value1, v2 = event.value2;
  // The signed view of value 1, for settings that may be negative: 0xFFFFFFFF prints as -1.
  const auto s1 = static_cast<std::int32_t>(v1);
  for (const auto& fixed : kFixedMaintenance)
    if (fixed.code == event.code) return fixed.text;
  switch (event.code) {
    case 0x0030:
      switch (v1) {
        case 0x20000: return "Print Enable,OFF,-";
        case 0x30000: return "Print Enable,ON,-";
        case 0x40000: return "Menu Enable,OFF,-";
        case 0x50000: return "Menu Enable,ON,-";
        default: return {};
      }
    case 0x0192:
      // The bound is tested before the table is read. Values 0 and 16 to 18 are gaps in the table
      // and give no line, as does anything from 21 up.
      if (v1 >= std::size(kInkOperations) || kInkOperations[v1] == nullptr) return {};
      return Format("%s,%s,-", kInkOperations[v1], HeadsText(v2));
    case 0x6212: return "Firmware Update (USB)," + QuotedText(event.text) + ",-";
    case 0x3013: return Format("Speaker Volume,%d,-", s1);
    case 0x3030: return "RTC Date," + PrinterClockText(v1) + ",-";
    case 0x4013: return Format("AutoCleaning Interval,%d,-", s1);
    case 0x4113: return Format("Flushing Interval,%d,-", s1);
    case 0x4213:
      return Format("Flushing Volume,%s,-", v1 == 1 ? "less" : v1 == 2 ? "normal" : v1 == 3 ? "more" : "unknown");
    case 0x4312: return Format("Print Position X,%d,-", s1);
    case 0x4412: return Format("Print Position Y,%d,-", s1);
    case 0x5412: return Format("Maintenance Part,%08X,%08X", v1, v2);
    case 0x6014: return "IP Address (Menu)," + AddressText(v1) + ",-";
    case 0x6530: return "IP Address (PC)," + AddressText(v1) + ",-";
    // Value 1 is packed: bits 16 to 23 choose White when not zero, a nonzero top byte means 1200,
    // and bit 0x100 marks a reset. The adjustment is the signed top byte of value 2. With
    // 0x01010000 and 0xFD000000 the line is "Firing adjusted,White1200,-3".
    case 0x6030: {
      const std::string head = std::string((v1 >> 16 & 0xFF) != 0 ? "White" : "Color") + (v1 < 16777216 ? "600" : "1200");
      if ((v1 & 0x100) != 0) return "Firing adjusted," + head + ",Reset";
      return "Firing adjusted," + head + Format(",%d", SignedByte(v2 >> 24));
    }
    case 0x6330:
      // The order of the tests matters: this bit suppresses the line even when the reset bit is
      // set too. With neither set, the two low bytes are signed offsets, so 0x02FF gives 2 and -1.
      if ((v1 & 0x1000000) != 0) return {};
      if ((v1 & 0x10000) != 0) return "White/Color Aligned,Reset,-";
      return Format("White/Color Aligned,%d,%d", SignedByte(v1 >> 8), SignedByte(v1));
    case 0x6630:
      return Format("V-rating assigned,%s,%d", v1 == 0 ? "Color" : v1 == 1 ? "White" : "unknown",
                    static_cast<std::int32_t>(v2));
    case 0x7114: return Format("Back Light,%d,-", s1);
    case 0x9030: return Format("Belt&Head corrented,%d,%d", s1, static_cast<std::int32_t>(v2));
    default: return {};
  }
}

}  // namespace

std::string CLogData::printReport(std::int64_t from, std::int64_t to) const {
  std::string text = kPrintHeader;
  // A print must start and end inside the window, both limits included; one that runs across
  // either limit is left out.
  const auto chosen = Selected(
      prints_, [&](const TPRINT& p) { return p.start >= from && p.end <= to; }, [](const TPRINT& p) { return p.end; });
  // A print whose job is not in the log gets no row, since most columns come from the job.
  for (const TPRINT* print : chosen)
    if (const TJOB* job = findJob(print->id[0], print->id[1])) text += PrintLine(*print, *job);
  return text;
}

std::string CLogData::operationReport(std::int64_t from, std::int64_t to) const {
  std::string text = kOperationHeader;
  const auto chosen = Selected(
      operations_, [&](const TEVENT& e) { return e.time >= from && e.time <= to; }, [](const TEVENT& e) { return e.time; });
  for (const TEVENT* event : chosen) text += OperationLine(*event, *this);
  return text;
}

std::string CLogData::maintenanceReport(std::int64_t from, std::int64_t to) const {
  std::string text = kMaintenanceHeader;
  const auto chosen = Selected(
      maintenance_, [&](const TEVENT& e) { return e.time >= from && e.time <= to; },
      [](const TEVENT& e) { return e.time; });
  for (const TEVENT* event : chosen) {
    // MaintenanceText leaves out the clock and the newline, so they are added here, and only when
    // there is text; otherwise unlisted codes would leave rows with nothing but a time.
    const std::string line = MaintenanceText(*event);
    if (!line.empty()) text += PrinterClockText(event->time) + ',' + line + '\n';
  }
  return text;
}

}  // namespace vemra::printfile
