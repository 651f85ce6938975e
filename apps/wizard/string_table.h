// The application's string table file: lines of "KEY" = "text"; with C-style
// escapes (\n, \t, \", \\) and comments (/* ... */ and // to the line end),
// UTF-8 throughout.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "apps/wizard/services.h"

namespace vemra::wizard {

class StringFile final : public StringTable {
 public:
  // The table of a file's text; none with a message (line number and what is
  // wrong) for a text that is not a well-formed table or names a key twice.
  static std::optional<StringFile> parse(std::string_view text, std::string* error = nullptr);
  // The table of a file; none when it cannot be read or parsed.
  static std::optional<StringFile> load(const std::string& path, std::string* error = nullptr);

  std::string text(std::string_view key) const override;
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace vemra::wizard
