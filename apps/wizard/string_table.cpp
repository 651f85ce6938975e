// Reader of the string table file.
#include "apps/wizard/string_table.h"

#include <fstream>
#include <sstream>

namespace vemra::wizard {
namespace {

// Turns string table text into a key-to-text map in one forward pass. Reader is a cursor that
// counts newlines as it moves; parse drives it through the cycle of key, '=', text and ';',
// skipping space and comments between them, and load reads a whole file and passes it to parse.
// The first failure ends the parse, drops the entries gathered so far and reports the line the
// cursor has counted to.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Skips white space and comments; false for a comment that never ends.
  bool skipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        const auto end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        // pos_ jumps over the comment, so its newlines are counted here to keep later error lines
        // right.
        for (auto i = pos_; i < end; ++i) line_ += text_[i] == '\n';
        pos_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool atEnd() const { return pos_ >= text_.size(); }

  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A quoted string with its escapes resolved.
  std::optional<std::string> quoted() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      // The newline is consumed but not counted, so the error names the line the string stands on.
      if (c == '\n') return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      switch (text_[pos_++]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  int line() const { return line_; }

 private:
  // A view, not a copy: the text must outlive the Reader.
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::optional<StringFile> StringFile::parse(std::string_view text, std::string* error) {
  StringFile file;
  Reader r(text);
  auto fail = [&](const char* what) -> std::optional<StringFile> {
    if (error) *error = "line " + std::to_string(r.line()) + ": " + what;
    return std::nullopt;
  };
  while (true) {
    if (!r.skipSpace()) return fail("comment without end");
    if (r.atEnd()) break;
    auto key = r.quoted();
    // An empty key is refused, while an empty text is accepted below.
    if (!key || key->empty()) return fail("expected a quoted key");
    if (!r.skipSpace() || !r.take('=')) return fail("expected '=' after the key");
    if (!r.skipSpace()) return fail("comment without end");
    auto value = r.quoted();
    if (!value) return fail("expected a quoted text");
    if (!r.skipSpace() || !r.take(';')) return fail("expected ';' after the text");
    // emplace leaves an existing entry alone and reports false, which is how a repeated key is
    // noticed.
    if (!file.entries_.emplace(std::move(*key), std::move(*value)).second) return fail("key given twice");
  }
  return file;
}

std::optional<StringFile> StringFile::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until parse returns, and the entries own their characters.
  return parse(text.str(), error);
}

std::string StringFile::text(std::string_view key) const {
  const auto it = entries_.find(key);
  // A missing key gives the same empty string as a key whose text is empty.
  return it == entries_.end() ? std::string() : it->second;
}

}  // namespace vemra::wizard
