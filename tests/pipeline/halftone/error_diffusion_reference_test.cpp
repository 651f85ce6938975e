// The error-diffusion kernels against reference models written here from
// their rules: Morvik's and Variable's filters, thresholds (Variable's v/320
// term), empty-pixel errors (Variable's drop, Morvik's walk through the start
// errors) and serpentine order; BH13's three interleaved lines with their
// phase tables, noise threshold, dot levels and the extra-dot chain of
// negative errors. Small lines in both directions; bits and errors compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pipeline/halftone/bh13_diffusion.h"
#include "pipeline/halftone/halftone_tables.h"
#include "pipeline/halftone/morvik_diffusion.h"

namespace vemra::pipeline {
namespace {

// A line that meets every rule: empty runs, full pixels, and samples in each
// of Variable's three filter ranges (at most 32, 33 to 512, above 512).
const std::vector<std::uint16_t> kMixedLine = {0,     0xFF00, 20,     300, 0x8000, 0x1000, 0,
                                               0,     0xFF00, 600,    0x4000, 0, 0xC000};
constexpr int kReferenceWidth = 13;

// The output bit of pixel x (first pixel in the top bit of the first byte).
int bitAt(const std::vector<std::uint8_t>& row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

TEST(ReferenceTables, FirstEntriesAreThoseOfTheTables) {
  const std::array<int, 16> threok = {2, 2, 2, 2, 2, 2, 2, 221, 2, 2, 2, 2, 111, 2, 160, 171};
  const std::array<int, 16> initErr = {1, 4, -3, -10, -15, -36, -15, -26, 3, 0, 3, -12, -25, -25, -25, -13};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(kThreok[i], threok[i]) << i;
    EXPECT_EQ(kInitErr[i], initErr[i]) << i;
  }
}

// Morvik and Variable, one plane of one family, by the rules.
struct ErrdiffReference {
  ErrdiffFamily family;
  std::vector<std::int32_t> errors;
  int current = 4, previous = 5;
  bool nextForward = true;
  int zeroIndex = 0;
  int drops = 0, climbs = 0;  // Variable's empty pixels: after ink, and in a run

  ErrdiffReference(ErrdiffFamily f, int width) : family(f), errors(static_cast<std::size_t>(width) * 2 + 16) {
    for (std::size_t i = 0; i < errors.size(); ++i) errors[i] = kInitErr[i % 256] * 65536;
  }

  std::vector<int> line(const std::vector<std::uint16_t>& in, std::uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    int a = static_cast<int>((seed >> 19) & 0xFFF);
    const int w = static_cast<int>(in.size());
    const bool forward = nextForward;
    nextForward = !nextForward;
    std::vector<int> dots(in.size());
    // L: the error just written beside this pixel, or the entry outside the row.
    std::int32_t left = forward ? errors[static_cast<std::size_t>(current - 2)]
                                : errors[static_cast<std::size_t>(current + 2 * w)];
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      const std::int32_t v = in[static_cast<std::size_t>(x)];
      const std::int32_t up = errors[static_cast<std::size_t>(previous + 2 * x)];
      std::int32_t s = (left + up) >> 1;
      if (family == ErrdiffFamily::Variable && v <= 32) s = (7 * left + up) >> 3;
      if (family == ErrdiffFamily::Variable && v >= 33 && v <= 512) s = (3 * left + up) >> 2;
      const std::int32_t d = s + v * 256;
      std::int32_t e;
      if (v == 0xFF00) {
        dots[static_cast<std::size_t>(x)] = 1;
        e = d - 0xFF0000;
      } else if (v > 0) {
        const std::int32_t t =
            (family == ErrdiffFamily::Variable ? v / 320 + kThreok[static_cast<std::size_t>(a)] : kThreok[static_cast<std::size_t>(a)]) * 65536;
        dots[static_cast<std::size_t>(x)] = d >= t;
        e = d >= t ? d - 0xFF0000 : d;
        a = (a + 1) & 0xFFF;
      } else if (family == ErrdiffFamily::Variable) {
        e = d < -0x30000 ? d + 0x40000 : d - 0x950000;
        ++(d < -0x30000 ? climbs : drops);
      } else {
        e = kInitErr[static_cast<std::size_t>(zeroIndex)] * 65536;
        zeroIndex = (zeroIndex + 1) % 256;
        a = (a + 1) & 0xFFF;
      }
      errors[static_cast<std::size_t>(current + 2 * x)] = e;
      left = e;
    }
    std::swap(current, previous);
    return dots;
  }
};

TEST(ErrdiffReference, MorvikAndVariableFollowTheirRulesLineByLine) {
  for (const ErrdiffFamily family : {ErrdiffFamily::Morvik, ErrdiffFamily::Variable}) {
    const char* name = family == ErrdiffFamily::Morvik ? "Morvik" : "Variable";
    auto state = ErrdiffState::open(family, kReferenceWidth, 5, false);
    ASSERT_TRUE(state);
    ErrdiffReference k(family, kReferenceWidth), y(family, kReferenceWidth);
    std::uint32_t seed = 1;  // stream 0, set at open
    std::vector<std::uint16_t> second(kMixedLine.rbegin(), kMixedLine.rend());
    for (int line = 0; line < 4; ++line) {
      const std::vector<std::uint16_t>& kIn = line % 2 ? second : kMixedLine;
      const std::uint16_t* in[5] = {kIn.data(), second.data(), nullptr, nullptr, nullptr};
      std::vector<std::uint8_t> kOut(2), yOut(2);
      std::uint8_t* out[5] = {kOut.data(), yOut.data(), nullptr, nullptr, nullptr};
      ASSERT_TRUE(state->writePlanes(0, 2, StreamId::BlackYellow, in, out, kReferenceWidth));
      const auto kDots = k.line(kIn, seed), yDots = y.line(second, seed);
      for (int x = 0; x < kReferenceWidth; ++x) {
        EXPECT_EQ(bitAt(kOut, x), kDots[static_cast<std::size_t>(x)]) << name << " line " << line << " K pixel " << x;
        EXPECT_EQ(bitAt(yOut, x), yDots[static_cast<std::size_t>(x)]) << name << " line " << line << " Y pixel " << x;
      }
      EXPECT_EQ(state->plane(0).errors, k.errors) << name << " line " << line;
      EXPECT_EQ(state->plane(1).errors, y.errors) << name << " line " << line;
    }
    if (family == ErrdiffFamily::Variable) {
      EXPECT_GT(k.drops + y.drops, 0);
      EXPECT_GT(k.climbs + y.climbs, 0);
    }
  }
}

// BH13, one plane leading its own line, by the rules.
struct Bh13Reference {
  std::vector<std::int16_t> line;
  int phase = 0, counter = 0, column = 0, row = 0;
  int extraDots = 0, smallExtras = 0, rollOvers = 0;  // how often the rarer rules ran

  std::vector<int> write(const EdPlane& tables, const NoiseParams& np, bool fourLevel,
                         const std::vector<std::uint16_t>& in) {
    static constexpr int kStart[3] = {6, 8, 7}, kPrevious[3] = {1, -2, 1}, kTwoBack[3] = {2, -1, -1},
                         kStep[3] = {1, 1, -2};
    const int start = kStart[phase], prev = kPrevious[phase], back = kTwoBack[phase];
    const bool reverse = counter % 2 == 1;
    const int w = static_cast<int>(in.size());
    const auto [t1, t2, t3, t4, t5, t6, t7, t8] = tables.levels;
    auto at = [&](int x, int offset) -> std::int16_t& { return line[static_cast<std::size_t>(start + 3 * x + offset)]; };
    std::vector<int> levels(in.size());
    for (int i = 0; i < w; ++i) {
      const int x = reverse ? w - 1 - i : i;
      const int col = (column + (reverse ? -i : i)) & 255;
      const int level = (std::min<int>(in[static_cast<std::size_t>(x)], 0xFF00) * 1023 + 32640) / 65280;
      const int n = tables.noise[static_cast<std::size_t>(row * 256 + col)];
      const int mirrored = tables.noise[static_cast<std::size_t>(row * 256 + 255 - col)];
      int h = n < np.splitLevel ? (mirrored >> np.lowShift) + 2 : np.highOffset + (mirrored >> np.highShift) + 2;
      if (n >= np.splitLevel && h < 3) h = 2;
      int f = std::min(h, 255) * 4;
      if (fourLevel && f < 3) f = 2;
      // Current-line taps on the side the line came from.
      const int c1 = reverse ? at(x + 1, 0) : at(x - 1, 0), c2 = reverse ? at(x + 2, 0) : at(x - 2, 0);
      const int e = (at(x - 1, prev) + 2 * at(x, prev) + at(x + 1, prev) + at(x, back) + c2 + 2 * c1) >> 3;
      int d = e + level;
      int dot = 0;
      const int mask = tables.mask[static_cast<std::size_t>(row * 256 + col)];
      if (level == 0) {
        d += 1;
        if (d >= f + t7) d -= t8, ++rollOvers;
      } else {
        if (d >= t1 + f) {
          dot = fourLevel ? 3 : 1, d -= t4;
        } else if (fourLevel && d >= t2 + f) {
          dot = 2, d -= t5;
        } else if (fourLevel && d >= t3 + f) {
          dot = 1, d -= t6;
        } else if (mask > (fourLevel ? 0 : 1)) {
          dot = 0;
        } else if (d < -(t8 / 4)) {
          dot = 1, d -= t8, ++extraDots;  // the extra-dot chain of a negative error
        } else if (d < -(t8 / 16)) {
          dot = 1, d -= t6, ++smallExtras;
        }
        d = std::min(d, level);
      }
      at(x, 0) = static_cast<std::int16_t>(d);
      levels[static_cast<std::size_t>(x)] = dot;
    }
    column = (column + (reverse ? -w : w)) & 255;
    row = (row + 1) & 255;
    phase += kStep[phase];
    ++counter;
    return levels;
  }
};

int levelAt(const std::vector<std::uint8_t>& row, int x, int bits) {
  const int perByte = 8 / bits;
  return (row[static_cast<std::size_t>(x / perByte)] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
}

// A table whose thresholds a line of mostly light ink crosses at every level,
// and whose t8 lets the negative errors after small dots reach the extra-dot
// chain where the mask is 0 (once in 256 columns: the lines are 256 wide).
TEST(Bh13Reference, BothKernelsFollowTheirRulesOverTheThreeInterleavedLines) {
  const auto path = std::filesystem::temp_directory_path() / ("vemra-bh13-reference-" + std::to_string(::getpid()));
  {
    std::ofstream file(path);
    for (int p = 0; p < 5; ++p) file << "500,300,150,1023,700,350,60,400\n";
    file << "128,80,3,5\n";
  }
  constexpr int kWide = 256;
  auto state = Bh13State::open(0x7777, true, path.string(), kWide, false);
  std::filesystem::remove(path);
  ASSERT_TRUE(state);
  std::vector<std::uint16_t> light(kWide);
  for (int x = 0; x < kWide; ++x) {
    light[static_cast<std::size_t>(x)] = x % 16 == 3 ? 0xFF00 : x % 16 == 9 ? 0 : x % 7 == 0 ? 0x8000 : 300;
  }
  const std::vector<std::uint16_t> reversed(light.rbegin(), light.rend());
  Bh13Reference k{state->errorLine(0)}, w{state->errorLine(4)};
  for (int line = 0; line < 7; ++line) {
    const std::vector<std::uint16_t>& in = line % 3 == 1 ? reversed : light;
    const std::uint16_t* rows[5] = {in.data(), nullptr, nullptr, nullptr, in.data()};
    std::vector<std::uint8_t> kOut(kWide / 4), wOut(kWide / 8);
    std::uint8_t* out[5] = {kOut.data(), nullptr, nullptr, nullptr, wOut.data()};
    ASSERT_TRUE(state->write(std::array<int, 1>{0}, Bh13Kernel::FourLevel, Bh13Kernel::TwoLevel, rows, out, kWide));
    ASSERT_TRUE(state->write(kBh13W, Bh13Kernel::FourLevel, Bh13Kernel::TwoLevel, rows, out, kWide));
    const auto kLevels = k.write(state->plane(0), state->noise(), true, in);
    const auto wLevels = w.write(state->plane(4), state->noise(), false, in);
    for (int x = 0; x < kWide; ++x) {
      EXPECT_EQ(levelAt(kOut, x, 2), kLevels[static_cast<std::size_t>(x)]) << "line " << line << " K pixel " << x;
      EXPECT_EQ(levelAt(wOut, x, 1), wLevels[static_cast<std::size_t>(x)]) << "line " << line << " W pixel " << x;
    }
    EXPECT_EQ(state->errorLine(0), k.line) << "line " << line;
    EXPECT_EQ(state->errorLine(4), w.line) << "line " << line;
    EXPECT_EQ(state->plane(0).phase, k.phase);
  }
  EXPECT_GT(k.extraDots + w.extraDots, 0);
  EXPECT_GT(k.smallExtras + w.smallExtras, 0);
  EXPECT_GT(k.rollOvers + w.rollOvers, 0);
}

}  // namespace
}  // namespace vemra::pipeline
