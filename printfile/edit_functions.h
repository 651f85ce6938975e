// The edit operations as the library exports them: each runs one editor over
// stored print files and gives its result in the function's own band of
// codes. Outputs are written beside their paths and put in place when the
// edit succeeds; a failed edit leaves its output paths as they were.
#pragma once

namespace vemra::printfile {

enum class EditFunction { PrintTime, Stack, Merge, Split, ModifyDivide2, PolyE, StackMMB, Reversal };

// The exported function's code for an editor's result (0 for any success).
int ExportedCode(EditFunction function, int result);

// The estimate as "%d" into the text file, or on standard output for a null
// or empty path; 0, -1 when the text cannot be written, or the editor's code.
int PrintTime(const char* input, const char* textPath);
// A wait of -1 keeps the second file's wait settings.
int StackData(const char* first, const char* second, int wait, const char* out);
int MergeData(const char* white, const char* colour, const char* out);
int SplitData(const char* input, const char* whiteOut, const char* colourOut);
// The values are bytes: their low eight bits are written.
int ModifyDivide2(const char* input, const char* out, int first, int second);
int PolyEData(const char* input, const char* out, int level);
// The mode is a byte: its low eight bits count.
int StackDataMMB(const char* first, const char* second, int wait, int mode, const char* out);
int ReversalData(const char* input, const char* out, int index);

}  // namespace vemra::printfile
