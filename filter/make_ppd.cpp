// vemra-make-ppd: writes the printer's PPD to the path given, for the build.
#include <cstdio>
#include <cstring>

#include "filter/ppd_file.h"
#include "platform/staged_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output.ppd\n", argv[0]);
    return 2;
  }
  vemra::platform::StagedFile out(argv[1]);
  if (!out.Write(vemra::filter::ppdText()) || !out.Commit()) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], std::strerror(out.Error()));
    return 1;
  }
  return 0;
}
