// The maintenance program's test patterns: print files made from drawn images
// through the library's own print job functions.
#pragma once

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

namespace vemra::resources {

// The names of the test patterns, as the program asks for them.
std::vector<std::string> patternNames();
// The numbers a test pattern prints under each of its scales or patch rows,
// in printing order: left to right, a vertical scale from the bottom up. They
// are the values (or patch numbers) of the page's pop-up items, item for mark.
std::vector<std::vector<int>> patternScales(const std::string& name);
// The page a test pattern prints, at 600 dpi; transparent where nothing is
// printed. A null image for an unknown name.
QImage patternImage(const std::string& name);
// Draws that page with the painter (4200 x 4800 at 600 dpi); false for an
// unknown name.
bool drawPattern(const std::string& name, QPainter& p);
// Writes "<folder>/<name>.qovm"; 0, or the print job function's code, or -1
// for an unknown name or a file that cannot be written.
int writePattern(const std::string& name, const std::string& folder);

}  // namespace vemra::resources
