/* A C client of the stage functions: open the block, send the bands as it is
 * told (in any order), end the page or not, close; the codes of every call. */
#include "stage_client.h"

#include <stdlib.h>
#include <string.h>

StageClientCodes stageClientPrint(void *sink, QOSendDataFunction send, const PRINT_INFO *print,
                                  const OUTPUT_INFO *output, int32_t height, const StageClientBands *bands,
                                  bool endPage) {
  StageClientCodes codes;
  memset(&codes, 0, sizeof codes);
  const int32_t width = print->platen.width;
  void *block = OpenQOImgProcessParam(width, sink, send, &codes.open, *print, *output);
  if (block == (void *)-1) return codes;

  /* Ink on every line, changing down the page, so that lines out of place show. */
  uint8_t *page = malloc((size_t)width * (size_t)height * 3);
  if (page == NULL) {
    codes.open = -1;
    CloseQOImgProcessParam(block);
    return codes;
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *p = page + ((size_t)y * (size_t)width + (size_t)x) * 3;
      p[0] = (uint8_t)(y * 5);
      p[1] = (uint8_t)(x / 17);
      p[2] = (uint8_t)(128 + y % 64);
    }
  }
  for (int32_t i = 0; i < bands->count && i < STAGE_CLIENT_MAX_BANDS; ++i) {
    const uint64_t size = ((uint64_t)(uint32_t)bands->lines[i] << 32) | (uint32_t)width;
    codes.bands[i] = QOImgProcess(block, page + (size_t)bands->first[i] * (size_t)width * 3, size, bands->first[i], 0, 0);
  }
  free(page);
  if (endPage) codes.endPage = QOEndPage(block, 0);
  codes.close = CloseQOImgProcessParam(block);
  return codes;
}

int clientFailingSend(const uint8_t *data, int length, void *user, int8_t pad, int destination, int8_t appendTemp) {
  ClientSendState *state = (ClientSendState *)user;
  if (state->writes++ >= state->writesBeforeFailure) return state->code;
  return QOSendData(data, length, state->sink, pad, destination, appendTemp);
}
