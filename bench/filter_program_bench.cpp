// Whole-program speed of VemraFilter on a 14x16 page at "1212" in white and
// colour, beside the distribution's inkjet raster driver (Gutenprint's raster
// filter, a 17-inch Epson model) on a 14x16 page at 1440x720 dpi: wall time,
// CPU time and peak memory of the child process, as the print system runs it,
// on the whole machine and held to two cores. A taller page shows that memory
// follows the page width, not its height, and the last entry gives the ratios
// of the runs before it. VEMRA_BENCH_PAGE_DIR keeps the raster pages there
// (for a profiler run of the filter alone).
#include <benchmark/benchmark.h>
#include <cups/ppd.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The Gutenprint model whose PPD the comparison uses: an inkjet that takes a
// 14-inch-wide sheet. Its "Photo" quality asks for a 1440x720 dpi raster and
// prints at that resolution; the manual "Resolution" choice would ask for a
// 720x360 raster and scale it up.
constexpr const char* kGutenprintModel = "escp2-4880/expert";
constexpr const char* kGutenprintOptions = "PageSize=Custom.14x16in StpQuality=Photo";
constexpr const char* kVemraOptions = "PageSize=14x16 QoResolution=1212dpi QoInk=WhiteColor";
constexpr const char* kVemraTallOptions = "PageSize=18x22 QoResolution=1212dpi QoInk=WhiteColor";

// The CPUs a child runs on: all of the machine's, or the first two of them.
enum class Cores { All, Two };

// A private folder for the pages, the PPD and the cache, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vemra-filter-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct PpdClose {
  void operator()(ppd_file_t* p) const { ppdClose(p); }
};
struct RasterClose {
  void operator()(cups_raster_t* r) const { cupsRasterClose(r); }
};
struct FdClose {
  int fd = -1;
  ~FdClose() {
    if (fd >= 0) ::close(fd);
  }
};

// The page header a raster producer would write for this PPD and these job
// options: page size, resolution and colour space as the PPD's code sets them.
std::optional<cups_page_header2_t> headerFromPpd(const fs::path& ppdPath, const char* optionText) {
  std::unique_ptr<ppd_file_t, PpdClose> ppd(ppdOpenFile(ppdPath.c_str()));
  if (!ppd) return std::nullopt;
  ppdMarkDefaults(ppd.get());
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(optionText, 0, &options);
  cupsMarkOptions(ppd.get(), count, options);
  cupsFreeOptions(count, options);
  cups_page_header2_t header{};
  if (cupsRasterInterpretPPD(&header, ppd.get(), 0, nullptr, nullptr) != 0) return std::nullopt;
  return header;
}

// A photo-like design in page-relative coordinates, so that both pages carry
// the same picture at their own resolutions: a white margin and band (white
// areas), smooth colour gradients, soft low-frequency shading and fine grain.
struct Design {
  std::vector<float> shadeX, shadeY;  // low-frequency shading along each axis
  unsigned width, height;

  Design(unsigned w, unsigned h) : shadeX(w), shadeY(h), width(w), height(h) {
    for (unsigned x = 0; x < w; ++x) shadeX[x] = 0.5f + 0.5f * std::sin(x * 11.0f / w) * std::cos(x * 3.0f / w);
    for (unsigned y = 0; y < h; ++y) shadeY[y] = 0.5f + 0.5f * std::cos(y * 7.0f / h);
  }

  // One line as 8-bit RGB.
  void line(unsigned y, std::vector<std::uint8_t>& rgb) const {
    const float v = float(y) / height;
    for (unsigned x = 0; x < width; ++x) {
      const float u = float(x) / width;
      std::uint8_t* p = rgb.data() + std::size_t(x) * 3;
      const bool margin = u < 0.06f || u > 0.94f || v < 0.05f || v > 0.95f;
      const bool whiteBand = v > 0.62f && v < 0.68f && u > 0.2f;
      if (margin || whiteBand) {
        p[0] = p[1] = p[2] = 255;
        continue;
      }
      // Grain: a cheap hash of the position, +-16 levels.
      std::uint32_t hash = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
      hash ^= hash >> 15;
      hash *= 0x2C1B3C6Du;
      hash ^= hash >> 12;
      const int grain = int(hash & 31) - 16;
      const float shade = shadeX[x] * shadeY[y];
      const auto level = [&](float f) { return std::uint8_t(std::clamp(int(f * 255.0f) + grain, 0, 255)); };
      p[0] = level(0.15f + 0.8f * u * (0.6f + 0.4f * shade));
      p[1] = level(0.1f + 0.7f * v * shade + 0.2f * (1.0f - u));
      p[2] = level(0.9f - 0.6f * u * v - 0.2f * shade);
    }
  }
};

// Converts an RGB line into the header's 8-bit chunky colour space; false when
// the space is not one this page writer knows.
bool toColourSpace(const std::vector<std::uint8_t>& rgb, cups_cspace_t space, std::vector<std::uint8_t>& out) {
  const std::size_t pixels = rgb.size() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
    const std::uint8_t grey = std::uint8_t((r * 77 + g * 150 + b * 29) >> 8);
    const std::uint8_t c = 255 - r, m = 255 - g, y = 255 - b, k = std::min({c, m, y});
    switch (space) {
      case CUPS_CSPACE_RGB: std::copy_n(&rgb[i * 3], 3, &out[i * 3]); break;
      case CUPS_CSPACE_W: out[i] = grey; break;
      case CUPS_CSPACE_K: out[i] = 255 - grey; break;
      case CUPS_CSPACE_CMY: out[i * 3] = c, out[i * 3 + 1] = m, out[i * 3 + 2] = y; break;
      case CUPS_CSPACE_CMYK: out[i * 4] = c - k, out[i * 4 + 1] = m - k, out[i * 4 + 2] = y - k, out[i * 4 + 3] = k; break;
      case CUPS_CSPACE_KCMY: out[i * 4] = k, out[i * 4 + 1] = c - k, out[i * 4 + 2] = m - k, out[i * 4 + 3] = y - k; break;
      default: return false;
    }
  }
  return true;
}

// Writes a one-page raster with the design, compressed as the print system's
// own raster producers write it. Returns an error text, empty on success.
std::string writePage(const fs::path& path, cups_page_header2_t header) {
  if (header.cupsBitsPerColor != 8 || header.cupsColorOrder != CUPS_ORDER_CHUNKED)
    return "the page is not 8-bit chunky";
  FdClose file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
  if (file.fd < 0) return "cannot create " + path.string();
  std::unique_ptr<cups_raster_t, RasterClose> raster(cupsRasterOpen(file.fd, CUPS_RASTER_WRITE_COMPRESSED));
  if (!raster || !cupsRasterWriteHeader2(raster.get(), &header)) return "cannot write the raster header";
  const Design design(header.cupsWidth, header.cupsHeight);
  std::vector<std::uint8_t> rgb(std::size_t(header.cupsWidth) * 3), out(header.cupsBytesPerLine);
  for (unsigned y = 0; y < header.cupsHeight; ++y) {
    design.line(y, rgb);
    if (!toColourSpace(rgb, header.cupsColorSpace, out)) return "colour space " + std::to_string(header.cupsColorSpace);
    if (cupsRasterWritePixels(raster.get(), out.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine)
      return "cannot write raster lines";
  }
  return {};
}

// Writes the page that the PPD asks for with these options; when the header
// is not the expected one or the page cannot be written, the benchmark is
// skipped with the reason and nothing is returned.
std::optional<cups_page_header2_t> preparePage(benchmark::State& state, const fs::path& ppd, const char* options,
                                               const fs::path& page, bool (*expected)(const cups_page_header2_t&),
                                               const char* unexpected) {
  const auto header = headerFromPpd(ppd, options);
  if (!header || !expected(*header)) {
    state.SkipWithError(unexpected);
    return std::nullopt;
  }
  if (const std::string error = writePage(page, *header); !error.empty()) {
    state.SkipWithError(error.c_str());
    return std::nullopt;
  }
  return header;
}

// The peak resident size of a running process from /proc (KiB; 0 once it
// has gone). The child's own rusage cannot tell it: a child started by
// posix_spawn shares the starting process's memory until its exec, and the
// kernel carries that peak over into the child's.
long peakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

struct ChildRun {
  int status = -1;        // exit status, or -1 when it did not exit normally
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system of the child
  double peakMiB = 0;     // the child's peak resident size
  std::string errors;     // the last part of its standard error
};

// Runs a filter program as the print system does: argv[0] the queue, five
// arguments and the page file, extra environment, output discarded.
ChildRun runFilter(const std::string& program, const std::string& queue, const std::string& options,
                   const fs::path& page, const std::vector<std::string>& extraEnvironment, const fs::path& errorFile,
                   Cores cores) {
  std::vector<std::string> args = {queue, "1", "user", "title", "1", options, page.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText(extraEnvironment);
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // The child takes the CPUs of the thread that starts it; this thread gets
  // its own back afterwards.
  cpu_set_t own, two;
  CPU_ZERO(&two);
  CPU_SET(0, &two);
  CPU_SET(1, &two);
  const bool held = cores == Cores::Two && sched_getaffinity(0, sizeof own, &own) == 0 &&
                    sched_setaffinity(0, sizeof two, &two) == 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  if (held) sched_setaffinity(0, sizeof own, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.errors = "cannot start " + program;
    return run;
  }
  // The peak is read until the child ends; it only grows, so the last
  // reading is within a few milliseconds of the end.
  std::atomic<long> peak{0};
  std::atomic<bool> ended{false};
  std::jthread watch([&] {
    while (!ended.load()) {
      peak = std::max(peak.load(), peakKiB(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int raw = 0;
  rusage usage{};
  // WNOWAIT leaves the ended child in /proc for one last reading.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ended = true;
  watch.join();
  peak = std::max(peak.load(), peakKiB(pid));
  while (::wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
  }
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakMiB = double(peak.load()) / 1024.0;
  std::ifstream err(errorFile);
  std::string text(std::istreambuf_iterator<char>(err), {});
  run.errors = text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  return run;
}

// Averages of the runs of each benchmark, by name, for the ratios at the end.
struct Figures {
  double wall = 0, cpu = 0, peak = 0;
};
std::map<std::string, Figures>& results() {
  static std::map<std::string, Figures> figures;
  return figures;
}

// A prepared page copied to VEMRA_BENCH_PAGE_DIR when that is set.
void keepPage(const fs::path& page, const std::string& name) {
  const char* dir = std::getenv("VEMRA_BENCH_PAGE_DIR");
  if (dir == nullptr || *dir == 0) return;
  std::error_code ignored;
  fs::copy_file(page, fs::path(dir) / (name + ".ras"), fs::copy_options::overwrite_existing, ignored);
}

// Times whole runs of one filter on one prepared page; CPU time and peak
// memory go out as counters beside the wall time.
void timeRuns(benchmark::State& state, const std::string& program, const std::string& queue,
              const std::string& options, const fs::path& page, const std::vector<std::string>& environment,
              const fs::path& scratch, const cups_page_header2_t& header, Cores cores, const std::string& key) {
  double wall = 0, cpu = 0, peak = 0;
  int runs = 0;
  for (auto _ : state) {
    const ChildRun run = runFilter(program, queue, options, page, environment, scratch / "stderr.txt", cores);
    if (run.status != 0) {
      state.SkipWithError(("filter failed with status " + std::to_string(run.status) + ": " + run.errors).c_str());
      return;
    }
    state.SetIterationTime(run.wallSeconds);
    wall += run.wallSeconds;
    cpu += run.cpuSeconds;
    peak = std::max(peak, run.peakMiB);
    ++runs;
  }
  if (runs > 0) results()[key] = {wall / runs, cpu / runs, peak};
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_MiB"] = peak;
  state.counters["width_px"] = header.cupsWidth;
  state.counters["height_px"] = header.cupsHeight;
  state.counters["x_dpi"] = header.HWResolution[0];
  state.counters["y_dpi"] = header.HWResolution[1];
  state.counters["colour_space"] = header.cupsColorSpace;
}

void runVemra(benchmark::State& state, const char* key, const char* options, unsigned width, unsigned height,
              Cores cores) {
  const ScratchFolder scratch;
  if (scratch.path().empty() || !fs::create_directories(scratch.path() / "cache")) {
    state.SkipWithError("cannot make a scratch folder");
    return;
  }
  const fs::path page = scratch.path() / "page.ras";
  const auto header = headerFromPpd(VEMRA_PPD, options);
  if (!header || header->cupsWidth != width || header->cupsHeight != height) {
    state.SkipWithError(("Vemra.ppd does not give a " + std::to_string(width) + " x " + std::to_string(height) +
                         " page for " + options)
                            .c_str());
    return;
  }
  if (const std::string error = writePage(page, *header); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  keepPage(page, std::string("vemra-") + std::to_string(width) + "x" + std::to_string(height));
  const std::vector<std::string> environment = {
      std::string("PPD=") + VEMRA_PPD, std::string("VEMRA_DRIVER_DIR=") + VEMRA_BINARY_DIR + "/driver/",
      "VEMRA_CACHE_DIR=" + (scratch.path() / "cache").string() + "/"};
  timeRuns(state, VEMRA_FILTER_PROGRAM, "Vemra", options, page, environment, scratch.path(), *header, cores, key);
}

void VemraFilter14x16At1212WhiteColour(benchmark::State& state) {
  runVemra(state, "vemra", kVemraOptions, 8400, 9600, Cores::All);
}
BENCHMARK(VemraFilter14x16At1212WhiteColour)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

void VemraFilter14x16At1212WhiteColourOnTwoCores(benchmark::State& state) {
  runVemra(state, "vemra two cores", kVemraOptions, 8400, 9600, Cores::Two);
}
BENCHMARK(VemraFilter14x16At1212WhiteColourOnTwoCores)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

// 18x22: the tallest page the PPD offers; its peak memory grows with its
// width (10800 against 8400 pixels), not with its 13200 lines.
void VemraFilter18x22At1212WhiteColour(benchmark::State& state) {
  runVemra(state, "vemra tall", kVemraTallOptions, 10800, 13200, Cores::All);
}
BENCHMARK(VemraFilter18x22At1212WhiteColour)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Gutenprint's filter and driver program carry their version in their names
// (rastertogutenprint.5.3, gutenprint.5.3); the highest one is used.
std::optional<fs::path> findVersioned(const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  if (found.empty()) return std::nullopt;
  std::sort(found.begin(), found.end());
  return found.back();
}

// The model's PPD, made by the package's own driver program ("cat" with the
// model's URI) as the print system does when a queue is added.
bool makeGutenprintPpd(const fs::path& driver, const fs::path& ppd) {
  const std::string version = driver.filename().string();  // "gutenprint.5.3"
  const std::string command =
      "'" + driver.string() + "' cat '" + version + "://" + kGutenprintModel + "' > '" + ppd.string() + "' 2>/dev/null";
  std::error_code error;
  return std::system(command.c_str()) == 0 && fs::file_size(ppd, error) > 0 && !error;
}

void runGutenprint(benchmark::State& state, const char* key, Cores cores) {
  const fs::path serverbin = VEMRA_CUPS_SERVERBIN;
  const auto filter = findVersioned(serverbin / "filter", "rastertogutenprint");
  const auto driver = findVersioned(serverbin / "driver", "gutenprint");
  if (!filter || !driver) {
    state.SkipWithError(("skipped: Gutenprint's raster filter or PPD generator is not under " + serverbin.string() +
                         " (install printer-driver-gutenprint)")
                            .c_str());
    return;
  }
  const ScratchFolder scratch;
  const fs::path ppd = scratch.path() / "gutenprint.ppd";
  if (scratch.path().empty() || !makeGutenprintPpd(*driver, ppd)) {
    state.SkipWithError(("skipped: " + driver->string() + " gave no PPD for " + kGutenprintModel).c_str());
    return;
  }
  const fs::path page = scratch.path() / "page.ras";
  const auto header = preparePage(
      state, ppd, kGutenprintOptions, page,
      [](const cups_page_header2_t& h) { return h.HWResolution[0] == 1440 && h.HWResolution[1] == 720; },
      "the Gutenprint PPD does not give a 1440x720 dpi page");
  if (!header) return;
  timeRuns(state, filter->string(), "Gutenprint", kGutenprintOptions, page, {"PPD=" + ppd.string()}, scratch.path(),
           *header, cores, key);
}

void Gutenprint14x16At1440x720(benchmark::State& state) { runGutenprint(state, "gutenprint", Cores::All); }
BENCHMARK(Gutenprint14x16At1440x720)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

void Gutenprint14x16At1440x720OnTwoCores(benchmark::State& state) { runGutenprint(state, "gutenprint two cores", Cores::Two); }
BENCHMARK(Gutenprint14x16At1440x720OnTwoCores)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The ratios of the runs above, Vemra's figure over Gutenprint's from the
// same program run: wall on the whole machine and on two cores, CPU time,
// and the peak memory of the two Vemra pages.
void FilterRatios(benchmark::State& state) {
  for (auto _ : state) {
  }
  const auto& r = results();
  const auto find = [&](const char* key) -> const Figures* {
    const auto it = r.find(key);
    return it == r.end() ? nullptr : &it->second;
  };
  const Figures* vemra = find("vemra");
  const Figures* vemraTwo = find("vemra two cores");
  const Figures* tall = find("vemra tall");
  const Figures* guten = find("gutenprint");
  const Figures* gutenTwo = find("gutenprint two cores");
  if (!vemra || !guten) {
    state.SkipWithError("run the Vemra and Gutenprint 14x16 benchmarks in the same program run");
    return;
  }
  state.counters["wall_ratio"] = vemra->wall / guten->wall;
  state.counters["cpu_ratio"] = vemra->cpu / guten->cpu;
  if (vemraTwo && gutenTwo) state.counters["wall_ratio_2_cores"] = vemraTwo->wall / gutenTwo->wall;
  state.counters["peak_MiB_14x16"] = vemra->peak;
  if (tall) state.counters["peak_MiB_18x22"] = tall->peak;
}
BENCHMARK(FilterRatios)->Iterations(1);

}  // namespace
