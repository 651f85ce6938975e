// The balance file (Vemra.ab): eleven lines for balance values -5 .. 5, each a
// label, a comma and two exponents; value 0 (the middle line) is neutral, and
// each step up multiplies the exponent by 1.1 (more of that ink).
#include <cmath>
#include <cstdio>
#include <string>

#include "driver_data.h"

namespace vemra::driverdata {

void writeBalanceFile(Output& out) {
  std::string text;
  for (int value = -5; value <= 5; ++value) {
    char line[32];
    const double e = std::pow(1.1, value);
    std::snprintf(line, sizeof line, "%+d,%.4f,%.4f\n", value, e, e);
    text += line;
  }
  out.write("Vemra.ab", text);
}

}  // namespace vemra::driverdata
