// The transparency side file: a job can record the transparency of its image
// (8-bit grey per pixel, 255 = leave alone) as records, and a later job reads
// them back band by band and scales its inks with them.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vemra::pipeline {

inline constexpr int kSideFileOpenFailed = -851;
inline constexpr int kSideFileBadHeader = -852;
inline constexpr int kSideFileBadLineRecord = -855;
inline constexpr int kSideFileBadDataRecord = -856;
inline constexpr int kSideFileSpanTooLong = -857;
inline constexpr int kSideFileShortData = -858;
inline constexpr int kSideFileBadRuns = -859;  // also: no reader for a band read
inline constexpr int kSideFileWidthDiffers = -860;
inline constexpr int kSideFileNoWriter = -871;
inline constexpr int kSideFileCloseNull = -874;
inline constexpr int kSideFileBandWidth = -875;
inline constexpr int kSideFileNoMaker = -876;

inline constexpr std::uint16_t kSideFileHeaderCode = 0x0000;
inline constexpr std::uint16_t kSideFileLineCode = 0x0056;
inline constexpr std::uint16_t kSideFileDataCode = 0x0057;

// White scale of a transparency value, 0 .. 65535.
inline constexpr std::array<std::uint16_t, 256> wConvTable{
    0, 0, 0, 0, 0, 0, 100, 117, 133, 149, 165, 181,
    197, 212, 227, 242, 256, 271, 285, 299, 313, 327, 341, 356,
    371, 386, 402, 418, 435, 454, 473, 493, 513, 536, 559, 584,
    610, 637, 665, 695, 726, 759, 793, 828, 865, 903, 943, 985,
    1027, 1073, 1118, 1167, 1215, 1267, 1320, 1375, 1431, 1491, 1550, 1611,
    1676, 1740, 1808, 1877, 1948, 2021, 2095, 2171, 2248, 2330, 2411, 2496,
    2582, 2671, 2757, 2852, 2945, 3040, 3137, 3238, 3338, 3443, 3549, 3658,
    3768, 3879, 3993, 4111, 4228, 4350, 4474, 4600, 4727, 4857, 4988, 5120,
    5259, 5395, 5537, 5681, 5827, 5975, 6124, 6280, 6433, 6592, 6754, 6917,
    7082, 7249, 7417, 7593, 7770, 7944, 8125, 8308, 8499, 8685, 8874, 9070,
    9268, 9467, 9669, 9873, 10078, 10291, 10506, 10723, 10942, 11163, 11386, 11617,
    11844, 12079, 12316, 12554, 12795, 13044, 13295, 13542, 13797, 14054, 14320, 14581,
    14851, 15123, 15397, 15673, 15951, 16237, 16526, 16817, 17111, 17406, 17703, 18009,
    18318, 18628, 18941, 19263, 19579, 19905, 20234, 20564, 20896, 21238, 21583, 21929,
    22277, 22628, 22988, 23350, 23707, 24081, 24450, 24820, 25201, 25584, 25969, 26364,
    26753, 27152, 27553, 27957, 28370, 28778, 29195, 29615, 30037, 30461, 30895, 31331,
    31770, 32210, 32661, 33105, 33560, 34016, 34475, 34944, 35406, 35879, 36354, 36831,
    37319, 37799, 38290, 38783, 39277, 39783, 40281, 40790, 41300, 41812, 42326, 42851,
    43367, 43895, 44424, 44955, 45487, 46030, 46565, 47110, 47657, 48206, 48755, 49315,
    49867, 50430, 50984, 51549, 52114, 52681, 53259, 53828, 54397, 54977, 55548, 56130,
    56713, 57296, 57880, 58464, 59049, 59634, 60220, 60806, 61392, 61989, 62576, 63164,
    63761, 64349, 64947, 65535,
};

// Where the maker's records go: whole framed records (padded to 4 bytes);
// returns 0 or the writer's negative code.
using SideFileWriter = std::function<int(std::span<const std::uint8_t> record)>;

struct MakeTransFileParam {
  SideFileWriter writer;
  std::vector<std::uint8_t> line;
  std::int32_t width = 0;
};
using MakeTransFileHandle = std::unique_ptr<MakeTransFileParam>;

// Opens the maker and writes the header record. The header byte after the
// width carries the job's resolution code, which the option check compares
// with the applying job's resolution. Without a writer nothing is written.
MakeTransFileHandle OpenQOMakeTransFileParam(SideFileWriter writer, std::int32_t width, std::uint8_t resolution,
                                             std::uint8_t pageSize, int* error);
// Writes a band of lines x width RGB pixels (null rgb: nothing to record).
int QOMakeTransFile(MakeTransFileParam* maker, const std::uint8_t* rgb, std::int32_t width, std::int32_t lines,
                    std::int32_t firstLine);
int CloseQOMakeTransFileParam(MakeTransFileHandle& maker);

// The records of one line: the line record and the data record (empty when the
// line holds only 255).
std::vector<std::uint8_t> encodeTransLine(std::span<const std::uint8_t> line, std::uint16_t lineNumber);
// Run-length coding of a span: repeat blocks (1 - n, byte) for runs of 3 .. 127,
// literal blocks (n - 1, n bytes) of up to 128.
std::vector<std::uint8_t> compressTransSpan(std::span<const std::uint8_t> span);

struct _APPLY_TRANS_FILE_PARAM {
  std::ifstream file;
  std::int32_t heldLine = -1;  // INT_MAX after the end of the file
  bool white = false;
  std::int32_t width = 0;
  std::vector<std::uint8_t> line;
  std::vector<std::uint8_t> data;  // a record's data before decoding
};
using ApplyTransFileHandle = std::unique_ptr<_APPLY_TRANS_FILE_PARAM>;

ApplyTransFileHandle OpenQOApplyTransFileParam(const std::string& path, bool white, int* error);
int CloseQOApplyTransFileParam(ApplyTransFileHandle& reader);
// Reads the next line of the file into the reader.
int Get1LineTransFile(_APPLY_TRANS_FILE_PARAM* reader);
// Fills lines x width bytes for lines first .. first + lines - 1.
int QOGetTransFile(_APPLY_TRANS_FILE_PARAM* reader, std::int32_t width, std::int32_t first, std::int32_t lines,
                   std::uint8_t* out);
// The held line when its number is line; else width 0 and no data.
int QOGetTransFile(_APPLY_TRANS_FILE_PARAM* reader, std::int32_t line, std::int32_t* width, std::uint8_t** data);

// Scales planes K, Y, C, M (and W) of count samples from start by the
// transparency values (one per sample, from the first).
void QOApplyTransFileCMYKW(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start);
void QOApplyTransFileCMYK(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start);
void QOApplyTransFileW(std::uint16_t* const* planes, const std::uint8_t* transparency, int count, int start);

}  // namespace vemra::pipeline
