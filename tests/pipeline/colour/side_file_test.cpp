// Transparency side file: records of lines against bytes written out by hand
// (raw spans, repeat runs of 127, 128 and 300), reading bands back (also past
// the end of the file), and the codes of corrupt files, whose runs never
// write outside their span.
#include "pipeline/colour/side_file.h"

#include <gtest/gtest.h>

#include "table_files.h"

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempFolder;

Bytes lineRecord(std::uint8_t hi, std::uint8_t lo) { return {'#', '#', 0, 0x56, 0, 0, 0, 8, hi, lo, 0, 0, 0, 0, 0, 0}; }
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SideFileRecords, ASinglePixelIsARawOneByteSpan) {
  const Bytes line = {255, 255, 7, 255, 255};
  const Bytes expected = concat({lineRecord(0x01, 0x02),
                                 {'#', '#', 0, 0x57, 0, 0, 0, 5, 0, 2, 0, 2, 7, 0, 0, 0}});
  EXPECT_EQ(encodeTransLine(line, 0x0102), expected);
  EXPECT_TRUE(encodeTransLine(Bytes(9, 255), 3).empty());
}

TEST(SideFileRecords, RepeatRunsSplitAt127) {
  struct Case {
    std::size_t run;
    Bytes data;  // the data record from its length field on
  };
  const Case cases[] = {
      {127, {0, 0, 0, 6, 0, 0, 0, 0, 0x82, 9, 0, 0}},
      {128, {0, 0, 0, 8, 0, 0, 0, 0, 0x82, 9, 0x00, 9}},
      {300, {0, 0, 0, 10, 0, 0, 0, 0, 0x82, 9, 0x82, 9, 0xD3, 9, 0, 0}},
  };
  for (const Case& c : cases) {
    const Bytes expected = concat({lineRecord(0, 4), {'#', '#', 0, 0x57}, c.data});
    EXPECT_EQ(encodeTransLine(Bytes(c.run, 9), 4), expected) << c.run;
  }
}

TEST(SideFileRecords, LiteralsAndRunsMixAndShortGainsStayRaw) {
  // 1 2 3 then five 4s then 5: literal (2; 1 2 3), repeat (-4; 4), literal (0; 5) = 8 bytes < 9 x 99 / 100.
  const Bytes span = {1, 2, 3, 4, 4, 4, 4, 4, 5};
  EXPECT_EQ(compressTransSpan(span), (Bytes{2, 1, 2, 3, 0xFC, 4, 0, 5}));
  // 200 different bytes: 2 literal blocks of 128 and 72 are longer than raw.
  Bytes mixed(200);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>(i % 250);
  const Bytes records = encodeTransLine(mixed, 0);
  EXPECT_EQ(records.size(), 16 + 12 + 200u);
}

class SideFileRoundTrip : public ::testing::Test {
 protected:
  // Makes a side file of width w from bands of RGB given as grey rows.
  std::string make(std::int32_t w, const std::vector<Bytes>& greyRows, std::int32_t first) {
    Bytes file;
    int error = 0;
    auto maker = OpenQOMakeTransFileParam(
        [&file](std::span<const std::uint8_t> r) {
          file.insert(file.end(), r.begin(), r.end());
          return 0;
        },
        w, 3, 2, &error);
    EXPECT_NE(maker, nullptr);
    Bytes rgb;
    for (const auto& row : greyRows)
      for (std::uint8_t v : row) rgb.insert(rgb.end(), {v, v, v});
    EXPECT_EQ(QOMakeTransFile(maker.get(), rgb.data(), w, static_cast<std::int32_t>(greyRows.size()), first), 0);
    EXPECT_EQ(CloseQOMakeTransFileParam(maker), 0);
    // The header: width, the resolution where the applying job checks it, page size.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16),
              (Bytes{'#', '#', 0, 0, 0, 0, 0, 8, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), 3, 2,
                     0, 0, 0, 0}));
    return dir_.write("side.bin", file);
  }
  TempFolder dir_{"vemra-side"};
};

TEST_F(SideFileRoundTrip, BandsComeBackAndLinesPastTheEndAre255) {
  const std::int32_t w = 300;
  Bytes runs(w, 9), single(w, 255), mixed(w);
  single[150] = 0;
  for (int i = 0; i < w; ++i) mixed[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 255 : i % 200);
  const auto path = make(w, {runs, Bytes(w, 255), single, mixed}, 10);

  int error = 0;
  auto reader = OpenQOApplyTransFileParam(path, true, &error);
  ASSERT_NE(reader, nullptr) << error;
  Bytes band(static_cast<std::size_t>(w) * 6);
  ASSERT_EQ(QOGetTransFile(reader.get(), w, 9, 6, band.data()), 0);
  auto row = [&](int i) { return Bytes(band.begin() + i * w, band.begin() + (i + 1) * w); };
  EXPECT_EQ(row(0), Bytes(w, 255));  // line 9: before the first record
  EXPECT_EQ(row(1), runs);
  EXPECT_EQ(row(2), Bytes(w, 255));  // line 11 held only 255: no record
  EXPECT_EQ(row(3), single);
  EXPECT_EQ(row(4), mixed);
  EXPECT_EQ(row(5), Bytes(w, 255));  // line 14: past the end of the file
  ASSERT_EQ(QOGetTransFile(reader.get(), w, 100, 2, band.data()), 0);
  EXPECT_EQ(row(1), Bytes(w, 255));
  EXPECT_EQ(QOGetTransFile(reader.get(), w + 1, 0, 1, band.data()), kSideFileWidthDiffers);
  EXPECT_EQ(CloseQOApplyTransFileParam(reader), 0);
}

TEST_F(SideFileRoundTrip, ABandOfAnotherWidthWritesNothing) {
  Bytes written;
  int error = 0;
  auto maker = OpenQOMakeTransFileParam(
      [&written](std::span<const std::uint8_t> r) {
        written.insert(written.end(), r.begin(), r.end());
        return 0;
      },
      4, 0, 0, &error);
  written.clear();
  const Bytes rgb(5 * 3, 0);
  EXPECT_EQ(QOMakeTransFile(maker.get(), rgb.data(), 5, 1, 0), kSideFileBandWidth);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(QOMakeTransFile(nullptr, rgb.data(), 4, 1, 0), kSideFileNoMaker);
  MakeTransFileHandle none;
  EXPECT_EQ(CloseQOMakeTransFileParam(none), kSideFileCloseNull);
  // A writer that fails at the header fails the open with its code.
  EXPECT_EQ(OpenQOMakeTransFileParam([](std::span<const std::uint8_t>) { return -401; }, 4, 0, 0, &error), nullptr);
  EXPECT_EQ(error, -401);
}

TEST_F(SideFileRoundTrip, CorruptFilesGiveTheirCodes) {
  const Bytes head = {'#', '#', 0, 0, 0, 0, 0, 8, 0, 8, 1, 0, 0, 0, 0, 0};  // width 8
  auto data = [](Bytes payload, std::uint32_t length) {
    Bytes d = {'#', '#', 0, 0x57, 0, 0, 0, static_cast<std::uint8_t>(length)};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
  };
  struct Case {
    const char* what;
    Bytes file;
    int code;
  };
  const Case cases[] = {
      {"line record cut", concat({head, {'#', '#', 0, 0x56, 0}}), kSideFileBadLineRecord},
      {"wrong line code", concat({head, {'#', '#', 0, 0x55, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}}),
       kSideFileBadLineRecord},
      {"no data record", concat({head, lineRecord(0, 0)}), kSideFileBadDataRecord},
      {"span past width", concat({head, lineRecord(0, 0), data({0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7}, 11)}),
       kSideFileSpanTooLong},
      {"short data", concat({head, lineRecord(0, 0), data({0, 0, 0, 0, 1, 2}, 12)}), kSideFileShortData},
      // A repeat of 129 inside a span of 8: refused, never written past the span.
      {"run past span", concat({head, lineRecord(0, 0), data({0, 0, 0, 0, 0x80, 1, 0, 0}, 6)}), kSideFileBadRuns},
      {"runs short of span", concat({head, lineRecord(0, 0), data({0, 0, 0, 0, 0xFE, 1, 0, 0}, 6)}),
       kSideFileBadRuns},
      {"literal past data", concat({head, lineRecord(0, 0), data({0, 0, 0, 0, 0x05, 1, 0, 0}, 6)}),
       kSideFileBadRuns},
  };
  for (const Case& c : cases) {
    int error = 0;
    auto reader = OpenQOApplyTransFileParam(dir_.write("bad.bin", c.file), false, &error);
    ASSERT_NE(reader, nullptr) << c.what;
    Bytes band(8 * 2, 0xAA);
    band.push_back(0x5A);  // a guard byte past the band
    EXPECT_EQ(QOGetTransFile(reader.get(), 8, 0, 2, band.data()), c.code) << c.what;
    EXPECT_EQ(band.back(), 0x5A) << c.what;
  }
  int error = 0;
  EXPECT_EQ(OpenQOApplyTransFileParam(dir_.file("none"), false, &error), nullptr);
  EXPECT_EQ(error, kSideFileOpenFailed);
  EXPECT_EQ(OpenQOApplyTransFileParam(dir_.write("short", Bytes(head.begin(), head.begin() + 15)), false, &error),
            nullptr);
  EXPECT_EQ(error, kSideFileBadHeader);
  Bytes notHeader = head;
  notHeader[3] = 0x56;
  EXPECT_EQ(OpenQOApplyTransFileParam(dir_.write("nh", notHeader), false, &error), nullptr);
  EXPECT_EQ(error, kSideFileBadHeader);
}

TEST(SideFileApply, ScalesInksAndWhite) {
  std::uint16_t k[4] = {1000, 1000, 1000, 1000}, w[4] = {65535, 65535, 65535, 65535};
  std::uint16_t* planes[5] = {k, k, k, k, w};
  const std::uint8_t t[4] = {255, 0, 128, 16};
  QOApplyTransFileCMYKW(planes, t, 4, 0);
  // Planes 0-3 share one buffer here: each sample is scaled four times.
  EXPECT_EQ(k[0], 1000);
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(w[0], 65535);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], wConvTable[128]);
  EXPECT_EQ(w[3], 256);
  std::uint16_t w2[1] = {1000};
  std::uint16_t* only[5] = {nullptr, nullptr, nullptr, nullptr, w2};
  const std::uint8_t full[1] = {255};
  QOApplyTransFileW(only, full, 1, 0);
  EXPECT_EQ(w2[0], 1000);
}

}  // namespace
}  // namespace vemra::pipeline
