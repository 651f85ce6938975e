// Control-job parsing as the links do it: reply jobs from a byte range, from a
// stream (whole, walked by record and walked in pieces), and the job-port
// frame around them.
#include <sstream>
#include <string>
#include <vector>

#include "comm/control_job.h"
#include "fuzz/comm_fuzz.h"
#include "fuzz/fuzz_input.h"

using namespace QzBidi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t form = choices.byte();
  const auto rest = choices.rest();
  const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  // The job id a walk waits for (the seeds' jobs have small ids).
  const std::uint32_t id = form >> 3;
  const CommandCallback onCommand = [](const Command&) {};
  const PieceCallback onPiece = [](unsigned int, const std::uint8_t*, std::size_t) {};
  vemra::fuzz::refusable([&] {
    switch (form % 8) {
      case 0:
        ParseRundoJob(bytes);
        break;
      case 1:
        for (int jobs = 0; jobs < 64 && in.peek() != std::char_traits<char>::eof(); ++jobs) ParseRundoJob(in);
        break;
      case 2:
        WalkRundoJob(id, in, onCommand);
        break;
      case 3:
        WalkRundoJob(id, in, onPiece);
        break;
      case 4:
        WalkRundoNetworkBidi(id, in, onCommand);
        break;
      case 5:
        ParseRundoJob(ParseRundoNetworkBidi(bytes));
        break;
      case 6:
        ParseRundoNetworkBidi(in);
        break;
      default:
        WalkRundoNetworkBidi(id, in, onPiece);
        break;
    }
  });
  return 0;
}
