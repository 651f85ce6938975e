/* The edit client: every exported edit function called from C, on paths made
 * from a folder and a prefix, through either family of names. */
#include "edit_client.h"

#include <stdio.h>

#include "vemra/print_file_tools.h"

/* Runs the edits in one fixed chain through a table of function pointers, so both families of
   names get the same calls with the same arguments. The stacked file feeds the reversal, the
   divide and the print time, and the merged file feeds the split, so those results depend on
   earlier calls. A failure does not stop the chain; its result is only recorded. The calls pick
   their paths by index into this list, so its order must stay in step with them. */
const char* const clientOutputs[] = {"stack.qovm", "reversed.qovm", "divide.qovm", "polye.qovm", "merged.qovm",
                                     "split-white.qovm", "split-colour.qovm", "mmb.qovm", "time.txt"};
const int clientOutputCount = (int)(sizeof clientOutputs / sizeof clientOutputs[0]);

typedef struct Names {
  int (*stack)(const char*, const char*, int, const char*);
  int (*reversal)(const char*, const char*, int);
  int (*divide)(const char*, const char*, int, int);
  int (*polyE)(const char*, const char*, int);
  int (*merge)(const char*, const char*, const char*);
  int (*split)(const char*, const char*, const char*);
  int (*stackMmb)(const char*, const char*, int, int, const char*);
  int (*printTime)(const char*, const char*);
} Names;

/* Filled by position: reversal and polyE share one type, as do merge and split, so swapping such a
   pair would compile and call the wrong edit. */
static const Names familyNames = {QZStackData,     QZReversalData, QZModifyDivide2, QZPolyEData,
                                  QZMergeData,     QZSplitData,    QZStackData_MMB, QZPrintTime};
static const Names modelNames = {VemraStackData,     VemraReversalData, VemraModifyDivide2, VemraPolyEData,
                                 VemraMergeData,     VemraSeparateData, VemraStackData_MMB, VemraPrintTime};

EditClientReport clientRunEdits(const char* folder, const char* prefix, const char* white, const char* colour,
                                const char* whiteColour, int useModelNames) {
  const Names* n = useModelNames ? &modelNames : &familyNames;
  /* Must have a row for each output name: nine, one more than the edits, because the split writes
     two files. */
  char out[9][512];
  for (int i = 0; i < clientOutputCount; ++i) snprintf(out[i], sizeof out[i], "%s/%s%s", folder, prefix, clientOutputs[i]);
  EditClientReport report;
  report.results[0] = n->stack(white, colour, 30, out[0]);
  report.results[1] = n->reversal(out[0], out[1], 3);
  report.results[2] = n->divide(out[0], out[2], 4, 2);
  report.results[3] = n->polyE(white, out[3], 1);
  report.results[4] = n->merge(white, colour, out[4]);
  report.results[5] = n->split(out[4], out[5], out[6]);
  report.results[6] = n->stackMmb(colour, whiteColour, 25, 6, out[7]);
  report.results[7] = n->printTime(out[0], out[8]);
  return report;
}
