// CQopCmd: a print file walked command by command, as the editors walk it.
#include "fuzz/fuzz_input.h"
#include "printfile/command_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qop");
  vemra::printfile::CQopCmd cmd;
  if (cmd.Open(file.write({data, size}).c_str()) != 0) return 0;
  // A command is at least a byte long, so the walk ends within size + 1 reads.
  for (std::size_t n = 0; n <= size && cmd.ReadCommand() > 0; ++n) cmd.Kind();
  cmd.Close();
  return 0;
}
