// The editors with a fuzzed first input: each reads it (and, where it takes
// two, a valid print file as the second) and writes its outputs beside it.
#include <string>

#include "fuzz/fuzz_input.h"
#include "printfile/edit_functions.h"

using namespace vemra::printfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemra::fuzz::InputFile file(".qop");
  static const std::string out = file.path() + ".out";
  static const std::string second = file.path() + ".second";
  const char* valid = VEMRA_FUZZ_VALID_PRINT_FILE;
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t editor = choices.byte();
  const std::uint8_t value = choices.byte();
  const char* input = file.write(choices.rest()).c_str();
  switch (editor % 9) {
    case 0: PrintTime(input, out.c_str()); break;
    case 1: StackData(input, valid, value % 2 ? -1 : value, out.c_str()); break;
    case 2: StackData(valid, input, value, out.c_str()); break;
    case 3: MergeData(input, valid, out.c_str()); break;
    case 4: MergeData(valid, input, out.c_str()); break;
    case 5: SplitData(input, out.c_str(), second.c_str()); break;
    case 6: ModifyDivide2(input, out.c_str(), value, value >> 4); break;
    case 7: PolyEData(input, out.c_str(), value); break;
    default:
      if (value & 1)
        StackDataMMB(input, valid, value >> 2, value >> 1, out.c_str());
      else
        ReversalData(input, out.c_str(), value >> 1);
      break;
  }
  return 0;
}
