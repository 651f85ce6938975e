// The C face of the print-file edit functions and their model-level names:
// each runs its edit and turns anything thrown (memory running out for the
// command buffers) into the function's general failure code.
#include "vemra/print_file_tools.h"

#include "printfile/edit_functions.h"

namespace {

namespace pf = vemra::printfile;

// Works out the failure code inside the handler from the function's tag, while the edit's own
// return value passes through unchanged. The wrapper is noexcept, so an exception leaving
// ExportedCode itself would end the program through std::terminate instead of reaching the C
// caller.
template <typename Call>
int guarded(pf::EditFunction function, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    // A failure that no editor code names: the band's general code.
    return function == pf::EditFunction::PrintTime ? -1 : pf::ExportedCode(function, -1);
  }
}

}  // namespace

extern "C" {

// PrintTime is the one edit here whose thrown failure gives a bare -1. The others pass -1 through
// ExportedCode with their own tag, so a tag that does not match the call would report another
// function's code.
VEMRA_API int QZPrintTime(const char *printFile, const char *outPath) {
  return guarded(pf::EditFunction::PrintTime, [&] { return pf::PrintTime(printFile, outPath); });
}
VEMRA_API int QZStackData(const char *first, const char *second, int wait, const char *out) {
  return guarded(pf::EditFunction::Stack, [&] { return pf::StackData(first, second, wait, out); });
}
VEMRA_API int QZMergeData(const char *white, const char *colour, const char *out) {
  return guarded(pf::EditFunction::Merge, [&] { return pf::MergeData(white, colour, out); });
}
VEMRA_API int QZSplitData(const char *in, const char *whiteOut, const char *colourOut) {
  return guarded(pf::EditFunction::Split, [&] { return pf::SplitData(in, whiteOut, colourOut); });
}
VEMRA_API int QZModifyDivide2(const char *in, const char *out, int first, int second) {
  return guarded(pf::EditFunction::ModifyDivide2, [&] { return pf::ModifyDivide2(in, out, first, second); });
}
VEMRA_API int QZPolyEData(const char *in, const char *out, int level) {
  return guarded(pf::EditFunction::PolyE, [&] { return pf::PolyEData(in, out, level); });
}
// Has a tag of its own, StackMMB, so a thrown failure is mapped apart from QZStackData's. The ints
// wait and mode sit side by side, and swapping them would still compile.
VEMRA_API int QZStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out) {
  return guarded(pf::EditFunction::StackMMB, [&] { return pf::StackDataMMB(first, second, wait, mode, out); });
}
VEMRA_API int QZReversalData(const char *in, const char *out, int index) {
  return guarded(pf::EditFunction::Reversal, [&] { return pf::ReversalData(in, out, index); });
}

// Goes through the QZ function rather than to pf directly, which keeps the guard and its failure
// code in one place; the same holds for the other Vemra names below.
VEMRA_API int VemraPrintTime(const char *printFile, const char *outPath) { return QZPrintTime(printFile, outPath); }
VEMRA_API int VemraStackData(const char *first, const char *second, int wait, const char *out) {
  return QZStackData(first, second, wait, out);
}
VEMRA_API int VemraMergeData(const char *white, const char *colour, const char *out) {
  return QZMergeData(white, colour, out);
}
// The model-level name says Separate where the family-level one says Split; arguments and codes
// are the same.
VEMRA_API int VemraSeparateData(const char *in, const char *whiteOut, const char *colourOut) {
  return QZSplitData(in, whiteOut, colourOut);
}
VEMRA_API int VemraModifyDivide2(const char *in, const char *out, int first, int second) {
  return QZModifyDivide2(in, out, first, second);
}
VEMRA_API int VemraPolyEData(const char *in, const char *out, int level) { return QZPolyEData(in, out, level); }
VEMRA_API int VemraStackData_MMB(const char *first, const char *second, int wait, int mode, const char *out) {
  return QZStackData_MMB(first, second, wait, mode, out);
}
VEMRA_API int VemraReversalData(const char *in, const char *out, int index) { return QZReversalData(in, out, index); }

}  // extern "C"
