// Running the editors for the exported edit functions, and the functions'
// bands of result codes.
#include "printfile/edit_functions.h"

#include <array>
#include <cstdio>

#include "printfile/layer_rewrites.h"
#include "printfile/merging.h"
#include "printfile/print_time.h"
#include "printfile/splitting.h"
#include "printfile/stacking.h"
#include "platform/staged_file.h"

namespace vemra::printfile {

namespace {

// Codes of the two-input functions by the editor's range of codes.
struct CodeRange {
  int from, to;  // from >= to
  int code;
};
constexpr std::array<CodeRange, 7> kTwoInputRanges = {{
    {-201, -250, -2804},  // the first input is cut short
    {-251, -300, -2805},  // the second input is cut short
    {-301, -350, -2806},  // the first input is not the kind of file the edit takes
    {-351, -400, -2807},  // the second input is not
    {-402, -402, -2809},  // platens differ
    // After the band's last code (-2810): the files as named cannot serve.
    {kSameFile, kSameFile, -2811},
    {kNotAFile, kNotAFile, -2812},
}};
constexpr int kTwoInputBase = -2800;

// The one-band functions' codes past base - 5 for the files as named.
constexpr int kSameFileStep = 6, kNotAFileStep = 7;

int twoInputCode(EditFunction function, int r) {
  if (r <= kOpenFailed && r >= kOpenFailed - 2) return r - 2700;
  for (const CodeRange& range : kTwoInputRanges) {
    if (r <= range.from && r >= range.to) return range.code;
  }
  if (r == -401 && function != EditFunction::Merge) return -2808;
  if (r == -403 && function != EditFunction::StackMMB) return -2810;
  return kTwoInputBase;
}

int oneBandCode(int base, int r) {
  if (r <= kOpenFailed && r >= kOpenFailed - 2) return base + (r - kOpenFailed) - 1;
  if (r == kSameFile) return base - kSameFileStep;
  if (r == kNotAFile) return base - kNotAFileStep;
  if (r <= -201 && r >= -300) return base - 4;
  if (r <= -301 && r >= -400) return base - 5;
  return base;
}

// Open, Process and Close: a success only with every output put in place.
template <typename Editor, typename Run, typename... Paths>
int runEditor(Editor& editor, const platform::FileNames& names, Run&& run, Paths... paths) {
  editor.SetFileNames(names);
  int r = editor.Open(paths...);
  if (r >= 0) r = run();
  const int closed = editor.Close();
  if (r >= 0 && closed < 0) r = closed;
  if (r >= 0 && !editor.Placed()) r = kWriteFailed;
  return r;
}

}  // namespace

int ExportedCode(EditFunction function, int r) {
  if (r >= 0) return 0;
  switch (function) {
    case EditFunction::PrintTime:
      return r;
    case EditFunction::Stack:
    case EditFunction::Merge:
    case EditFunction::StackMMB:
      return twoInputCode(function, r);
    case EditFunction::Split:
      return oneBandCode(-2900, r);
    case EditFunction::ModifyDivide2:
      return oneBandCode(-3000, r);
    case EditFunction::PolyE:
      return oneBandCode(-3100, r);
    case EditFunction::Reversal:
      return oneBandCode(-3400, r);
  }
  return r;
}

int PrintTime(const char* input, const char* textPath, const platform::FileNames& names) {
  const bool toFile = textPath != nullptr && textPath[0] != '\0';
  CPrintTime editor;
  unsigned seconds = 0;
  int r = editor.Open(input);
  if (r >= 0 && toFile) {
    // The text file is judged as an edit's output, before anything is read.
    const std::array<FileId, 1> inputs = {editor.InputIdentity(0)};
    const std::array<const char*, 1> outputs = {textPath};
    r = CodeOf(CheckOutputs(inputs, outputs), kSameFile, kNotAFile);
  }
  if (r >= 0) r = editor.Process(&seconds);
  editor.Close();
  if (r < 0) return r;
  char text[512];
  const int length = std::snprintf(text, sizeof text, "%d", static_cast<int>(seconds));
  if (!toFile) {
    const bool written = std::fputs(text, stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : kWriteFailed;
  }
  // Written as the edits write their outputs, with their codes: the text is
  // the edit's second file.
  platform::StagedFile file(textPath, names);
  if (file.Descriptor() < 0) return kOpenFailed - 1;
  return file.Write({text, static_cast<std::size_t>(length)}) && file.Commit() ? 0 : kWriteFailed;
}

int StackData(const char* first, const char* second, int wait, const char* out, const platform::FileNames& names) {
  CStackQop editor;
  const int r =
      runEditor(editor, names, [&] { return editor.Process(static_cast<unsigned>(wait)); }, first, second, out);
  return ExportedCode(EditFunction::Stack, r);
}

int StackDataMMB(const char* first, const char* second, int wait, int mode, const char* out,
                 const platform::FileNames& names) {
  CStackQop_MMB editor;
  const int r = runEditor(
      editor, names,
      [&] { return editor.Process(static_cast<unsigned>(wait), static_cast<unsigned char>(mode)); }, first, second,
      out);
  return ExportedCode(EditFunction::StackMMB, r);
}

int MergeData(const char* white, const char* colour, const char* out, const platform::FileNames& names) {
  CMergeQop editor;
  const int r = runEditor(editor, names, [&] { return editor.Process(); }, white, colour, out);
  return ExportedCode(EditFunction::Merge, r);
}

int SplitData(const char* input, const char* whiteOut, const char* colourOut, const platform::FileNames& names) {
  CSplitQop editor;
  const int r = runEditor(editor, names, [&] { return editor.Process(); }, input, whiteOut, colourOut);
  return ExportedCode(EditFunction::Split, r);
}

int ModifyDivide2(const char* input, const char* out, int first, int second, const platform::FileNames& names) {
  CModifyDivide2 editor;
  const int r = runEditor(
      editor, names,
      [&] { return editor.Process(static_cast<unsigned char>(first), static_cast<unsigned char>(second)); }, input,
      out);
  return ExportedCode(EditFunction::ModifyDivide2, r);
}

int PolyEData(const char* input, const char* out, int level, const platform::FileNames& names) {
  CPolyEQop editor;
  const int r = runEditor(editor, names, [&] { return editor.Process(level); }, input, out);
  return ExportedCode(EditFunction::PolyE, r);
}

int ReversalData(const char* input, const char* out, int index, const platform::FileNames& names) {
  CReversalQop editor;
  const int r = runEditor(editor, names, [&] { return editor.Process(index); }, input, out);
  return ExportedCode(EditFunction::Reversal, r);
}

}  // namespace vemra::printfile
