// How a reader renders a layer: which of its colour routines it picks (white
// or not, white composite or not, resolution, driver-settings bit 0), what it
// hands them, and that another set of routines (the viewer's, here a
// recording stand-in with 3-byte pixels) plugs into the same reader.
#include <gtest/gtest.h>

#include <vector>

#include "printfile/reader_file_builder.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::DriverSettingsFields;
using testing::GraphicStartFields;
using testing::loadBytes;
using testing::PrintFileBuilder;

enum Slot { kPlain, kPlainHr, kNoWhite, kNoWhiteHr, kComposite, kCompositeHr, kCompositeBit0, kCompositeBit0Hr };

struct Call {
  int slot;
  bool showWhite;
  unsigned background;
  bool white;
  int count;
};
std::vector<Call> calls;

// Marks each pixel (3 bytes) with the routine's slot.
template <int S>
void recording(std::uint8_t* out, const std::uint8_t*, const std::uint8_t* white, int count, bool showWhite,
               std::uint32_t background) {
  calls.push_back({S, showWhite, background, white != nullptr, count});
  for (int i = 0; i < count; ++i) {
    out[3 * i] = static_cast<std::uint8_t>(S);
    out[3 * i + 1] = out[3 * i + 2] = 0xEE;
  }
}

const PreviewColour kRecordingColour{recording<kPlain>,         recording<kPlainHr>,     recording<kNoWhite>,
                                     recording<kNoWhiteHr>,     recording<kComposite>,   recording<kCompositeHr>,
                                     recording<kCompositeBit0>, recording<kCompositeBit0Hr>, {{{3, 3}, {3, 3}}}};

struct ChoiceCase {
  bool white;
  std::uint8_t blackInk;  // driver-settings byte 11: 0 asks for the white composite
  std::uint16_t dpiX, dpiY;
  bool bit0;              // driver-settings byte 12 bit 0
  int slot;
};

std::vector<std::uint8_t> file(const ChoiceCase& c) {
  PrintFileBuilder b;
  b.startBlock(c.white ? 0x14 : 0x10);
  DriverSettingsFields d;
  d.bytes[11] = c.blackInk;
  d.bytes[12] = c.bit0 ? 1 : 0;
  b.driverSettings(d).platen(1, 1);
  GraphicStartFields g;
  g.white = c.white ? 1 : 0;
  g.dpiX = c.dpiX;
  g.dpiY = c.dpiY;
  b.graphicStart(g).compression(0).graphicEnd();
  return b.finish().bytes;
}

TEST(PreviewChoice, EachCaseHasItsRoutine) {
  const ChoiceCase cases[] = {
      {false, 0, 600, 600, false, kNoWhite},      {false, 0, 1200, 1200, false, kNoWhiteHr},
      {false, 1, 1200, 900, true, kNoWhiteHr},    {true, 1, 600, 600, false, kPlain},
      {true, 1, 1200, 1200, true, kPlainHr},      {true, 0, 600, 600, false, kComposite},
      {true, 0, 600, 600, true, kCompositeBit0},  {true, 0, 1200, 600, false, kCompositeHr},
      {true, 0, 1200, 1200, true, kCompositeBit0Hr},
  };
  for (const ChoiceCase& c : cases) {
    const auto loaded = loadBytes(file(c), {.colour = &kRecordingColour});
    ASSERT_EQ(loaded.code, 0) << loaded.message;
    CQopFile& f = *loaded.file;
    calls.clear();
    ASSERT_TRUE(f.ReShow(f.GetLayerCount(), true, 0x123456));
    ASSERT_FALSE(calls.empty());
    int pixels = 0;
    for (const Call& call : calls) {
      EXPECT_EQ(call.slot, c.slot) << "white " << c.white << " dpi " << c.dpiX << "x" << c.dpiY;
      EXPECT_EQ(call.white, c.white);
      // A job without white shows no white, over white.
      EXPECT_EQ(call.showWhite, c.white);
      EXPECT_EQ(call.background, c.white ? 0x123456u : 0xFFFFFFu);
      pixels += call.count;
    }
    // Every pixel once, each 3 bytes as these routines write them.
    EXPECT_EQ(pixels, f.mWidth * f.mHeight);
    const std::size_t last = (static_cast<std::size_t>(pixels) - 1) * 3;
    EXPECT_EQ(f.mBitmap.get()[last], c.slot);
    EXPECT_EQ(f.mBitmap.get()[last + 3], 0);  // nothing past the last pixel
  }
}

TEST(PreviewChoice, ALayerWithoutWhiteTakesTheTotalWhite) {
  PrintFileBuilder b;
  b.startBlock(0x14, 2, 2);
  b.driverSettings({}).platen(1, 1);
  GraphicStartFields white;
  white.colour = 0;
  white.white = 1;
  b.graphicStart(white).compression(0).line(0).raster(0x5D, 0, 0, {0xFF}).graphicEnd();
  b.graphicStart({}).compression(0).line(0).raster(0x57, 0, 0, {0xFF}).graphicEnd();
  const auto loaded = loadBytes(b.finish().bytes, {.colour = &kRecordingColour});
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  calls.clear();
  ASSERT_TRUE(loaded.file->ReShow(1, false, 0));
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front().white);
  EXPECT_EQ(calls.front().slot, kCompositeHr);
  EXPECT_FALSE(loaded.file->ReShow(3, false, 0));
  EXPECT_FALSE(loaded.file->ReShow(-1, false, 0));
}

TEST(PreviewChoice, TheLibraryFormRendersThePlanesAsItsRoutineDoes) {
  // Colour only at 1200 x 1200: the no-white high-resolution form, fed with
  // (v + 128) >> 8 of every 16-bit amount.
  PrintFileBuilder b;
  b.header(0x10, 1, 1);
  b.graphicStart({}).compression(0);
  for (int line = 0; line < 8; ++line) b.line(static_cast<std::uint16_t>(line)).raster(0x59, 0, 0, {0xFF, 0x0F, 0x01});
  b.line(8).raster(0x57, 0, 0, {0xFF});
  const auto loaded = loadBytes(b.graphicEnd().finish().bytes);
  ASSERT_EQ(loaded.code, 0) << loaded.message;
  CQopFile& f = *loaded.file;
  ASSERT_TRUE(f.ReShow(f.GetLayerCount(), false, 0));
  const int top = f.mHeight - 1;
  // Top row: cyan of 8 full lines (64), half (32), one dot a line (8).
  const std::vector<std::array<std::uint8_t, 4>> inks = {{64, 0, 0, 0}, {32, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}};
  for (std::size_t x = 0; x < inks.size(); ++x) {
    std::array<std::uint8_t, 4> expected{};
    MatQuickColor_NoWhite_HR(expected.data(), inks[x].data(), 1, false);
    const std::uint8_t* got = f.mBitmap.get() + (static_cast<std::size_t>(top) * f.mWidth + x) * 4;
    EXPECT_EQ((std::array<std::uint8_t, 4>{got[0], got[1], got[2], got[3]}), expected) << x;
  }
  // One black line in the next row: 2048 -> (2048 + 128) >> 8 = 8.
  std::array<std::uint8_t, 4> black{0, 0, 0, 8}, expected{};
  MatQuickColor_NoWhite_HR(expected.data(), black.data(), 1, false);
  const std::uint8_t* got = f.mBitmap.get() + static_cast<std::size_t>(top - 1) * f.mWidth * 4;
  EXPECT_EQ((std::array<std::uint8_t, 4>{got[0], got[1], got[2], got[3]}), expected);
  EXPECT_EQ(got[3 + 4], 0);  // no ink: fully transparent
}

}  // namespace
}  // namespace vemra::printfile
