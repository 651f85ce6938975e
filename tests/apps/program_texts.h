// The programs' text tables, loaded as the tests need them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "apps/wizard/string_table.h"

namespace vemra::testing {

// The Localizable.strings of a program's resource folder; a table that does
// not load fails the test and leaves the texts empty.
inline wizard::StringFile programTexts(const std::string& folder) {
  std::string error;
  auto file = wizard::StringFile::load(folder + "Localizable.strings", &error);
  if (!file) ADD_FAILURE() << folder << "Localizable.strings: " << error;
  return file.value_or(wizard::StringFile());
}

}  // namespace vemra::testing
