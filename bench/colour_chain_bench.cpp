// The colour chain (LUT, calibration, white generation, ink limit) in pixels
// per second and thread, beside liblcms2 converting the same image from 8-bit
// RGB to 16-bit CMYK through a 17-node device link made from the same LUT.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/colour/auto_setting.h"
#include "pipeline/colour/rgb_to_ink.h"

namespace {

using namespace vemra::pipeline;

// Times four ways of turning one synthetic image into ink data: the whole chain line by line, the
// whole chain as a threaded band, the LUT alone, and liblcms2 with a table taken from such a LUT.
// Each benchmark first builds a ColourJob for its settings and ends with an error when a check of
// its set-up fails. Only the loop over state is timed; it adds up the pixels, and reportPixels
// turns them into a rate, so opening tables and building the image stay out of the figures.
constexpr std::int32_t kChainWidth = 2048;
constexpr std::int32_t kChainLines = 48;

// A photo-like test image: smooth hue and lightness sweeps with a little noise.
const std::vector<std::uint8_t>& testImage() {
  // Built on the first call and shared afterwards, so the benchmarks read identical pixels.
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kChainWidth) * kChainLines * 3);
    std::uint32_t seed = 1;
    for (std::int32_t y = 0; y < kChainLines; ++y)
      for (std::int32_t x = 0; x < kChainWidth; ++x) {
        // The fixed seed and the wrapping 32-bit arithmetic give the same noise on each run. The
        // first step makes 2745024, whose bits 16 to 18 are 1, so the first noise is 1 - 4 = -3.
        seed = seed * 214013 + 2531011;
        const int noise = static_cast<int>((seed >> 16) & 7) - 4;
        // h makes about one full turn across the width, and l falls from 1 on the first line to
        // 1/48 on the last.
        const double h = 6.283 * x / kChainWidth, l = 1.0 - static_cast<double>(y) / kChainLines;
        for (int c = 0; c < 3; ++c) {
          // 2.094 is about a third of a turn, which sets the three channels apart in phase. The
          // first sample is 127.5, cut to 127, and becomes 124 with its noise of -3.
          const double v = 255 * l * (0.5 + 0.5 * std::sin(h + c * 2.094));
          // Clamped before narrowing, since a value of -4 would otherwise wrap to 252.
          rgb[(static_cast<std::size_t>(y) * kChainWidth + x) * 3 + c] =
              static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
        }
      }
    return rgb;
  }();
  return image;
}

// A white-plus-colour job on the build's driver data.
struct ColourJob {
  OUTPUT_INFO output{};
  PRINT_INFO print{};
  RgbToInkHandle conv;
  ColorMatchHandle match;
  bool ok = false;
  ColourJob() {
    // A directory already set in the environment is kept; the build's own is only the default.
    if (!std::getenv("VEMRA_DRIVER_DIR")) ::setenv("VEMRA_DRIVER_DIR", VEMRA_BINARY_DIR "/driver/", 1);
    output.autoSetting = 1;
    output.outputKind = 2;
    output.white.whiteOn = 1;
    output.white.whiteType = 2;
    output.maskPercent = 20;
    output.whiteness = 95;
    output.whiteCapacity = 100;
    output.whiteMaximum = 65280;
    output.whiteMinimum = 2000;
    output.whiteStepCount = 1;
    output.highlight = 3;
    int error = 0;
    // The settings go through QOAutoSetting before either handle is opened from them. The first
    // failure stops the chain, leaving the later handles unopened and ok false.
    ok = QOAutoSetting(&output, &print) == 0 && (conv = OpenQO_RGB8toCMYK16Param(&error, output, print)) &&
         (match = OpenQOColorMatchParam(kChainWidth, false, &error, 0, output));
  }
};

void reportPixels(benchmark::State& state, std::int64_t pixels, int threads) {
  // kIsRate divides by the elapsed time, and dividing by threads makes it a rate per thread. 1000
  // passes of 2048 x 48 pixels are 98.304 million, which counts as 12.288 for 8 threads.
  state.counters["Mpixel/s/thread"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6 / threads, benchmark::Counter::kIsRate);
  // Stays the total over all threads, unlike the counter above.
  state.SetItemsProcessed(pixels);
}

// The whole chain, one thread, line by line.
void BM_ColourChain(benchmark::State& state) {
  ColourJob job;
  if (!job.ok) return state.SkipWithError("driver data missing: build the driver_data target");
  const auto& image = testImage();
  // One record is reused for each line, so the loop measures conversion and not allocation.
  LineRecords line(1, kChainWidth, 5, true);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (std::int32_t y = 0; y < kChainLines; ++y) {
      const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * kChainWidth * 3;
      // The match handle is given the row before the conversion that takes the same handle, so the
      // two calls must stay paired for each line.
      QOSetRGBData_ForTransColor(job.match.get(), row, 0);
      QO_RGB8toCMYK16(job.conv.get(), row, nullptr, kChainWidth, &line[0], 0, y, false, job.match.get(), 0);
    }
    benchmark::DoNotOptimize(line[0].pData16[0][0]);
    pixels += std::int64_t{kChainWidth} * kChainLines;
  }
  reportPixels(state, pixels, 1);
}
BENCHMARK(BM_ColourChain)->Unit(benchmark::kMillisecond);

// The whole chain on a band spread over 1, 3 or 8 threads (wall time).
void BM_ColourChainBand(benchmark::State& state) {
  ColourJob job;
  if (!job.ok) return state.SkipWithError("driver data missing: build the driver_data target");
  const int threads = static_cast<int>(state.range(0));
  const auto& image = testImage();
  LineRecords lines(kChainLines, kChainWidth, 5, true);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    QOMake_N_BlockData_CMYK(job.conv.get(), job.match.get(), image.data(), nullptr, kChainWidth, lines.get(), kChainLines, 0,
                            false, false, threads);
    pixels += std::int64_t{kChainWidth} * kChainLines;
  }
  reportPixels(state, pixels, threads);
}
// The rate must come from wall time, as the calling thread's CPU time would leave out work done on
// other threads.
BENCHMARK(BM_ColourChainBand)->ArgName("threads")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The LUT step alone (K, Y, C, M), to compare like with like.
void BM_LutOnly(benchmark::State& state) {
  ColourJob job;
  if (!job.ok) return state.SkipWithError("driver data missing");
  int error = 0;
  auto lut = OpenQOLutParam_OutCMYKW(fieldText(job.output.lutPath), false, false, &error);
  // White is switched off and the settings are worked out again, so the path used next belongs to
  // a job without white.
  job.output.white.whiteOn = 0;
  QOAutoSetting(&job.output, &job.print);
  lut = OpenQOLutParam_OutCMYKW(fieldText(job.output.lutPath), false, false, &error);
  if (!lut) return state.SkipWithError("no colour LUT");
  const auto& image = testImage();
  std::vector<std::uint16_t> planes(4 * kChainWidth);
  // Four planes of one line each lie end to end in one buffer, starting at 0, 2048, 4096 and 6144.
  std::uint16_t* p[4] = {&planes[0], &planes[kChainWidth], &planes[2 * kChainWidth], &planes[3 * kChainWidth]};
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (std::int32_t y = 0; y < kChainLines; ++y)
      QOLutRGB8toCMYK16(lut.get(), image.data() + static_cast<std::size_t>(y) * kChainWidth * 3, p, kChainWidth, 0);
    benchmark::DoNotOptimize(planes.data());
    pixels += std::int64_t{kChainWidth} * kChainLines;
  }
  reportPixels(state, pixels, 1);
}
BENCHMARK(BM_LutOnly)->Unit(benchmark::kMillisecond);

// liblcms2: RGB 8-bit to CMYK 16-bit through a device link whose 17-node CLUT
// holds the same LUT's K, Y, C, M nodes (as C, M, Y, K).
void BM_Lcms2DeviceLink(benchmark::State& state) {
  ColourJob job;
  job.output.white.whiteOn = 0;
  QOAutoSetting(&job.output, &job.print);
  int error = 0;
  auto lut = OpenQOLutParam_OutCMYKW(fieldText(job.output.lutPath), false, false, &error);
  if (!lut) return state.SkipWithError("no colour LUT");
  // The 17-node stage below reads 17 x 17 x 17 x 4 = 19652 entries, so kLutNodeCount must not be
  // less than 4913.
  std::vector<cmsUInt16Number> table(static_cast<std::size_t>(kLutNodeCount) * 4);
  for (int n = 0; n < kLutNodeCount; ++n) {
    const std::uint16_t* k = &lut->nodes[static_cast<std::size_t>(n) * 4];
    // The nodes hold K, Y, C, M, so indexes 2, 3, 1, 0 put them in the C, M, Y, K order of
    // TYPE_CMYK_16.
    const cmsUInt16Number cmyk[4] = {k[2], k[3], k[1], k[0]};
    // Node values must stay below 4096: 4095 * 16 = 65520 still fits 16 bits, while 4096 * 16
    // would wrap to 0.
    for (int c = 0; c < 4; ++c) table[static_cast<std::size_t>(n) * 4 + c] = static_cast<cmsUInt16Number>(cmyk[c] * 16);
  }
  std::unique_ptr<void, decltype(&cmsCloseProfile)> link(cmsCreateProfilePlaceholder(nullptr), cmsCloseProfile);
  cmsSetProfileVersion(link.get(), 4.3);
  cmsSetDeviceClass(link.get(), cmsSigLinkClass);
  cmsSetColorSpace(link.get(), cmsSigRgbData);
  // In a device link this field names the output space, hence CMYK and not a connection space.
  cmsSetPCS(link.get(), cmsSigCmykData);
  std::unique_ptr<cmsPipeline, decltype(&cmsPipelineFree)> pipe(cmsPipelineAlloc(nullptr, 3, 4), cmsPipelineFree);
  // The pipeline takes over the stage and frees it with itself.
  cmsPipelineInsertStage(pipe.get(), cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 17, 3, 4, table.data()));
  // The profile stores its own copy, so pipe still frees the original.
  cmsWriteTag(link.get(), cmsSigAToB0Tag, pipe.get());
  std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
      cmsCreateTransform(link.get(), TYPE_RGB_8, nullptr, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                         cmsFLAGS_GRIDPOINTS(17) | cmsFLAGS_NOCACHE),
      cmsDeleteTransform);
  if (!transform) return state.SkipWithError("liblcms2 cannot make the device-link transform");
  const auto& image = testImage();
  std::vector<std::uint16_t> out(static_cast<std::size_t>(kChainWidth) * 4);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (std::int32_t y = 0; y < kChainLines; ++y)
      cmsDoTransform(transform.get(), image.data() + static_cast<std::size_t>(y) * kChainWidth * 3, out.data(), kChainWidth);
    benchmark::DoNotOptimize(out.data());
    pixels += std::int64_t{kChainWidth} * kChainLines;
  }
  reportPixels(state, pixels, 1);
}
BENCHMARK(BM_Lcms2DeviceLink)->Unit(benchmark::kMillisecond);

}  // namespace
