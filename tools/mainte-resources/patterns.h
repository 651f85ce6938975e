// The maintenance program's test patterns: print files made from drawn images
// through the library's own print job functions.
#pragma once

#include <string>
#include <vector>

namespace vemra::resources {

// The names of the test patterns, as the program asks for them.
std::vector<std::string> patternNames();
// Writes "<folder>/<name>.qovm"; 0, or the print job function's code, or -1
// for an unknown name or a file that cannot be written.
int writePattern(const std::string& name, const std::string& folder);

}  // namespace vemra::resources
