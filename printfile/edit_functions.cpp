// Running the editors for the exported edit functions, and the functions'
// bands of result codes.
#include "printfile/edit_functions.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "printfile/layer_rewrites.h"
#include "printfile/merging.h"
#include "printfile/print_time.h"
#include "printfile/splitting.h"
#include "printfile/stacking.h"
#include "printfile/staged_output.h"

namespace vemra::printfile {

namespace {

// Codes of the two-input functions by the editor's range of codes.
struct CodeRange {
  int from, to;  // from >= to
  int code;
};
constexpr std::array<CodeRange, 5> kTwoInputRanges = {{
    {-201, -250, -2804},  // the first input is cut short
    {-251, -300, -2805},  // the second input is cut short
    {-301, -350, -2806},  // the first input is not the kind of file the edit takes
    {-351, -400, -2807},  // the second input is not
    {-402, -402, -2809},  // platens differ
}};
constexpr int kTwoInputBase = -2800;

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
  if (r <= -201 && r >= -300) return base - 4;
  if (r <= -301 && r >= -400) return base - 5;
  return base;
}

// Open, Process and Close; an output that could not take all that was
// written to it fails the edit.
template <typename Editor, typename Run, typename... Paths>
int runEditor(Editor& editor, Run&& run, Paths... paths) {
  int r = editor.Open(paths...);
  if (r >= 0) r = run();
  editor.Close();
  if (r >= 0 && editor.OutputFailed()) r = kWriteFailed;
  return r;
}

// The result with the outputs put in place, all of them or none, when it is
// a success.
int commit(int r, std::initializer_list<StagedOutput*> outputs) {
  if (r >= 0 && !StagedOutput::CommitAll(outputs)) r = kWriteFailed;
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

int PrintTime(const char* input, const char* textPath) {
  CPrintTime editor;
  unsigned seconds = 0;
  const int r = runEditor(editor, [&] { return editor.Process(&seconds); }, input);
  if (r < 0) return r;
  char text[512];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(seconds));
  if (textPath == nullptr || textPath[0] == '\0') {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 ? 0 : -1;
  }
  FILE* file = std::fopen(textPath, "wb");
  if (file == nullptr) return -1;
  const bool written = std::fputs(text, file) >= 0;
  return std::fclose(file) == 0 && written ? 0 : -1;
}

int StackData(const char* first, const char* second, int wait, const char* out) {
  StagedOutput output(out);
  CStackQop editor;
  const int r = runEditor(editor, [&] { return editor.Process(static_cast<unsigned>(wait)); }, first, second,
                          output.Descriptor());
  return ExportedCode(EditFunction::Stack, commit(r, {&output}));
}

int StackDataMMB(const char* first, const char* second, int wait, int mode, const char* out) {
  StagedOutput output(out);
  CStackQop_MMB editor;
  const int r = runEditor(
      editor, [&] { return editor.Process(static_cast<unsigned>(wait), static_cast<unsigned char>(mode)); }, first,
      second, output.Descriptor());
  return ExportedCode(EditFunction::StackMMB, commit(r, {&output}));
}

int MergeData(const char* white, const char* colour, const char* out) {
  StagedOutput output(out);
  CMergeQop editor;
  const int r = runEditor(editor, [&] { return editor.Process(); }, white, colour, output.Descriptor());
  return ExportedCode(EditFunction::Merge, commit(r, {&output}));
}

int SplitData(const char* input, const char* whiteOut, const char* colourOut) {
  StagedOutput white(whiteOut), colour(colourOut);
  CSplitQop editor;
  const int r = runEditor(editor, [&] { return editor.Process(); }, input, white.Descriptor(), colour.Descriptor());
  return ExportedCode(EditFunction::Split, commit(r, {&white, &colour}));
}

int ModifyDivide2(const char* input, const char* out, int first, int second) {
  StagedOutput output(out);
  CModifyDivide2 editor;
  const int r = runEditor(
      editor,
      [&] { return editor.Process(static_cast<unsigned char>(first), static_cast<unsigned char>(second)); }, input,
      output.Descriptor());
  return ExportedCode(EditFunction::ModifyDivide2, commit(r, {&output}));
}

int PolyEData(const char* input, const char* out, int level) {
  StagedOutput output(out);
  CPolyEQop editor;
  const int r = runEditor(editor, [&] { return editor.Process(level); }, input, output.Descriptor());
  return ExportedCode(EditFunction::PolyE, commit(r, {&output}));
}

int ReversalData(const char* input, const char* out, int index) {
  StagedOutput output(out);
  CReversalQop editor;
  const int r = runEditor(editor, [&] { return editor.Process(index); }, input, output.Descriptor());
  return ExportedCode(EditFunction::Reversal, commit(r, {&output}));
}

}  // namespace vemra::printfile
