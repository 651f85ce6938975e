// The print-file reader's faults: each a code and the one-line text a load
// reports for it. Raster faults add the plane's code offset and name to
// theirs (see raster_decoding.h).
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vemra::printfile {

// Names the reader's faults and hands them to the caller. A failing step passes one to report,
// which writes the text and returns the negative code as the step's result. Raster records go
// through ErrMsg_MakeRaster instead, which adds the plane's offset and name before calling
// writeMessage. LineDecode and InkEstimate hold pointers to these constants, which works because
// they live as long as the program.
struct ReaderFault {
  int code;
  std::string_view text;
};

// Longest text a load writes, without its terminating zero; callers' message
// buffers hold at least one byte more.
constexpr std::size_t kLongestReaderMessage = 47;

namespace fault {
inline constexpr ReaderFault kEmptyPath{-501, ""};
inline constexpr ReaderFault kOpen{-20, ""};
inline constexpr ReaderFault kIncompleteEscape{-22, "incomplete escape command"};
inline constexpr ReaderFault kIllegalEscape{-23, "illegal escape command"};
inline constexpr ReaderFault kIllegalJob{-24, "illegal job command"};
inline constexpr ReaderFault kIncompleteStart{-25, "incomplete start command"};
inline constexpr ReaderFault kIllegalStart{-26, "illegal start command"};
inline constexpr ReaderFault kUndefineStart{-27, "undefine start command"};
inline constexpr ReaderFault kDoubleStart{-28, "double start command"};
inline constexpr ReaderFault kEndWithoutStart{-29, "end command without start command"};
inline constexpr ReaderFault kSharpWithoutStart{-30, "sharp command without start command"};
inline constexpr ReaderFault kIncompleteSharp{-31, "incomplete sharp command"};
inline constexpr ReaderFault kGraphicsEndWithoutStart{-33, "graphics end without graphics start"};
inline constexpr ReaderFault kIncompleteEnd{-34, "incomplete end command"};
// Comes from estimateInk for an entry of unknown kind. The 136-byte layout cannot give it, as its
// entries are not looked at.
inline constexpr ReaderFault kUndefineDotCountMode{-35, "undefine dot count mode command"};
inline constexpr ReaderFault kEndInsideGraphics{-36, "job end without graphics end"};
inline constexpr ReaderFault kIllegalPlaten{-37, "illegal platen command"};
inline constexpr ReaderFault kIncompletePlaten{-38, "incomplete platen command"};
inline constexpr ReaderFault kUndefinePlaten{-39, "undefine platen command"};
inline constexpr ReaderFault kIllegalPrintCount{-40, "illegal print count command"};
inline constexpr ReaderFault kIncompletePrintCount{-41, "incomplete print count command"};
inline constexpr ReaderFault kIncompleteJobComment{-42, "incomplete job comment"};
inline constexpr ReaderFault kIllegalHeadMove{-43, "illegal head move mode command"};
inline constexpr ReaderFault kIncompleteHeadMove{-44, "incomplete head move mode command"};
inline constexpr ReaderFault kUndefineHeadMove{-45, "undefine head move mode command"};
inline constexpr ReaderFault kIllegalLf{-46, "illegal LF command"};
inline constexpr ReaderFault kIncompleteLf{-47, "incomplete LF command"};
inline constexpr ReaderFault kIncompleteGraphicsStart{-48, "incomplete graphics start command"};
inline constexpr ReaderFault kIllegalCompress{-49, "illegal compress command"};
inline constexpr ReaderFault kIncompleteCompress{-50, "incomplete compress command"};
inline constexpr ReaderFault kUndefinedCompress{-51, "undefined compress command"};
// For a length other than 16. A record of the right length that the file cuts short gives
// kIncompleteGraphicsEnd.
inline constexpr ReaderFault kIllegalGraphicsEnd{-52, "illegal graphics end command"};
inline constexpr ReaderFault kIncompleteGraphicsEnd{-53, "incomplete graphics end command"};
inline constexpr ReaderFault kIllegalSharp{-54, "illegal sharp command"};
inline constexpr ReaderFault kIllegalPlatenHeight{-55, "illegal platen height command"};
inline constexpr ReaderFault kIncompletePlatenHeight{-56, "incomplete platen height command"};
// For a highlight outside 0..13, and only where the white kind lets the highlight scale white.
// Both a graphic's end and a 128-byte dot count can give it.
inline constexpr ReaderFault kIllegalHighlight{-57, "illegal highlight setting"};
// In practice a density above 13, because SetEndGraphic does not look up zero or less.
inline constexpr ReaderFault kIllegalWhiteDensity{-58, "illegal white density setting"};
inline constexpr ReaderFault kIllegalPlatenSize{-59, "illegal platen size"};
inline constexpr ReaderFault kGraphicsStartInsideGraphics{-60, "graphics start inside graphics"};
// Has the same text as kAllocColour, so only the code tells which allocation failed.
inline constexpr ReaderFault kAllocWhite{-62, "alloc DIB memory"};
// Given for the load's bitmap as well as for a colour plane.
inline constexpr ReaderFault kAllocColour{-71, "alloc DIB memory"};
inline constexpr ReaderFault kIllegalDotCount{-86, "illegal dot count command"};
inline constexpr ReaderFault kIncompleteDotCount{-87, "incomplete dot count command"};
inline constexpr ReaderFault kIncompleteJobName{-88, "incomplete job name"};
inline constexpr ReaderFault kIllegalGraphicsStart{-89, "illegal graphics start command"};
inline constexpr ReaderFault kIllegalDriverSettings2{-92, "illegal driver settings2 command"};
inline constexpr ReaderFault kIncompleteDriverSettings2{-93, "incomplete driver settings2 command"};
// This pair shares -92 and -93 with the settings2 pair, so a caller that must tell them apart
// needs the text.
inline constexpr ReaderFault kIllegalDriverSettings{-92, "illegal driver settings command"};
inline constexpr ReaderFault kIncompleteDriverSettings{-93, "incomplete driver settings command"};
inline constexpr ReaderFault kIncompletePlatenName{-94, "incomplete platen name"};
// Covers two cases: a record passed over by OtherCmd, with the plain -95, and a raster record in a
// coding that is not decoded, where the plane's offset is added, as in -95 - 1300 = -1395 for K.
inline constexpr ReaderFault kIncompleteUndefine{-95, "incomplete undefine command"};
inline constexpr ReaderFault kNothingJobEnd{-96, "nothing job end command"};
// The text is that of kNothingJobEnd; -97 against -96 is the only difference.
inline constexpr ReaderFault kEmptyFile{-97, "nothing job end command"};
inline constexpr ReaderFault kIllegalFastMode{-98, "illegal FastMode command"};
inline constexpr ReaderFault kIncompleteFastMode{-99, "incomplete FastMode command"};
// Shares its text with kIllegalDriverSettings but has a code of its own.
inline constexpr ReaderFault kIllegalSpecialPrint{-100, "illegal driver settings command"};
inline constexpr ReaderFault kIncompleteSpecialPrint{-101, "incomplete driver settings command"};
inline constexpr ReaderFault kIllegalWithRoll{-102, "illegal with roll command"};
inline constexpr ReaderFault kIncompleteWithRoll{-103, "incomplete with roll command"};
// Shares -44 with kIncompleteHeadMove, so here too the text decides.
inline constexpr ReaderFault kIllegalRasterDirection{-44, "illegal raster direction command"};

// Raster faults: the code and text before the plane's offset and name.
inline constexpr ReaderFault kIncompleteRasterHead{-32, "incomplete start command"};
// The texts from here on end in a full stop and a space because the plane's name follows directly:
// for K, "raster outside graphics. K" with the code -76 - 1300 = -1376.
inline constexpr ReaderFault kRasterOutsideGraphics{-76, "raster outside graphics. "};
// Tested before the white slot is compared, so an unselected slot gives it too, but a skipped
// graphic does not.
inline constexpr ReaderFault kWhiteRasterWithoutPlane{-77, "white raster without white plane. "};
// The head takes 4 bytes. A length of exactly 4 is accepted and means no data.
inline constexpr ReaderFault kShortRaster{-78, "raster shorter than its head. "};
// Counts the right margin as well, unlike the two compressed overflows, which look only at the
// left offset and the decoded bytes.
inline constexpr ReaderFault kOverflowRaw{-79, "overflow raw raster. "};
inline constexpr ReaderFault kIncompleteRaw{-80, "incomplete raw raster. "};
// The data stopped where a control byte was due. The repeat and literal faults below mean that the
// control was read but its data were not all there.
inline constexpr ReaderFault kIncompleteCompressRaster{-81, "incomplete compress raster. "};
// The longest raster text, at 35 characters. With the longest plane name, 12 characters, it fills
// the 47 exactly, so a longer text or name would be cut.
inline constexpr ReaderFault kIncompleteRepeat{-82, "incomplete compress repeat raster. "};
inline constexpr ReaderFault kOverflowRepeat{-83, "overflow compress repeat raster. "};
inline constexpr ReaderFault kOverflowLiteral{-84, "overflow compress raw raster. "};
inline constexpr ReaderFault kIncompleteLiteral{-85, "incomplete compress raw raster. "};
}  // namespace fault

// Every raster fault, for the check that each fits a message with any plane name.
inline constexpr std::array kRasterFaults = {
    fault::kIncompleteRasterHead, fault::kRasterOutsideGraphics, fault::kWhiteRasterWithoutPlane,
    fault::kShortRaster,          fault::kOverflowRaw,           fault::kIncompleteRaw,
    fault::kIncompleteCompressRaster, fault::kIncompleteRepeat,  fault::kOverflowRepeat,
    fault::kOverflowLiteral,      fault::kIncompleteLiteral,     fault::kIncompleteUndefine,
};

// Writes text (cut to the longest message) into the caller's buffer, if any.
inline void writeMessage(char* message, std::string_view text) {
  // A caller may pass null when it wants only the code.
  if (message == nullptr) return;
  const std::size_t n = text.size() < kLongestReaderMessage ? text.size() : kLongestReaderMessage;
  std::memcpy(message, text.data(), n);
  // n is at most 47, so the zero falls within a buffer of 48 bytes. It must be written here
  // because only the text's own characters were copied.
  message[n] = '\0';
}

// Reports a fault: its text into the message, its code as the result.
inline int report(char* message, const ReaderFault& f) {
  writeMessage(message, f.text);
  return f.code;
}

}  // namespace vemra::printfile
