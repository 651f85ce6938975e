// Control-channel reply frames: from a byte range, from a stream, in pieces,
// and the status and ink-cartridge queries' checks of the frame they get.
#include <sstream>
#include <string>
#include <vector>

#include "comm/control_channel.h"
#include "fuzz/comm_fuzz.h"
#include "fuzz/fuzz_input.h"

using namespace QzBidi;
using QzBidi::control::Response;

// The first byte modulo 4 picks how the remaining bytes are parsed: a leading 6 gives form 2, the
// stream parse in pieces. An empty input yields 0 and parses an empty byte range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t form = choices.byte();
  const auto rest = choices.rest();
  const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  vemra::fuzz::refusable([&] {
    switch (form % 4) {
      case 0:
        Response::Parse(SequenceRef<std::uint8_t>(bytes));
        break;
      case 1:
        Response::Parse(in);
        break;
      case 2:
        Response::Parse(in, [](unsigned int, const std::uint8_t*, std::size_t) {});
        break;
      default: {
        // A refusal here goes to the outer guard and ends the run, so the queries below only see a
        // frame that parsed.
        const Response response = Response::Parse(SequenceRef<std::uint8_t>(bytes));
        // Each query has its own guard, so one refusing the frame does not keep the next from
        // checking it.
        vemra::fuzz::refusable([&] { control::RealtimeStatusVemra().ParseResponse(response); });
        vemra::fuzz::refusable([&] { control::LiveStatusLumbo().ParseResponse(response); });
        // Last in line, so the outer guard is enough for its refusal.
        vemra::fuzz::asJsonText(control::InkCartridgeStatus().ParseResponse(response));
        break;
      }
    }
  });
  return 0;
}
