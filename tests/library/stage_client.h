/* A small C client of the page pipeline's stage functions: it prints a page
 * of bands in the order it is given, with the library's send function or one
 * of its own, and reports the code of every call. */
#ifndef VEMRA_TESTS_STAGE_CLIENT_H
#define VEMRA_TESTS_STAGE_CLIENT_H

#include <stdbool.h>
#include <stdint.h>

#include "vemra/page_pipeline.h"
#include "vemra/stream_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { STAGE_CLIENT_MAX_BANDS = 8 };

typedef struct StageClientCodes {
  int32_t open;  /* the open's *error */
  int32_t bands[STAGE_CLIENT_MAX_BANDS];
  int32_t endPage; /* 0 when the client does not end the page */
  int32_t close;
} StageClientCodes;

/* The page's bands: first line and line count of each, in the order sent. */
typedef struct StageClientBands {
  int32_t count;
  int32_t first[STAGE_CLIENT_MAX_BANDS];
  int32_t lines[STAGE_CLIENT_MAX_BANDS];
} StageClientBands;

/* Prints the bands of a page of width x height pixels (RGB, a drawing of its
 * own) through sink and send; endPage: the client calls QOEndPage before it
 * closes the block. */
StageClientCodes stageClientPrint(void *sink, QOSendDataFunction send, const PRINT_INFO *print,
                                  const OUTPUT_INFO *output, int32_t height, const StageClientBands *bands,
                                  bool endPage);

/* A client's own send function: hands every write to QOSendData on sink
 * until it has made writesBeforeFailure of them, then fails with code. */
typedef struct ClientSendState {
  SENDDATA_PARAM *sink;
  int32_t writesBeforeFailure;
  int32_t code;
  int32_t writes; /* calls so far */
} ClientSendState;
int clientFailingSend(const uint8_t *data, int length, void *user, int8_t pad, int destination, int8_t appendTemp);

#ifdef __cplusplus
}
#endif

#endif /* VEMRA_TESTS_STAGE_CLIENT_H */
