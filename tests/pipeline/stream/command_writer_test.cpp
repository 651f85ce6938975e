// Whole print-data streams made by the command and line writers through the
// sink, walked by the independent stream walker; and the writer's codes,
// padding, checksums, line-coding switches and the final fill.
#include "pipeline/stream/command_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "pipeline/stream/line_writer.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/stream_walker.h"
#include "vemra/job_options.h"

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;
// A fixed time makes the job id predictable: the first test finds this value as the stream's job
// id, and the final-fill test passes it to endBlock directly.
constexpr std::uint32_t kWriterNow = 0x5F5E1000;
const platform::FixedClock fixedClock{kWriterNow};

using vemra::testing::readWholeStream;

StreamSettings colourJob() {
  StreamSettings s;
  s.ink = VEMRA_INK_WHITE_COLOR;
  s.platenName = "14x16";
  s.pageWidth = 8400;
  s.pageHeight = 9600;
  s.jobName = "test job";
  s.horizontalCode = 3;
  s.verticalCode = 3;
  s.whitePass = 4;
  s.halftoning = 5;
  return s;
}

// A job's writers on one sink whose output is a temporary file.
class StreamJob : public ::testing::Test {
 protected:
  // ASSERT in SetUp keeps the test body from running without a file or a sink, so the tests use
  // both without checking them again.
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    sink_ = OpenSendDataParam(file_);
    ASSERT_NE(sink_, nullptr);
  }
  // The sink goes after the writers and line writers that were opened on it, and the file goes
  // last because the sink was opened on that file.
  void TearDown() override {
    for (auto* w : writers_) CloseQOSendCmd(w);
    for (auto* l : lines_) CloseQOSetNLineParam(l);
    CloseQOSendDataParam(sink_);
    std::fclose(file_);
  }
  // Opens a writer and lists it in writers_, which is what gets it closed in TearDown and counted
  // by totalSize(). A writer opened without this helper would need both done by hand.
  _SENDCMD_PARAM* writer(int destination, std::int8_t checksumMode = 0) {
    // Starts at 1 so that an open call that never sets the code fails the check below instead of
    // passing for success.
    int error = 1;
    auto* w = OpenQOSendCmd(sink_, QOSendData, checksumMode, 0, destination, &error);
    EXPECT_EQ(error, 0);
    // Set before the test sends anything, since the header takes its job id from this clock.
    w->clock = &fixedClock;
    writers_.push_back(w);
    return w;
  }
  // The writer w has to be opened first, because the line writer sends its records through it. The
  // two zeros after 99 ask for no plane selection and no drop mask; the plane selection test
  // passes 8 and 4 there.
  _SET_NLINE_PARAM* lineWriter(_SENDCMD_PARAM* w, int length, const LAYER_INFO& layer, std::int32_t coding = 1,
                               std::int32_t halftoning = 5) {
    int error = 1;
    auto* l = OpenQOSetNLineParam(length, halftoning, coding, 99, 0, 0, layer, nullptr, w, &error);
    EXPECT_EQ(error, 0);
    lines_.push_back(l);
    return l;
  }
  // Sums over the writers, since a job with parked layers spreads its bytes over several. Taken
  // before QOSendLastNULL it is the size to fill up from; taken afterwards it includes the fill
  // and equals the file size.
  std::uint64_t totalSize() const {
    std::uint64_t total = 0;
    for (auto* w : writers_) total += GetQOSendSize(w);
    return total;
  }
  Bytes output() { return readWholeStream(file_); }

  std::FILE* file_ = nullptr;
  SENDDATA_PARAM* sink_ = nullptr;
  std::vector<_SENDCMD_PARAM*> writers_;
  std::vector<_SET_NLINE_PARAM*> lines_;
};

// Random halftone-like planes: 2-bit colour of lineLength bytes, 1-bit white of half.
struct Planes {
  std::array<Bytes, 5> data;
  // The view refers to the vectors in data and owns nothing, so the Planes object must outlive the
  // call that gets it. Sending can also change these bytes: the plane selection test finds
  // unselected planes cleared. A plane left empty gives an empty view.
  HalftonedLine view() {
    HalftonedLine line;
    for (std::size_t p = 0; p < 5; ++p) line.planes[p] = data[p];
    return line;
  }
};
// Needs lineLength of at least 2, because a half of 0 would be a modulo by zero. The generator is
// passed by reference so that successive lines differ while a fixed seed repeats the same job.
Planes randomPlanes(std::mt19937& random, std::size_t lineLength, int density) {
  Planes planes;
  for (std::size_t p = 0; p < 5; ++p) {
    planes.data[p].assign(p == 4 ? lineLength / 2 : lineLength, 0);
    // Keeps the data in one stretch with zero bytes around it, which gives the trimming something
    // to cut. For 600, from is 0 to 299 and to is at most 299 + 299 = 598. The stretch can be
    // empty, and for the half-length white plane the loop's size check cuts it off.
    const std::size_t from = random() % lineLength / 2, to = from + random() % (lineLength / 2);
    for (std::size_t i = from; i < to && i < planes.data[p].size(); ++i) {
      if (static_cast<int>(random() % 100) < density) planes.data[p][i] = static_cast<std::uint8_t>(random());
    }
  }
  return planes;
}

TEST_F(StreamJob, PrinterJobOfOneLayerWalksCleanly) {
  const auto s = colourJob();
  // The leading 1 and 4 select colour and white together. Other tests use 0 and 4 for white alone,
  // and 1 and -1 for colour alone.
  const LAYER_INFO layer{1, 4, -1, 0, 1, 0};
  auto* w0 = writer(0);
  ASSERT_EQ(QOSendFirstCmd(w0, layer, s, 1, 1), 0);
  auto* lines = lineWriter(w0, 600, layer);
  std::mt19937 random(5);
  for (int line = 0; line < 40; ++line) {
    auto planes = randomPlanes(random, 600, line % 3 == 0 ? 100 : 10);
    ASSERT_EQ(QOSet_N_LineData(lines, planes.view(), false), 0);
  }
  // Has to add nothing here, because the layer already has lines: the walker must still count 40
  // line records below.
  ASSERT_EQ(QOSet_N_EmpryLineData(lines, false), 0);
  ASSERT_EQ(QOSendEndGraphicCmd(w0), 0);
  ASSERT_EQ(QOSendJobLayoutCmd(w0, 1), 0);
  ASSERT_EQ(QOSendJobLayoutCmd_BODY(w0), 0);
  const std::int32_t dots[18] = {};
  const float sums[6] = {};
  ASSERT_EQ(QOSendDotNumCmd(w0, dots, sums, false), 0);
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  int previewSize = 0;
  ASSERT_EQ(QOSendPreviewCmd(w0, png, &previewSize), 0);
  // 8 bytes of record head and 7 of data make 15, padded to 16. The size reported is that of the
  // whole padded record, and the end-of-job command needs it because this preview lies in the
  // trailer.
  EXPECT_EQ(previewSize, 16);
  ASSERT_EQ(QOSendEndJobCmd(w0, 1, static_cast<std::uint32_t>(previewSize)), 0);
  ASSERT_EQ(QOSendLastNULL(w0, totalSize()), 0);

  const auto bytes = output();
  // Holds after the final fill only because QOSendLastNULL adds its zero bytes to the size of w0.
  EXPECT_EQ(bytes.size(), totalSize());
  const auto walked = testing::walkStream(bytes, 600);
  ASSERT_EQ(walked.error, "");
  EXPECT_EQ(walked.jobId, kWriterNow);
  EXPECT_EQ(walked.headerKind, 20);
  EXPECT_EQ(walked.outputKind, 2);
  ASSERT_EQ(walked.layers.size(), 1u);
  EXPECT_EQ(walked.layers[0].lineRecords, 40u);
  ASSERT_TRUE(walked.preview.has_value());
  // One layer adds 32 bytes to the fixed 152, and the preview record adds its 16. The print-file
  // job below has two layers and an earlier preview, hence 152 + 64.
  EXPECT_EQ(walked.trailerSize, 152u + 32 + 16);
  // The header records of this job, in order.
  std::vector<std::uint16_t> codes;
  for (const auto& r : walked.header) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x34, 0x05, 0x22, 0x90, 0x08}));
  // The walker's line check notices a right margin that would overflow the line.
  auto broken = bytes;
  const auto raster = std::find_if(walked.layers[0].records.begin(), walked.layers[0].records.end(),
                                   [](const testing::WalkedRecord& r) { return testing::isRaster(r.code); });
  ASSERT_NE(raster, walked.layers[0].records.end());
  // Byte 10 is the high byte of the right margin: 8 bytes of head and 2 of left offset come before
  // it. The margin becomes at least 0x1200 = 4608 dots, while a 600-byte line of two-bit pixels
  // has 2400.
  broken[raster->offset + 10] = 0x12;
  EXPECT_NE(testing::walkStream(broken, 600).error.find("does not fit the line"), std::string::npos);
}

TEST_F(StreamJob, PrintFileJobParksLayersAndAppendsThemInOrder) {
  auto s = colourJob();
  s.outputKind = 1;
  // Must agree with the coding 2 given to the line writers below. The header announces the coding,
  // and the line writers produce it.
  s.compression = 2;
  const LAYER_INFO white{0, 4, -1, 0, 1, 0}, colour{1, -1, -1, 0, 1, 0};
  // Destination 0 writes to the output at once, while 1 and 2 hold their layers back until
  // QOSendTempFileData. That lets the lines of two layers be made side by side and still come out
  // one layer after the other.
  auto* w0 = writer(0);
  auto* w1 = writer(1);
  auto* w2 = writer(2);
  ASSERT_EQ(QOSendFirstCmd(w0, white, s, 2, 2), 0);
  ASSERT_EQ(QOSendFirstCmd(w1, white, s, 2, 2), 0);
  ASSERT_EQ(QOSendFirstCmd(w2, colour, s, 2, 2), 0);
  auto* l1 = lineWriter(w1, 400, white, 2);
  auto* l2 = lineWriter(w2, 400, colour, 2);  // zlib
  std::mt19937 random(9);
  for (int line = 0; line < 30; ++line) {
    auto planes = randomPlanes(random, 400, 20);
    ASSERT_EQ(QOSet_N_LineData(l1, planes.view(), false), 0);
    ASSERT_EQ(QOSet_N_LineData(l2, planes.view(), false), 0);
  }
  const Bytes png(37, 0x42);
  int previewSize = 0;
  // Sent through w0 while the layers are still parked, so the preview comes ahead of them. It is
  // then no part of the trailer, which is why QOSendEndJobCmd gets 0 as the preview size.
  ASSERT_EQ(QOSendPreviewCmd(w0, png, &previewSize), 0);
  for (auto* l : {l1, l2}) ASSERT_EQ(QOSet_N_EmpryLineData(l, false), 0);
  for (auto* w : {w1, w2}) ASSERT_EQ(QOSendEndGraphicCmd(w), 0);
  // The order of these calls is the order of the layers in the stream, white and then colour. Each
  // layer has had its end-of-graphic command by now, so it is complete when it is copied.
  for (auto* w : {w1, w2}) ASSERT_EQ(QOSendTempFileData(w), 0);
  ASSERT_EQ(QOSendJobLayoutCmd(w0, 2), 0);
  for (auto* w : {w1, w2}) ASSERT_EQ(QOSendJobLayoutCmd_BODY(w), 0);
  const std::int32_t dots[18] = {};
  const float sums[6] = {};
  ASSERT_EQ(QOSendDotNumCmd(w0, dots, sums, false), 0);
  ASSERT_EQ(QOSendEndJobCmd(w0, 2, 0), 0);
  ASSERT_EQ(QOSendLastNULL(w0, totalSize()), 0);

  const auto walked = testing::walkStream(output(), 400);
  ASSERT_EQ(walked.error, "");
  EXPECT_EQ(walked.outputKind, 1);
  ASSERT_EQ(walked.layers.size(), 2u);
  EXPECT_EQ(walked.layers[0].graphicStart[0], 0);  // the white layer first
  EXPECT_EQ(walked.layers[1].graphicStart[0], 1);
  ASSERT_TRUE(walked.preview.has_value());
  // The body must come back as exactly 37 bytes, without the padding that takes the record from 45
  // bytes to 48.
  EXPECT_EQ(walked.preview->body, png);
  EXPECT_EQ(walked.trailerSize, 152u + 64);
  // The colour layer is zlib-coded: its compression record says so.
  EXPECT_EQ(walked.layers[1].records[1].body[0], 2);
}

TEST_F(StreamJob, HeaderFromTheJobOptionsCarriesTheirValues) {
  _VEMRA_OPTION option{};
  option.copies = 2;
  std::strcpy(option.jobName, "design");
  option.printMethod = VEMRA_METHOD_DTG;
  option.pageSize = 2;  // "14x16"
  option.ink = VEMRA_INK_WHITE_COLOR;
  option.resolution = VEMRA_RESOLUTION_1212;
  option.highlight = 3;
  option.mask = 2;
  option.inkVolume = 8;
  option.tolerance = 9;
  option.minimumWhite = 3;
  option.choke = 5;
  option.saturation = 11;
  option.transparentColor = 0xFFFFFF;
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO outputInfo = Vemra_OptionToOutputInfo(option, false);
  auto* w0 = writer(0);
  // This overload takes the two structures made from the options, so the checks below cover the
  // conversion as well as the writing. No lines are sent, and the stream is walked without a line
  // length.
  ASSERT_EQ(QOSendFirstCmd(w0, LAYER_INFO{1, 4, -1, 0, 1, 0}, print, outputInfo, 1, 1), 0);
  ASSERT_EQ(QOSendEndGraphicCmd(w0), 0);
  ASSERT_EQ(QOSendJobLayoutCmd(w0, 1), 0);
  ASSERT_EQ(QOSendJobLayoutCmd_BODY(w0), 0);
  const std::int32_t dots[18] = {};
  const float sums[6] = {};
  ASSERT_EQ(QOSendDotNumCmd(w0, dots, sums, false), 0);
  ASSERT_EQ(QOSendEndJobCmd(w0, 1, 0), 0);
  ASSERT_EQ(QOSendLastNULL(w0, totalSize()), 0);
  const auto walked = testing::walkStream(output());
  ASSERT_EQ(walked.error, "");
  const auto* settings = walked.find(0x2D);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->body[6], 11);  // saturation
  EXPECT_EQ(settings->body[8], 8);   // ink volume
  EXPECT_EQ(settings->body[13], 2);  // mask
  EXPECT_EQ(settings->body[15], 3);  // highlight
  EXPECT_EQ(settings->body[20], 9);  // tolerance
  EXPECT_EQ(settings->body[21], 5);  // choke
  EXPECT_EQ(settings->body[22], 2);
  EXPECT_EQ(settings->body[29], 3);  // minimum white
  ASSERT_NE(walked.find(0x34), nullptr);
  EXPECT_EQ(walked.find(0x34)->body, (Bytes{'1', '4', 'x', '1', '6'}));
  // The job name is stored with a closing zero, while the platen name above has none.
  EXPECT_EQ(walked.find(0x22)->body, (Bytes{'d', 'e', 's', 'i', 'g', 'n', 0}));
  EXPECT_EQ(walked.find(0x05)->body[1], 2);
  // 8400 is 0x20D0, and the high byte is stored first. The width comes from the page size chosen
  // in the options, as does the platen name.
  EXPECT_EQ(walked.find(0x04)->body[2], 0x20);  // 8400 wide
  // 1200 is 0x04B0, so this is again the high byte.
  EXPECT_EQ(walked.layers[0].graphicStart[6], 0x04);  // 1200 dpi
}

TEST_F(StreamJob, FinalFillAfterASizeThatIsAMultipleOf2048IsOneBlock) {
  auto* w0 = writer(0);
  // These 2032 bytes and the 16 of the end block make exactly 2048. The piece has no record head,
  // so the test looks at the bytes themselves instead of walking the stream.
  const Bytes piece(2048 - 16, 0x11);
  const RecordPiece pieces[] = {{piece, -1}};
  ASSERT_EQ(sendRecord(*w0, pieces, false), 0);
  const auto end = endBlock(kWriterNow, 0);
  const RecordPiece endPiece[] = {{end, -1}};
  ASSERT_EQ(sendRecord(*w0, endPiece, false), 0);
  ASSERT_EQ(GetQOSendSize(w0), 2048u);
  // A size that is already a multiple of 2048 still gets a full block of zeros, 2048 + 2048 =
  // 4096, rather than no fill.
  ASSERT_EQ(QOSendLastNULL(w0, GetQOSendSize(w0)), 0);
  const auto bytes = output();
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_TRUE(std::all_of(bytes.begin() + 2048, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(StreamJob, RasterRecordHeadAndDataArePaddedTogether) {
  auto* w = writer(0);
  const Bytes data = {1, 2, 3, 4, 5};
  // Type 6 is one bit a pixel: offsets x 8. Right margin 10 bytes.
  ASSERT_EQ(QOSendRasterCmd(w, data.data(), 5, 2, 3, 10, 6, false), 0);
  // Type 5 colour planes are two bits a pixel: offsets x 4.
  ASSERT_EQ(QOSendRasterCmd(w, data.data(), 5, 0, 3, 10, 5, false), 0);
  // The code is 0x57 plus the plane, so plane 2 gives 0x59. The length 9 is 4 bytes of offsets and
  // 5 of data; with the 8-byte head that is 17, padded to 20. Offsets are in pixels: 3 and 10
  // bytes become 24 and 80 at one bit, 12 and 40 at two.
  EXPECT_EQ(output(), (Bytes{'#', '#', 0x00, 0x59, 0, 0, 0, 9, 0x00, 24, 0x00, 80, 1, 2, 3, 4, 5, 0, 0, 0,
                             '#', '#', 0x00, 0x57, 0, 0, 0, 9, 0x00, 12, 0x00, 40, 1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_EQ(GetQOSendSize(w), 40u);
  EXPECT_EQ(w->layerSize, 40u);
}

TEST_F(StreamJob, RasterRecordsThatTheirFieldsCannotHoldAreRefused) {
  auto* w = writer(0);
  const Bytes big(kMaxRasterData + 1, 1);
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), static_cast<int>(big.size()), 0, 0, 0, 6, false), -410);
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), static_cast<int>(kMaxRasterData), 0, 0, 0, 6, false), 0);
  // The offset field has 16 bits and holds pixels. 8191 bytes would still fit, as 65528.
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), 4, 0, 8192, 0, 6, false), -410);  // 8192 x 8 > 65535
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), 4, 6, 0, 0, 6, false), -409);
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), 4, 4, 0, 0, 6, true), 0);  // white flag: plane 4 writes nothing
  EXPECT_EQ(QOSendRasterCmd(w, big.data(), 4, 5, 0, 0, 6, true), -409);
  // Just the accepted record of full size is counted: 12 bytes of head and offsets, the data, and
  // one byte of padding. Refused records and the skipped white plane leave the size alone.
  EXPECT_EQ(GetQOSendSize(w), 12u + kMaxRasterData + 1);
}

// The writer is checked before the other arguments, which is why null data and null result
// pointers can be passed along with it. GetQOSendSize has no error code and answers 0.
TEST_F(StreamJob, MissingWritersGiveTheirCodes) {
  const StreamSettings s;
  EXPECT_EQ(QOSendFirstCmd(nullptr, {}, s, 1, 1), -442);
  EXPECT_EQ(QOSendCompressionCmd(nullptr, 1), -402);
  EXPECT_EQ(QOSendRasterCmd(nullptr, nullptr, 0, 0, 0, 0, 6, false), -408);
  EXPECT_EQ(QOSendLineNoCmd(nullptr, 0), -439);
  EXPECT_EQ(QOSendEndGraphicCmd(nullptr), -413);
  EXPECT_EQ(QOSendJobLayoutCmd(nullptr, 1), -430);
  EXPECT_EQ(QOSendJobLayoutCmd_BODY(nullptr), -482);
  EXPECT_EQ(QOSendDotNumCmd(nullptr, nullptr, nullptr, false), -430);
  EXPECT_EQ(QOSendPreviewCmd(nullptr, {}, nullptr), -489);
  EXPECT_EQ(QOSendEndJobCmd(nullptr, 1, 0), -459);
  EXPECT_EQ(QOSendLastNULL(nullptr, 0), -446);
  EXPECT_EQ(CloseQOSendCmd(nullptr), -458);
  EXPECT_EQ(GetQOSendSize(nullptr), 0u);
  EXPECT_EQ(QOSet_N_LineData(nullptr, HalftonedLine{}, false), -241);
  EXPECT_EQ(CloseQOSetNLineParam(nullptr), -240);
  // A writer that exists but is given a coding it does not know gets a code of its own, apart from
  // the -402 for a missing writer.
  EXPECT_EQ(QOSendCompressionCmd(writer(0), 5), -460);
}

int failingSend(const std::uint8_t*, int, void*, std::int8_t, int, std::int8_t) { return -1; }

// Needs no fixture: the send function fails without looking at its sink, so null will do. The
// writer is not in writers_ and has to be closed at the end of the test.
TEST(StreamHeader, WritesEveryRecordItCanAndReturnsTheLastCode) {
  int error = 0;
  auto* w = OpenQOSendCmd(nullptr, failingSend, 0, 0, 0, &error);
  w->clock = &fixedClock;
  auto s = colourJob();
  s.headFastMove = 2;
  // The head-fast-move record is left out (-426); the failures before it keep going.
  EXPECT_EQ(QOSendFirstCmd(w, {}, s, 1, 1), -428);  // the PackBits compression record fails last
  // Another compression value makes a different record the last to fail, and the result moves from
  // -428 to -429. The header goes on after a failure, and a later code replaces an earlier one.
  s.compression = 0;
  EXPECT_EQ(QOSendFirstCmd(w, {}, s, 1, 1), -429);
  CloseQOSendCmd(w);
}

TEST_F(StreamJob, ChecksumModeOneFollowsEachCheckedRecord) {
  auto* w = writer(0, 1);
  ASSERT_EQ(QOSendLineNoCmd(w, 7), 0);
  ASSERT_EQ(QOSendLineNoCmd(w, 8), 0);
  const auto bytes = output();
  // Record 0x56 with line 7: words 0x23230056, 8, 0x00070000, 0 -> checksum.
  const std::uint32_t first = 0x23230056u + 8 + 0x00070000u;
  ASSERT_EQ(bytes.size(), 2u * (16 + 16));
  // The sum is 0x232A005E. In this record the length 8 takes two bytes, followed by a four-byte
  // sequence number, the four-byte sum and two bytes of padding.
  EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 32),
            (Bytes{'#', '#', 0x00, 0x31, 0x00, 0x08, 0, 0, 0, 1, static_cast<std::uint8_t>(first >> 24),
                   static_cast<std::uint8_t>(first >> 16), static_cast<std::uint8_t>(first >> 8),
                   static_cast<std::uint8_t>(first), 0, 0}));
  EXPECT_EQ(bytes[16 + 32 + 9], 2);  // second sequence number
  // Checksum records count towards the size like the records they follow.
  EXPECT_EQ(GetQOSendSize(w), 64u);
  auto* other = writer(0, 3);
  EXPECT_EQ(QOSendLineNoCmd(other, 1), -445);  // written and counted, then refused
  EXPECT_EQ(GetQOSendSize(other), 16u);
}

TEST_F(StreamJob, LineCodingSwitchesToRawAndBack) {
  auto* w = writer(0);
  const LAYER_INFO colour{1, -1, -1, 0, 1, 0};
  auto* l = lineWriter(w, 256, colour, 1, 6);
  Planes compressible;
  compressible.data[0].assign(256, 0);
  // A run of 100 equal bytes with zeros around it packs to very little once the ends are trimmed.
  std::fill_n(compressible.data[0].begin() + 10, 100, 0xF0);
  Planes noise;
  noise.data[0].resize(256);
  // 37 is odd, so the 256 values are all different. Without repeats PackBits cannot shorten the
  // line, and it has to go raw.
  for (std::size_t i = 0; i < 256; ++i) noise.data[0][i] = static_cast<std::uint8_t>(i * 37 + 1);
  ASSERT_EQ(QOSet_N_LineData(l, compressible.view(), false), 0);
  ASSERT_EQ(QOSet_N_LineData(l, noise.view(), false), 0);
  ASSERT_EQ(QOSet_N_LineData(l, noise.view(), false), 0);
  ASSERT_EQ(QOSet_N_LineData(l, compressible.view(), false), 0);
  Planes empty;
  for (auto& p : empty.data) p.assign(256, 0);
  ASSERT_EQ(QOSet_N_LineData(l, empty.view(), false), 0);  // nothing at all for an empty line
  const auto bytes = output();
  std::vector<std::pair<std::uint16_t, int>> records;  // code and, for 0x0B and 0x56, byte 0/1 of the body
  for (std::size_t p = 0; p < bytes.size();) {
    const std::uint16_t code = static_cast<std::uint16_t>(bytes[p + 2] << 8 | bytes[p + 3]);
    const std::size_t length = static_cast<std::size_t>(bytes[p + 6] << 8 | bytes[p + 7]);
    records.push_back({code, code == 0x0B ? bytes[p + 8] : code == 0x56 ? bytes[p + 9] : -1});
    // Steps over the 8-byte head and the body, rounded up to four: a length of 8 moves on by 16.
    // Checksum records keep their length elsewhere, so this loop relies on checksum mode 0.
    p += (8 + length + 3) / 4 * 4;
  }
  EXPECT_EQ(records, (std::vector<std::pair<std::uint16_t, int>>{{0x56, 0}, {0x57, -1}, {0x56, 1}, {0x0B, 0},
                                                                 {0x57, -1}, {0x56, 2}, {0x57, -1}, {0x56, 3},
                                                                 {0x0B, 1}, {0x57, -1}}));
  // The empty line sent no record, not even its number, but it still counts. Otherwise the lines
  // after a gap would carry numbers that are too low.
  EXPECT_EQ(l->line, 5);
}

TEST_F(StreamJob, EmptyLayerSendsOneZeroLineAsLineZero) {
  auto* w = writer(0);
  auto* colour = lineWriter(w, 64, {1, -1, -1, 0, 1, 0}, 1, 6);
  ASSERT_EQ(QOSet_N_EmpryLineData(colour, false), 0);
  auto bytes = output();
  // Line number 0, then 64 zero bytes as a PackBits record of plane 0 with no trimming.
  ASSERT_GE(bytes.size(), 16u + 12);
  EXPECT_EQ(bytes[3], 0x56);
  EXPECT_EQ(bytes[16 + 3], 0x57);
  // Bytes 24 to 27 are the left and right offsets of the second record. Both are zero because this
  // line is sent at full length, whereas trimming would leave nothing of it.
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 28), (Bytes{0, 0, 0, 0}));
  // A second call sends nothing more; a white-only layer sends the line number alone.
  const auto before = GetQOSendSize(w);
  ASSERT_EQ(QOSet_N_EmpryLineData(colour, false), 0);
  EXPECT_EQ(GetQOSendSize(w), before);
  auto* white = lineWriter(w, 64, {0, 4, -1, 0, 1, 0}, 1, 6);
  ASSERT_EQ(QOSet_N_EmpryLineData(white, false), 0);
  EXPECT_EQ(GetQOSendSize(w), before + 16);
  auto* both = lineWriter(w, 64, {1, 4, -1, 0, 1, 0}, 1, 6);
  ASSERT_EQ(QOSet_N_EmpryLineData(both, false), 0);
  // A layer with both colour and white sends nothing here, so the size stays where the white layer
  // left it.
  EXPECT_EQ(GetQOSendSize(w), before + 16);
}

TEST_F(StreamJob, PlaneSelectionAndDropMaskChangeWhatIsSentAndCounted) {
  auto* w = writer(0);
  int error = 0;
  // Bit 3 selects plane 0 only; drop mask 0b100 keeps large dots only.
  auto* l = OpenQOSetNLineParam(16, 5, 0, 99, 8, 4, {1, -1, -1, 0, 1, 0}, nullptr, w, &error);
  // Opened directly to pass the selection and the mask, so it must be listed here for TearDown to
  // close it.
  lines_.push_back(l);
  Planes planes;
  for (auto& p : planes.data) p.assign(16, 0xE4);  // one dot of each size per byte
  ASSERT_EQ(QOSet_N_LineData(l, planes.view(), false), 0);
  const auto& dots = *QOGetDotNum(l);
  // Counted after the mask. 0xE4 holds pixels 3, 2, 1 and 0, and the mask leaves the 3, so 16
  // bytes give 16 large dots, which are counted in the first place.
  EXPECT_EQ(dots[0], (DotCounts{16, 0, 0}));
  EXPECT_EQ(dots[1], (DotCounts{0, 0, 0}));
  // Unselected planes are cleared in the caller's own buffers, through the view.
  EXPECT_TRUE(std::all_of(planes.data[1].begin(), planes.data[1].end(), [](std::uint8_t b) { return b == 0; }));
  const auto bytes = output();
  ASSERT_EQ(bytes.size(), 16u + 12 + 16);  // line number and one raw record of plane 0
  EXPECT_EQ(bytes[16 + 3], 0x57);
  // The first data byte, after 16 bytes of line number record and 12 of raster head and offsets.
  // 0xE4 without its two smaller dots is 0xC0.
  EXPECT_EQ(bytes[28], 0xC0);
}

TEST_F(StreamJob, FlushingEstimateFollowsTheLinesAndPasses) {
  auto* w = writer(0);
  auto* colour = lineWriter(w, 16, {1, -1, -1, 0, 1, 0}, 1, 6);
  // The range of sent lines is set by hand, so that the estimate can be tested without sending ten
  // thousand lines.
  colour->lowestSent = 0;
  colour->highestSent = 9999;
  PRINT_INFO print{};
  OUTPUT_INFO output{};
  output.resolution.vertical = 3;
  // a = 9999 + 1681 = 11680; 28 scans of 420 lines, 2 more at 1200 dpi without
  // pause: 30; flushing = (29 / 22) x 1050000 = 1050000.
  float sums[5] = {1, 1, 1, 1, 10};
  // The 10 comes from sums[4], and 1050000 x 2e-5 / 0.95 adds about 22.1. The first four sums do
  // not enter the result, but the call changes them too, as the next check shows.
  EXPECT_FLOAT_EQ(QOAddFlushing(colour, sums, 0, print, output), 10 + 1050000 * 2e-5 / 0.95);
  EXPECT_FLOAT_EQ(sums[0], 1 + 16.8f);
  // Multiple pass: 35 scans of 336 lines, 2 more, doubled: 74 -> (73 / 22) = 3 flushes.
  print.multiplePass = 1;
  float doubled[5] = {};
  EXPECT_FLOAT_EQ(QOAddFlushing(colour, doubled, 0, print, output), 3 * 1050000 * 2e-5 / 0.95);
  // A white and colour layer of few lines at 1200 x 900 dpi: 2r + 2520 lines, no extra pass.
  auto* both = lineWriter(w, 16, {1, 4, -1, 0, 1, 0}, 1, 6);
  both->lowestSent = 100;
  both->highestSent = 199;
  output.resolution.vertical = 4;
  print.multiplePass = 0;
  float few[5] = {};
  // The division drops the remainder, so (7 - 1) / 22 is 0. The first flush comes at 23 scans,
  // where 22 / 22 is 1.
  EXPECT_FLOAT_EQ(QOAddFlushing(both, few, 0, print, output), 0);  // (2720 / 420 -> 7 scans) < 23
  // Without a line writer the value passed in comes back unchanged.
  EXPECT_FLOAT_EQ(QOAddFlushing(nullptr, few, 5.5f, print, output), 5.5f);
  // A layer that sent nothing is one line, not a wrapped span.
  auto* none = lineWriter(w, 16, {1, -1, -1, 0, 1, 0}, 1, 6);
  float nothing[5] = {};
  EXPECT_FLOAT_EQ(QOAddFlushing(none, nothing, 0, print, output), 0);
}

}  // namespace
}  // namespace vemra::pipeline
