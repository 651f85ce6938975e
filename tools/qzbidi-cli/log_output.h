// How qzbidi-cli writes out a log that the flat interface hands to a data
// callback: as hex text on standard output, piece by piece as it arrives, so
// the tool holds none of the log whatever its size. The JSON around the hex
// goes out in two parts: its opening with the first piece, its closing (the
// byte count, and for the parts log the summary) once the call has succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qzbidi_cli {

class LogOutput {
 public:
  // `opening` is the text ahead of the hex; `out` takes the text.
  explicit LogOutput(std::string opening, std::FILE* out = stdout);
  LogOutput(const LogOutput&) = delete;
  LogOutput& operator=(const LogOutput&) = delete;

  // A qzbidi_data_callback_t with a LogOutput as its context: a piece is
  // written out at once, an end mark (NULL) counted. False once a write has
  // failed, which stops the event log's pieces (the parts log's go on, and
  // are dropped).
  static bool Receive(void* context, const std::uint8_t* data, std::size_t size);

  std::uint64_t size() const { return size_; }  // log bytes received
  std::uint64_t endMarks() const { return end_marks_; }

  // After a call that succeeded: `closing` after the hex (the opening first
  // when no piece came), a newline, and everything flushed. False when any
  // write of the log failed, so the text out there is not the whole log.
  bool Close(std::string_view closing);
  // After a call that failed: the line begun, if any, is ended (what stands
  // on it is not JSON), so that nothing follows it on the same line.
  void Abandon();

 private:
  bool Open();
  bool Write(std::string_view text);

  std::string opening_;
  std::FILE* out_;
  bool opened_ = false;
  bool failed_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t end_marks_ = 0;
};

}  // namespace qzbidi_cli
