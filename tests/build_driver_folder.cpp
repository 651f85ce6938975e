// Linked into every test program: run by hand (ctest sets the variable
// itself), a test program reads the driver tables this build wrote into
// build/driver/, not the installed ones, unless VEMRA_DRIVER_DIR names others.
#include <cstdlib>

namespace {

[[maybe_unused]] const int kBuildDriverFolder = ::setenv("VEMRA_DRIVER_DIR", VEMRA_BINARY_DIR "/driver/", 0);

}  // namespace
