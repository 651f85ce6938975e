// The edit operations as the library exports them: each runs one editor over
// stored print files and gives its result in the function's own band of
// codes. Outputs are staged in their folders and put in place when the edit
// succeeds; a failed edit leaves its output paths as they were.
#pragma once

#include "platform/staged_file.h"

namespace vemra::printfile {

// The edit functions below take, last, the calls that make their outputs and
// put them in place (a test gives a file system that lacks some, or one that
// stops the process at a chosen moment).
using platform::FileNames;
using platform::SystemFileNames;

enum class EditFunction { PrintTime, Stack, Merge, Split, ModifyDivide2, PolyE, StackMMB, Reversal };

// The exported function's code for an editor's result (0 for any success).
int ExportedCode(EditFunction function, int result);

// The estimate as "%d" into the text file, or on standard output for a null
// or empty path; 0, or the editor's code: -102 when the text file cannot be
// made (its folder missing or not writable, its name too long), -105 when
// the text cannot be written or put in place.
int PrintTime(const char* input, const char* textPath, const FileNames& names = SystemFileNames());
// A wait of -1 keeps the second file's wait settings.
int StackData(const char* first, const char* second, int wait, const char* out,
              const FileNames& names = SystemFileNames());
int MergeData(const char* white, const char* colour, const char* out, const FileNames& names = SystemFileNames());
int SplitData(const char* input, const char* whiteOut, const char* colourOut,
              const FileNames& names = SystemFileNames());
// The values are bytes: their low eight bits are written.
int ModifyDivide2(const char* input, const char* out, int first, int second,
                  const FileNames& names = SystemFileNames());
int PolyEData(const char* input, const char* out, int level, const FileNames& names = SystemFileNames());
// The mode is a byte: its low eight bits count.
int StackDataMMB(const char* first, const char* second, int wait, int mode, const char* out,
                 const FileNames& names = SystemFileNames());
int ReversalData(const char* input, const char* out, int index, const FileNames& names = SystemFileNames());

}  // namespace vemra::printfile
