// The stream writers through libVemraApi's C interface: a whole one-layer job
// written by a C client and checked by the stream walker, the temporary
// streams and padding of the sink, and the codes for missing handles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "library/small_page_option.h"
#include "library/stream_writer_client.h"
#include "pipeline/stream_walker.h"
#include "vemra/job_options.h"
#include "vemra/stream_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

using vemra::testing::readWholeStream;

TEST(LibraryStreamWriter, CClientWritesAOneLayerJobTheWalkerAccepts) {
  const _VEMRA_OPTION option = vemra::testing::smallPageOption("writer");
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(option, false);
  ASSERT_EQ(output.outputKind, 2);
  ASSERT_EQ(print.compressionType, QO_COMPRESSION_PACKBITS);
  ASSERT_EQ(output.binarizationType, BINARIZATION_VARIABLE);
  File out(std::tmpfile());
  ASSERT_TRUE(out);

  const ClientJobReport report = clientWriteOneLayerJob(out.get(), &print, &output);
  ASSERT_EQ(report.code, 0) << "call " << report.step;
  const Bytes stream = readWholeStream(out.get());
  EXPECT_EQ(report.bytesWritten, stream.size());
  EXPECT_EQ(report.previewRecordSize, 8 + 12);  // head, 10 bytes, 2 padding

  const auto walked = vemra::testing::walkStream(stream, CLIENT_LINE_BYTES);
  ASSERT_EQ(walked.error, "");
  EXPECT_EQ(walked.layerCount, 1);
  EXPECT_EQ(walked.planes, 4);
  ASSERT_EQ(walked.layers.size(), 1u);

  // The layer's records in order, each with its body (bytes by hand).
  struct Expected {
    std::uint16_t code;
    Bytes body;  // empty: not compared (the graphic start)
  };
  const Bytes compressionPackBits = {1, 0, 0, 0, 0, 0, 0, 0}, compressionNone = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<Expected> expected = {
      {0x50, {}},
      {0x0B, compressionPackBits},
      {0x56, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x0B, compressionNone},  // four distinct bytes do not shrink
      {0x57, {0x00, 4 * 8, 0x00, 8 * 8, 0xF0, 0x0F, 0xAA, 0x55}},
      {0x56, {0, 1, 0, 0, 0, 0, 0, 0}},
      {0x0B, compressionPackBits},
      {0x58, {0x00, 0x00, 0x00, 0x00, 0xF1, 0xFF}},  // one run of 16
      {0x0B, compressionNone},
      {0x56, {0, 4, 0, 0, 0, 0, 0, 0}},
      {0x59, {0x00, 2 * 8, 0x00, 11 * 8, 0x12, 0x34, 0x56}},
      {0x51, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const auto& records = walked.layers[0].records;
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i].code, expected[i].code) << "record " << i;
    if (!expected[i].body.empty()) {
      EXPECT_EQ(records[i].body, expected[i].body) << "record " << i;
    }
  }
  EXPECT_EQ(walked.layers[0].lineRecords, 3u);

  // Dots by plane: K 16 (line 0), Y 128 (line 1); the straight raster record counts none.
  EXPECT_EQ(report.dots[0][0], 16u);
  EXPECT_EQ(report.dots[1][0], 128u);
  EXPECT_EQ(report.dots[2][0], 0u);
  EXPECT_EQ(report.dots[3][0], 0u);
  // Record 0x53 carries them in entries 4-7 as K, M, C, Y.
  const auto* dots = walked.find(0x53);
  ASSERT_NE(dots, nullptr);
  const auto entryCount = [&](int entry, int size) {
    const auto at = static_cast<std::size_t>(16 * entry + 4 + 4 * size);
    return static_cast<std::uint32_t>(dots->body[at] << 24 | dots->body[at + 1] << 16 | dots->body[at + 2] << 8 |
                                      dots->body[at + 3]);
  };
  EXPECT_EQ(entryCount(4, 0), 16u);
  EXPECT_EQ(entryCount(7, 0), 128u);
  EXPECT_EQ(entryCount(5, 0), 0u);

  ASSERT_TRUE(walked.preview.has_value());
  EXPECT_EQ(walked.preview->body, Bytes(clientPreview, clientPreview + sizeof clientPreview));
  const auto* name = walked.find(0x22);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->body, (Bytes{'w', 'r', 'i', 't', 'e', 'r', 0}));
}

// A layer parked in a temporary stream reaches the output only when appended;
// padding covers a head and its data together.
TEST(LibraryStreamWriter, TemporaryStreamIsAppendedOnceWithItsPadding) {
  File out(std::tmpfile());
  ASSERT_TRUE(out);
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);
  int32_t error = 1;
  _SENDCMD_PARAM* writer = OpenQOSendCmd(sink, QOSendData, 0, 0, 1, &error);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(error, 0);

  const std::uint8_t data[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(QOSendLineNoCmd(writer, 7), 0);
  EXPECT_EQ(QOSendRasterCmd(writer, data, 5, 3, 1, 2, BINARIZATION_BH13V4, false), 0);
  EXPECT_TRUE(readWholeStream(out.get()).empty());
  EXPECT_EQ(GetQOSendSize(writer), 16u + 20u);

  EXPECT_EQ(QOSendTempFileData(writer), 0);
  const Bytes expected = {'#', '#', 0x00, 0x56, 0, 0, 0, 8, 0, 7, 0, 0, 0, 0, 0, 0,                // line 7
                          '#', '#', 0x00, 0x5A, 0, 0, 0, 9, 0, 1 * 4, 0, 2 * 4, 1, 2, 3, 4, 5,  // M, 2 bits a pixel
                          0, 0, 0};
  EXPECT_EQ(readWholeStream(out.get()), expected);
  // The stream is gone; the writer now writes to the output.
  EXPECT_EQ(QOSendData(nullptr, 0, sink, 0, 1, 1), -495);
  EXPECT_EQ(QOSendLineNoCmd(writer, 8), 0);
  EXPECT_EQ(readWholeStream(out.get()).size(), expected.size() + 16);

  EXPECT_EQ(CloseQOSendCmd(writer), 0);
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

TEST(LibraryStreamWriter, SinkRefusesUnknownDestinationsAndPadsOnRequest) {
  File out(std::tmpfile());
  ASSERT_TRUE(out);
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);
  const std::uint8_t data[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(QOSendData(data, 5, sink, 0, 5, 0), -494);
  EXPECT_EQ(QOSendData(data, 5, sink, 0, -1, 0), -494);
  EXPECT_EQ(QOSendData(nullptr, 0, sink, 0, 0, 1), -495);
  EXPECT_EQ(QOSendData(nullptr, 0, sink, 0, 5, 1), -495);
  EXPECT_EQ(QOSendData(data, 3, sink, 0, 0, 0), 0);
  EXPECT_EQ(QOSendData(data, 2, sink, 1, 0, 0), 0);  // 5 bytes since the last padding: 3 zeros
  EXPECT_EQ(readWholeStream(out.get()), (Bytes{9, 9, 9, 9, 9, 0, 0, 0}));
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

// A writer writes to the job's output (0) or one of the sink's four
// temporary streams (1-4); any other destination is refused when it opens.
TEST(LibraryStreamWriter, AWriterOpensOnlyOnADestinationTheSinkHas) {
  File out(std::tmpfile());
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);
  for (const int32_t destination : {-1, 5, 100, std::numeric_limits<int32_t>::min()}) {
    int32_t error = 0;
    EXPECT_EQ(OpenQOSendCmd(sink, QOSendData, 0, 0, destination, &error), nullptr) << destination;
    EXPECT_EQ(error, -1) << destination;
  }
  for (int32_t destination = 0; destination <= 4; ++destination) {
    int32_t error = 1;
    _SENDCMD_PARAM* writer = OpenQOSendCmd(sink, QOSendData, 0, 0, destination, &error);
    EXPECT_NE(writer, nullptr) << destination;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(CloseQOSendCmd(writer), 0);
  }
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

TEST(LibraryStreamWriter, MissingHandlesGiveTheirCodes) {
  struct Case {
    const char* call;
    int32_t got;
    int32_t code;
  };
  const int32_t dots[18] = {};
  const float sums[6] = {};
  const std::uint8_t byte = 1;
  const Case cases[] = {
      {"CloseQOSendCmd", CloseQOSendCmd(nullptr), -458},
      {"QOSendFirstCmd", QOSendFirstCmd(nullptr, LAYER_INFO{}, PRINT_INFO{}, OUTPUT_INFO{}, 1, 4), -442},
      {"QOSendCompressionCmd", QOSendCompressionCmd(nullptr, QO_COMPRESSION_NONE), -402},
      {"QOSendRasterCmd", QOSendRasterCmd(nullptr, &byte, 1, 0, 0, 0, BINARIZATION_VARIABLE, false), -408},
      {"QOSendLineNoCmd", QOSendLineNoCmd(nullptr, 0), -439},
      {"QOSendEndGraphicCmd", QOSendEndGraphicCmd(nullptr), -413},
      {"QOSendJobLayoutCmd", QOSendJobLayoutCmd(nullptr, 1), -430},
      {"QOSendJobLayoutCmd_BODY", QOSendJobLayoutCmd_BODY(nullptr), -482},
      {"QOSendDotNumCmd", QOSendDotNumCmd(nullptr, dots, sums, false), -430},
      {"QOSendPreviewCmd", QOSendPreviewCmd(nullptr, &byte, 1, nullptr), -489},
      {"QOSendTempFileData", QOSendTempFileData(nullptr), -495},
      {"QOSendEndJobCmd", QOSendEndJobCmd(nullptr, 1, 0), -459},
      {"QOSendLastNULL", QOSendLastNULL(nullptr, 0), -446},
      {"CloseQOSetNLineParam", CloseQOSetNLineParam(nullptr), -240},
      {"QOSet_N_LineData", QOSet_N_LineData(nullptr, nullptr, false), -241},
      {"QOSet_N_EmpryLineData", QOSet_N_EmpryLineData(nullptr, nullptr, false), -241},
      {"CloseQOSendDataParam", CloseQOSendDataParam(nullptr), -2},
      {"QOSendData", QOSendData(&byte, 1, nullptr, 0, 0, 0), -401},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.code) << c.call;

  EXPECT_EQ(GetQOSendSize(nullptr), 0u);
  EXPECT_EQ(QOGetDotNum(nullptr), nullptr);
  float inkSums[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(QOAddFlushing(nullptr, inkSums, 2.5f, PRINT_INFO{}, OUTPUT_INFO{}), 2.5f);
  EXPECT_EQ(inkSums[4], 5.0f);

  int32_t error = 0;
  EXPECT_EQ(OpenQOSendCmd(nullptr, nullptr, 0, 0, 0, &error), nullptr);
  EXPECT_EQ(error, -1);
  error = 0;
  EXPECT_EQ(OpenQOSetNLineParam(16, BINARIZATION_VARIABLE, QO_COMPRESSION_PACKBITS, 99, 0, 0, LAYER_INFO{}, nullptr,
                                nullptr, &error),
            nullptr);
  EXPECT_EQ(error, -240);
}

// Arguments a record cannot hold are refused before anything is written.
TEST(LibraryStreamWriter, RecordsRefuseValuesTheirFieldsCannotHold) {
  File out(std::tmpfile());
  ASSERT_TRUE(out);
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);
  _SENDCMD_PARAM* writer = OpenQOSendCmd(sink, QOSendData, 0, 0, 0, nullptr);
  ASSERT_NE(writer, nullptr);
  const std::uint8_t byte = 1;
  EXPECT_EQ(QOSendCompressionCmd(writer, static_cast<COMPRESSION_TYPE>(3)), -460);
  EXPECT_EQ(QOSendRasterCmd(writer, &byte, 1, 6, 0, 0, BINARIZATION_VARIABLE, false), -409);
  EXPECT_EQ(QOSendRasterCmd(writer, &byte, 1, 4, 0, 0, BINARIZATION_VARIABLE, true), 0);  // white plane 4: nothing
  EXPECT_EQ(QOSendRasterCmd(writer, &byte, 1, 0, 8192, 0, BINARIZATION_VARIABLE, false), -410);
  EXPECT_EQ(QOSendRasterCmd(writer, nullptr, 1, 0, 0, 0, BINARIZATION_VARIABLE, false), -410);
  EXPECT_EQ(QOSendRasterCmd(writer, &byte, 65532, 0, 0, 0, BINARIZATION_VARIABLE, false), -410);
  EXPECT_EQ(QOSendLineNoCmd(writer, 65536), -440);
  EXPECT_EQ(QOSendPreviewCmd(writer, nullptr, 4, nullptr), -490);
  EXPECT_EQ(QOSendPreviewCmd(writer, &byte, -1, nullptr), -490);
  // Layer counts: a layout length past 32 bits, a negative count, a count the
  // start block cannot hold; an end block whose trailer size wraps.
  for (const int32_t layers : {-1, 256, 0x08000000, INT32_MAX}) {
    EXPECT_EQ(QOSendJobLayoutCmd(writer, layers), -477) << layers;
    EXPECT_EQ(QOSendEndJobCmd(writer, layers, 0), -470) << layers;
  }
  EXPECT_EQ(QOSendEndJobCmd(writer, 4, 0xFFFFFFFFu), -470);
  // Ink sums that are no amount of ink.
  const int32_t dots[18] = {};
  for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), 1e30f, -1.0f}) {
    for (std::size_t at : {0u, 4u}) {
      float sums[6] = {};
      sums[at] = bad;
      EXPECT_EQ(QOSendDotNumCmd(writer, dots, sums, false), -477) << bad << " at " << at;
    }
  }
  EXPECT_EQ(GetQOSendSize(writer), 0u);
  EXPECT_TRUE(readWholeStream(out.get()).empty());
  EXPECT_EQ(CloseQOSendCmd(writer), 0);
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

// The job checksum record, bytes by hand: "##", 00 32, a 16-bit length of 8,
// the 32-bit sum of the record checksums, six zero bytes. A line-number record
// of line 7 sums to 23230056 + 00000008 + 00070000 = 232A005E, of line 9 to
// 232C005E.
TEST(LibraryStreamWriter, JobChecksumRecordCarriesTheRecordChecksums) {
  File out(std::tmpfile());
  ASSERT_TRUE(out);
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  _SENDCMD_PARAM* first = OpenQOSendCmd(sink, QOSendData, 0, 0, 0, nullptr);
  _SENDCMD_PARAM* second = OpenQOSendCmd(sink, QOSendData, 0, 0, 2, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(QOSendLineNoCmd(first, 7), 0);
  ASSERT_EQ(QOSendLineNoCmd(second, 9), 0);
  ASSERT_EQ(QOSendJobChkSumCmd(first, nullptr), 0);
  ASSERT_EQ(QOSendJobChkSumCmd(first, second), 0);
  EXPECT_EQ(GetQOSendSize(first), 16u + 16u + 16u);
  const Bytes expected = {'#', '#', 0x00, 0x56, 0, 0, 0, 8, 0, 7, 0, 0, 0, 0, 0, 0,
                          '#', '#', 0x00, 0x32, 0x00, 0x08, 0x23, 0x2A, 0x00, 0x5E, 0, 0, 0, 0, 0, 0,
                          '#', '#', 0x00, 0x32, 0x00, 0x08, 0x46, 0x56, 0x00, 0xBC, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(readWholeStream(out.get()), expected);
  EXPECT_EQ(QOSendJobChkSumCmd(nullptr, first), QO_SEND_JOB_CHECKSUM_NO_WRITER);
  EXPECT_EQ(CloseQOSendCmd(first), 0);
  EXPECT_EQ(CloseQOSendCmd(second), 0);
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

// A fixture of a sink on a temporary file, a writer on its output and a line
// writer for one colour layer of 16-byte lines.
class LibraryLineWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(out_);
    sink_ = OpenSendDataParam(out_.get());
    ASSERT_NE(sink_, nullptr);
    writer_ = OpenQOSendCmd(sink_, QOSendData, 0, 0, 0, nullptr);
    ASSERT_NE(writer_, nullptr);
    int32_t error = 1;
    lines_ = OpenQOSetNLineParam(16, BINARIZATION_VARIABLE, QO_COMPRESSION_PACKBITS, 99, 0, 0, kColourLayer, nullptr,
                                 writer_, &error);
    ASSERT_NE(lines_, nullptr);
    EXPECT_EQ(error, 0);
  }
  void TearDown() override {
    EXPECT_EQ(CloseQOSetNLineParam(lines_), 0);
    EXPECT_EQ(CloseQOSendCmd(writer_), 0);
    EXPECT_EQ(CloseQOSendDataParam(sink_), 0);
  }

  static constexpr LAYER_INFO kColourLayer = {1, -1, -1, 0, 1, 0};
  File out_{std::tmpfile()};
  SENDDATA_PARAM* sink_ = nullptr;
  _SENDCMD_PARAM* writer_ = nullptr;
  _SET_NLINE_PARAM* lines_ = nullptr;
};

// A layer that sent nothing gets one zero K line as line 0 at page end (here
// coded as one PackBits run); a layer that sent a line gets nothing more.
TEST_F(LibraryLineWriter, EmptyLayerGuardSendsOneZeroLine) {
  EXPECT_EQ(QOSet_N_EmpryLineData(lines_, nullptr, false), 0);
  const Bytes expected = {'#', '#', 0x00, 0x56, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,
                          '#', '#', 0x00, 0x57, 0, 0, 0, 6, 0, 0, 0, 0, 0xF1, 0x00, 0, 0};
  EXPECT_EQ(readWholeStream(out_.get()), expected);
  EXPECT_EQ(QOSet_N_EmpryLineData(lines_, nullptr, false), 0);
  EXPECT_EQ(readWholeStream(out_.get()).size(), expected.size());
}

// A line the writer cannot read (16-bit planes, or none) is refused, not
// dropped as if it were blank.
TEST_F(LibraryLineWriter, LinesThatAreNotHalftonedBytesAreRefused) {
  std::uint16_t wide[16] = {0xFF00};
  std::uint16_t* widePlanes[5] = {wide, wide, wide, wide, wide};
  _LINE_ORDERING_DATA sixteenBit{nullptr, 16, 4, 0, 0, 1, widePlanes};
  EXPECT_EQ(QOSet_N_LineData(lines_, &sixteenBit, false), QO_LINE_WRITER_NOT_8BIT);
  _LINE_ORDERING_DATA noPlanes{nullptr, 16, 4, 0, 0, 0, nullptr};
  EXPECT_EQ(QOSet_N_LineData(lines_, &noPlanes, false), QO_LINE_WRITER_NOT_8BIT);
  noPlanes.BNULL = 1;  // a blank line needs no planes
  EXPECT_EQ(QOSet_N_LineData(lines_, &noPlanes, false), 0);
}

// Flushing over lines 0-10000 at 600 dpi of a colour layer: 10841 lines over
// 420 a scan give 26 scans, plus 1, so one flushing of 1050000.
TEST_F(LibraryLineWriter, FlushingEstimateSpansTheLinesSent) {
  std::uint8_t k[16] = {0xFF};
  std::uint8_t* planes[5] = {k, k, k, k, k};
  _LINE_ORDERING_DATA line{planes, 16, 4, 0, 0, 0, nullptr};
  ASSERT_EQ(QOSet_N_LineData(lines_, &line, false), 0);
  line.BNULL = 1;
  for (int i = 1; i < 10000; ++i) ASSERT_EQ(QOSet_N_LineData(lines_, &line, false), 0);
  line.BNULL = 0;
  ASSERT_EQ(QOSet_N_LineData(lines_, &line, false), 0);
  const QO_DOT_COUNTS* dots = QOGetDotNum(lines_);
  ASSERT_NE(dots, nullptr);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(dots[plane][0], 16u) << plane;
  EXPECT_EQ(dots[4][0], 0u);

  PRINT_INFO print{};
  OUTPUT_INFO output{};
  float inkSums[5] = {1, 1, 1, 1, 10};
  const float total = QOAddFlushing(lines_, inkSums, 10, print, output);
  EXPECT_FLOAT_EQ(inkSums[0], 1 + 16.8f);
  EXPECT_FLOAT_EQ(inkSums[3], 1 + 16.8f);
  EXPECT_FLOAT_EQ(total, 10 + 1050000 * 2e-5f / 0.95f);
  EXPECT_EQ(total, inkSums[4]);
}

}  // namespace
