/* A small C client of the print-file edit functions: the steps a shop's tool
 * takes with stored print files (white under colour stacked, reversed,
 * merged, split, PolyE, divide values, one-layer stack, print time), through
 * the family names or the model names, reporting each call's result. */
#ifndef VEMRA_TESTS_EDIT_CLIENT_H
#define VEMRA_TESTS_EDIT_CLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

enum { CLIENT_EDITS = 8 };

typedef struct EditClientReport {
  int results[CLIENT_EDITS]; /* stack, reversal, divide, PolyE, merge, split, one-layer stack, print time */
} EditClientReport;

/* Names of the files each edit writes into the folder, after the prefix. */
extern const char* const clientOutputs[];
extern const int clientOutputCount;

/* Runs the edits on a white-only file (of a kind PolyE takes), a colour-only
 * file and a one-layer white-and-colour file, writing into folder under names
 * that start with prefix; modelNames picks the Vemra names, else QZ names. */
EditClientReport clientRunEdits(const char* folder, const char* prefix, const char* white, const char* colour,
                                const char* whiteColour, int modelNames);

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_TESTS_EDIT_CLIENT_H */
