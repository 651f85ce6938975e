/* A program of its own that finds libVemraApi through pkg-config: it writes
 * the stream-writer client's one-layer job into a temporary file and exits 0
 * when every call succeeded and the job has its bytes. */
#include <stdio.h>
#include <string.h>

#include "stream_writer_client.h"
#include "vemra/job_options.h"

int main(void) {
  _VEMRA_OPTION option;
  memset(&option, 0, sizeof option);
  option.copies = 1;
  strcpy(option.jobName, "pkg-config client");
  option.printMethod = VEMRA_METHOD_DTG;
  option.pageSize = 4;
  option.ink = VEMRA_INK_COLOR_ONLY;
  option.resolution = VEMRA_RESOLUTION_1206;
  option.highlight = 1;
  option.mask = 3;
  option.inkVolume = 10;
  option.minimumWhite = 3;
  option.transparentColor = 0xFFFFFF;
  option.reserved1 = 3;
  option.reserved2 = -1;
  if (Vemra_CheckOption(0, option) != 0) {
    fprintf(stderr, "option refused: %d\n", Vemra_CheckOption(0, option));
    return 1;
  }
  Vemra_ModifyOption(&option);
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(option, false);
  FILE* out = tmpfile();
  if (out == NULL) return 1;
  const ClientJobReport report = clientWriteOneLayerJob(out, &print, &output);
  fclose(out);
  if (report.code != 0 || report.bytesWritten == 0) {
    fprintf(stderr, "call %d gave %d\n", report.step, report.code);
    return 1;
  }
  puts("the job was written");
  return 0;
}
