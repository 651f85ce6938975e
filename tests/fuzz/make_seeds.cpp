// vemra-fuzz-seeds <seeds folder> <driver folder>: writes the starting inputs
// of every fuzz target, made by our own writers: rasters through libcups, the
// driver folder's table files, side files from the side-file maker, print
// files from the page pipeline, PNGs from the PNG writer, firmware packages,
// and the communication bytes the printer emulator answers the library's own
// requests with. A target that takes choice bytes first gets them prefixed.
// The seeds are the same on every run: what carries a time (a print file's
// job time, the printer's clock) is written from a clock held still.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/control_channel.h"
#include "comm/control_job.h"
#include "comm/error.h"
#include "comm/request_builders.h"
#include "firmup/firmware_package_builder.h"
#include "pipeline/colour/side_file.h"
#include "printfile/hand_built_files.h"
#include "printfile/pipeline_print_files.h"
#include "printfile/png_image.h"
#include "tools/printer-emulator/emulator_core.h"
#include "tools/printer-emulator/event_log.h"
#include "tools/printer-emulator/journal.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds each starting input in memory and passes it to seed, which writes it as one file in a
// folder named after the fuzz target. main sets seedsDir before the first generator runs, because
// seed and pngSeeds build their paths from it. Choice bytes are passed as a prefix, and their
// values follow the way the target decodes them, so a change to a target's choices needs the
// matching change here.
fs::path seedsDir;

// The time every seed is written at: 2020-09-13 12:26:40 UTC.
constexpr std::uint32_t kSeedTime = 1600000000;

// The machine the seeds' print files are made on.
class SeedHost final : public vemra::pipeline::EnvironmentSource {
 public:
  // Constants replace what the real machine would report, so a print file that depends on any of
  // these answers comes out the same wherever the seeds are made.
  std::int32_t GetBundleVersion() override { return 0x01000000; }
  std::int32_t GetDylibVersion(long) override { return 0x01000000; }
  vemra::platform::OsVersion GetOSVersion() override { return {6, 1, 0}; }
  std::string GetCpuID() override { return "Seed CPU @ 2.00GHz"; }
  vemra::platform::HostMemory GetMemory() override { return {16384, 8192, 16000}; }
};

// The emulated printer of a model, its clock held at the seeds' time.
vemra::emulator::PrinterState seedPrinter(vemra::emulator::Model model) {
  auto state = vemra::emulator::defaultPrinterState(model);
  state.hostClock = kSeedTime;
  return state;
}

// An existing file of that name is truncated, so a second run replaces the seeds rather than
// appending to them, and two calls with the same target and name leave only the later one.
void seed(const std::string& target, const std::string& name, const Bytes& bytes, const Bytes& prefix = {}) {
  fs::create_directories(seedsDir / target);
  std::ofstream out(seedsDir / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does, which is why
// tableSeeds tests for existence first.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A raster stream of one page written by libcups; `edit` changes the header.
template <typename Edit>
Bytes raster(unsigned width, unsigned height, cups_mode_t mode, Edit edit) {
  FILE* file = std::tmpfile();
  cups_raster_t* r = cupsRasterOpen(fileno(file), mode);
  cups_page_header2_t h{};
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = 24;
  h.cupsBytesPerLine = 3 * width;
  h.cupsColorSpace = CUPS_CSPACE_RGB;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.HWResolution[0] = h.HWResolution[1] = 600;
  // The page stays the same whatever width and height are passed: 256 * 72 / 600 is 30.72, cut to
  // 30 points by integer division. The box's top edge is then 28.
  h.PageSize[0] = 256 * 72 / 600;
  h.PageSize[1] = 256 * 72 / 600;
  h.ImagingBoundingBox[0] = 2;
  h.ImagingBoundingBox[3] = h.PageSize[1] - 2;
  // Runs after the defaults so that it can override any of them, and before the header is written.
  // The line buffer below takes its size from the edited header.
  edit(h);
  cupsRasterWriteHeader2(r, &h);
  Bytes line(h.cupsBytesPerLine);
  for (unsigned y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < line.size(); ++x) line[x] = static_cast<std::uint8_t>(x < line.size() / 2 ? 255 : x * y);
    cupsRasterWritePixels(r, line.data(), static_cast<unsigned>(line.size()));
  }
  // Closing the raster stream leaves the descriptor open, so the temporary file can still be read
  // back through `file`. libcups wrote through the descriptor; the rewind below moves the offset
  // back to the first byte. fclose then deletes the file.
  cupsRasterClose(r);
  std::fflush(file);
  Bytes bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  return bytes;
}

void rasterSeeds() {
  seed("filter_raster", "platen-wide", raster(256, 40, CUPS_RASTER_WRITE_COMPRESSED, [](auto&) {}));
  seed("filter_raster", "image-box", raster(64, 20, CUPS_RASTER_WRITE_COMPRESSED, [](auto&) {}));
  seed("filter_raster", "uncompressed", raster(16, 8, CUPS_RASTER_WRITE, [](auto&) {}));
  // A colour space and a colour order outside their enums (the header check
  // once read them as enum values); kept in corpus/filter_raster/ as well.
  const std::uint32_t odd = 1000;
  // The value is copied in as bytes because casting 1000 to an enum that cannot represent it is
  // undefined behaviour.
  seed("filter_raster", "colour-space-outside-enum",
       raster(16, 4, CUPS_RASTER_WRITE, [&](auto& h) { std::memcpy(&h.cupsColorSpace, &odd, sizeof odd); }));
  seed("filter_raster", "colour-order-outside-enum",
       raster(16, 4, CUPS_RASTER_WRITE, [&](auto& h) { std::memcpy(&h.cupsColorOrder, &odd, sizeof odd); }));
}

void spoolSeeds() {
  // Records of the 64 x 64 page the target reads: width, lines, bytes a pixel,
  // first line (native int32), the pixels, then the end record.
  auto spool = [](std::initializer_list<std::pair<int, int>> records) {
    Bytes out;
    auto put = [&out](std::int32_t v) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      out.insert(out.end(), p, p + 4);
    };
    for (const auto& [first, lines] : records) {
      // The pair holds the first line and then the line count, but the record stores the count
      // earlier: {40, 4} becomes 64, 4, 4, 40.
      put(64), put(lines), put(4), put(first);
      // The first and third bytes run up and down with i and repeat every 256 pixels, which is
      // every four lines. Eight lines give 64 * 8 * 4 = 2048 bytes of pixels.
      for (int i = 0; i < 64 * lines; ++i) out.insert(out.end(), {std::uint8_t(i), 0x80, std::uint8_t(255 - i), 255});
    }
    out.insert(out.end(), 32, 0);
    return out;
  };
  seed("filter_spool", "one-record", spool({{0, 8}}));
  // The second record goes back to before the page and covers lines -2 to 3; the third covers 60
  // to 63 and so ends exactly on the last line of the page.
  seed("filter_spool", "records-out-of-order", spool({{40, 4}, {-2, 6}, {60, 4}}));
}

void tableSeeds(const fs::path& driver) {
  // For lut_file the byte modulo 3 picks the form: 1 opens the table without white, 2 with white.
  // For improve_file the target subtracts 8 from the byte, so 8 + 20 asks for level 20.
  const struct {
    const char* target;
    const char* file;
    Bytes prefix;
  } tables[] = {
      {"lut_file", "VemraN_WCMY_OFF.qol", {1}},   {"lut_file", "VemraN_WCMYK.qol", {2}},
      {"lut_file", "VemraN_CO.qol", {1}},         {"improve_file", "VemraN.qoia", {8 + 20}},
      {"chroma_file", "Vemra.qocp", {8 + 15}},    {"calibration_file", "VemraN_WCMYK.qoc", {6, 7, 5, 9, 1, 50, 4}},
      {"calibration_file", "VemraC_SP.qoc", {6, 6, 6, 6, 0, 0, 0}},
      {"balance_file", "Vemra.ab", {}},           {"white_table", "Vemra.qow", {}},
      {"white_table", "Vemra_HR.qow5", {}},       {"auto_setting", "Vemra.qoa", {}},
      {"auto_setting", "Vemra_HR.qoa", {}},       {"halftone_table", "Vemra_CO.qobh", {}},
  };
  for (const auto& t : tables) {
    if (fs::exists(driver / t.file)) seed(t.target, t.file, readFile(driver / t.file), t.prefix);
  }
  // Vemra_CO.qobh comes round again here if present and is rewritten with the same bytes. The
  // folder must exist, since directory_iterator throws otherwise.
  for (const auto& entry : fs::directory_iterator(driver)) {
    if (entry.path().extension() == ".qobh") seed("halftone_table", entry.path().filename(), readFile(entry.path()));
  }
}

void sideFileSeeds() {
  using namespace vemra::pipeline;
  auto make = [](std::int32_t first, std::int32_t lines, bool stripes) {
    Bytes file;
    int error = 0;
    // The callback appends each piece to `file` by reference, so the maker has to be closed before
    // `file` goes out of scope. The width of 128 equals the job width the side_file target reads
    // with.
    auto maker = OpenQOMakeTransFileParam(
        [&file](std::span<const std::uint8_t> r) {
          file.insert(file.end(), r.begin(), r.end());
          return 0;
        },
        128, 3, 2, &error);
    Bytes rgb;
    for (std::int32_t y = 0; y < lines; ++y)
      for (int x = 0; x < 128; ++x) {
        const auto v = static_cast<std::uint8_t>(stripes ? ((x / 8 + y) % 2 ? 255 : x) : 255 - x);
        rgb.insert(rgb.end(), {v, v, v});
      }
    QOMakeTransFile(maker.get(), rgb.data(), 128, lines, first);
    CloseQOMakeTransFileParam(maker);
    return file;
  };
  seed("side_file", "ramp", make(0, 24, false), {1});
  seed("side_file", "stripes-from-line-40", make(40, 20, true), {0});
}

void printFileSeeds() {
  using namespace vemra::printfile::testing;
  std::vector<std::pair<std::string, Bytes>> files;
  files.emplace_back("three-graphics", threeGraphics("16x18", 1, 1));
  const Square squares[] = {{100, 100, 200, 200, 30, 40}, {350, 50, 100, 20, 20, 20}};
  const struct {
    const char* name;
    int ink, resolution, compression;
  } jobs[] = {{"colour-packbits", VEMRA_INK_COLOR_ONLY, 1, 1},
              {"white-colour-raw", VEMRA_INK_WHITE_COLOR, 0, 0},
              {"white-only-hq", VEMRA_INK_WHITE_ONLY, 4, 1}};
  for (const auto& job : jobs) {
    const vemra::platform::FixedClock clock(kSeedTime);
    SeedHost host;
    const PipelineFile made = makePipelineFile(testJobOption(job.ink, job.resolution), job.compression, 1, 1,
                                               {squares[0], squares[1]}, true, {&clock, &host});
    if (!made.bytes.empty()) files.emplace_back(job.name, made.bytes);
  }
  for (const auto& [name, bytes] : files) {
    seed("print_file_commands", name, bytes);
    // 0x06 leaves the header-only bit clear and passes 3 as the two-bit choice; 0x01 sets that
    // bit, so the target stops after the header.
    seed("print_file_reader", name, bytes, {0x06});
    seed("print_file_reader", name + "-header", bytes, {0x01});
    // Nine prefixes match the target's editor % 9. With the value 3, editor 1 passes -1 and editor
    // 8 takes its odd branch, StackDataMMB with 0 and 1.
    for (std::uint8_t editor = 0; editor < 9; ++editor)
      seed("print_file_editors", name + "-" + std::to_string(editor), bytes, {editor, 3});
    seed("emulator_ports", "raw-" + name, bytes, {2});
  }
  // The second input of the editors that take two.
  seed("print_file_editors_second", "valid.qop", files.back().second);
}

void pngSeeds() {
  using namespace vemra::printfile;
  const fs::path path = seedsDir / "made.png";
  for (int channels = 1; channels <= 4; ++channels) {
    PngImage image;
    image.width = 9;
    image.height = 5;
    image.channels = channels;
    image.hasDpi = channels % 2 == 0;
    image.dpiX = image.dpiY = 300;
    image.data.resize(static_cast<std::size_t>(image.width * image.height * channels));
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<std::uint8_t>(i * 13);
    if (savePng(path.c_str(), image)) seed("png_reader", "channels-" + std::to_string(channels), readFile(path));
  }
  // The scratch file sits beside the target folders and must not stay among them. Removing it is
  // harmless if no save created it.
  fs::remove(path);
}

// The emulated printer's day of events, whole and cut inside a record, in a
// window of every time and in one that ends before the day does.
void logSeeds() {
  const Bytes log = vemra::emulator::generatedEventLog();
  // The target reads each bound as a signed 32-bit number, so 0x7FFFFFFF is the latest end that
  // can be given; a higher first byte would turn it negative.
  const Bytes everything = {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  seed("log_data", "day", log, everything);
  seed("log_data", "day-cut", Bytes(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() / 2 + 3)),
       everything);
  // The bounds decode to 946792800 and 946814400, a window of 21600 seconds or six hours.
  seed("log_data", "morning", log, {0x38, 0x6E, 0xE9, 0x60, 0x38, 0x6F, 0x3D, 0xC0});
}

void firmwareSeeds() {
  vemra::firmup::testing::PackageBuilder builder;
  seed("firmware_package", "package", builder.build());
  builder.trailer = 0;
  seed("firmware_package", "no-trailer", builder.build());
}

void jsonSeeds() {
  std::string versions = "{";
  const char* keys[] = {"main_pcb_firmware",       "actuator_pcb_firmware_1", "actuator_pcb_firmware_2",
                        "actuator_pcb_firmware_3", "message_data",            "test_print_data",
                        "head_firmware_color_a",   "head_firmware_color_b",   "head_firmware_white_a",
                        "head_firmware_white_b",   "lcd_firmware"};
  // The text holds only the opening brace before the first key, so its size is 1 and no comma is
  // written; each later key gets one.
  for (const char* key : keys) versions += std::string(versions.size() > 1 ? "," : "") + "\"" + key + "\":\"1.02.0004\"";
  versions += "}";
  // The number is the prefix byte and must match the case in the printer_wrapper_json target. In
  // the schedule for reader 5, "09:00," has no end time and ",12:00" no start time.
  const std::pair<std::uint8_t, std::string> texts[] = {
      {0, R"({"digits_18_code":"123456789012345678","mac_address":"00:11:22:33:44:55","serial_number":"VE01"})"},
      {1, versions},
      {2, versions},
      {3, R"({"utc_time":946684800,"utc_offset":32400})"},
      {4, R"({"07:30":"long","18:00":"short"})"},
      {5, R"({"0":"08:00,18:00","1":"08:00,18:00","5":"09:00,","6":",12:00","255":"00:00,00:00"})"},
      {6, "vemra-printer"},
      {7, "23:59"},
  };
  for (const auto& [reader, text] : texts)
    seed("printer_wrapper_json", "reader-" + std::to_string(reader), Bytes(text.begin(), text.end()), {reader});
}

// The library's own requests and what the emulator answers them with.
void communicationSeeds() {
  using namespace QzBidi;
  using namespace QzBidi::commands;
  vemra::emulator::Journal journal(std::nullopt, false);
  std::uint8_t index = 0;
  for (const CommandRow& row : kCommandTable) {
    const std::uint32_t id = 1;
    RundoRequestJob job{JobStartForControlJob(id), {}, JobEndForControlJob(id)};
    // A maintenance row's command has to follow the maintenance mode request within the same job,
    // so this one is added first.
    if (row.maintenance) job.commands.push_back(MaintenanceModeRequest());
    job.commands.push_back({{row.request, Bytes(8, 0)}, 1});
    const Bytes request = job.Serialize();
    const std::string name(row.name);
    seed("emulator_ports", "job-" + name, job.SerializeForJobPort(), {0});
    for (const auto model : {vemra::emulator::Model::Vemra, vemra::emulator::Model::Lumbo}) {
      // Each row and model gets a fresh core, so a command that changes the printer's state cannot
      // alter a later seed.
      vemra::emulator::EmulatorCore core(seedPrinter(model), journal);
      const auto plan = core.handleJob(request, vemra::emulator::Transport::Usb);
      Bytes reply;
      for (const auto& write : plan.writes) reply.insert(reply.end(), write.begin(), write.end());
      // This skips only the current model; the row still counts towards index.
      if (reply.empty()) continue;
      const std::string tag = name + (model == vemra::emulator::Model::Lumbo ? "-lumbo" : "");
      seed("command_replies", tag, reply, {index});
      seed("control_job", tag + "-range", reply, {8});
      seed("control_job", tag + "-walk", reply, {8 + 3});
      seed("control_job", tag + "-port", SerializeAsRundoNetworkBidi(reply), {8 + 7});
      // The status payloads alone for the status records.
      try {
        for (const RundoJob& replyJob : ParseRundoJob(reply))
          for (const Command& record : replyJob.commands)
            if (record.code == row.response && name.find("Status") != std::string::npos)
              for (std::uint8_t kind = 0; kind < 8; ++kind)
                seed("status_records", tag + "-" + std::to_string(kind), record.payload, {kind});
      } catch (const Error&) {
      }
    }
    // Counted for rows without a reply too, so that the prefix stays the row's position in
    // kCommandTable.
    ++index;
  }
  // Control-port requests and the emulator's reply frames.
  for (const std::uint16_t code : {0x07, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x13, 0x14}) {
    const control::Request request{code, Bytes(4, 0)};
    seed("emulator_ports", "control-" + std::to_string(code), request.Serialize(), {1});
    vemra::emulator::EmulatorCore core(seedPrinter(vemra::emulator::Model::Vemra), journal);
    const auto plan = core.handleControl(code, request.payload);
    Bytes reply;
    for (const auto& write : plan.writes) reply.insert(reply.end(), write.begin(), write.end());
    // An empty reply is not skipped here: it gives a seed that holds just the form byte.
    for (std::uint8_t form = 0; form < 4; ++form)
      seed("control_frame", "reply-" + std::to_string(code) + "-" + std::to_string(form), reply, {form});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vemra-fuzz-seeds <seeds folder> <driver folder>\n";
    return 2;
  }
  seedsDir = argv[1];
  // seed makes its own folders, but pngSeeds writes its scratch file straight into this one.
  fs::create_directories(seedsDir);
  rasterSeeds();
  spoolSeeds();
  tableSeeds(argv[2]);
  sideFileSeeds();
  printFileSeeds();
  pngSeeds();
  logSeeds();
  firmwareSeeds();
  jsonSeeds();
  communicationSeeds();
  return 0;
}
