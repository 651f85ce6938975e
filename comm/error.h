// Errors of the printer communication library. Every failure travels as an
// exception: QzBidi::Error with a numeric code (the library's own codes or a
// printer's result passed through), plus the two transport exceptions of the ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace QzBidi {

// The library's own codes; any other value is a printer result code.
enum class ErrorCode : std::int32_t {
  InvalidArgument = 1000,
  PrinterNotFound = 1001,
  UnsupportedPrinter = 1002,
  PrinterNotConnected = 1003,
  AccessDenied = 1004,
  Timeout = 1005,
  IncorrectResponse = 1006,
  OutOfMemory = 1007,
  OsError = 1008,
  UsbPortBusy = 1009,
  SystemError = 1010,
  CommunicationError = 1011,
  Unknown = -1,
};

// The one exception the facade, commands and parsers throw. The message is
// static text or null and is never owned; what() is always "QzBidi error".
class Error : public std::runtime_error {
 public:
  explicit Error(ErrorCode code) : Error(code, nullptr) {}
  Error(ErrorCode code, const char* message);
  ~Error() override;

  ErrorCode Code() const { return code_; }
  const char* Message() const { return message_; }

  static Error InvalidArgument(const char* message) { return {ErrorCode::InvalidArgument, message}; }
  static Error PrinterNotFound(const char* message) { return {ErrorCode::PrinterNotFound, message}; }
  static Error UnsupportedPrinter(const char* message) { return {ErrorCode::UnsupportedPrinter, message}; }
  static Error PrinterNotConnected(const char* message) { return {ErrorCode::PrinterNotConnected, message}; }
  static Error AccessDenied(const char* message) { return {ErrorCode::AccessDenied, message}; }
  static Error Timeout(const char* message) { return {ErrorCode::Timeout, message}; }
  static Error IncorrectResponse(const char* message) { return {ErrorCode::IncorrectResponse, message}; }
  static Error OutOfMemory(const char* message) { return {ErrorCode::OutOfMemory, message}; }
  static Error OsError(const char* message) { return {ErrorCode::OsError, message}; }
  static Error UsbPortBusy(const char* message) { return {ErrorCode::UsbPortBusy, message}; }
  static Error SystemError(const char* message) { return {ErrorCode::SystemError, message}; }
  static Error CommunicationError(const char* message) { return {ErrorCode::CommunicationError, message}; }
  static Error Unknown(const char* message) { return {ErrorCode::Unknown, message}; }

  // A nonzero result reported by the printer, carried unchanged as the code.
  static Error FromResponseCode(std::uint32_t result) {
    return Error(static_cast<ErrorCode>(static_cast<std::int32_t>(result)));
  }
  // Throws InvalidArgument (1000) unless the argument check holds.
  static void VerifyArgument(bool condition) {
    if (!condition) throw InvalidArgument(nullptr);
  }
  // Throws IncorrectResponse (1006) unless the reply check holds.
  static void VerifyResponse(bool condition) {
    if (!condition) throw IncorrectResponse(nullptr);
  }

 private:
  ErrorCode code_;
  const char* message_;
};

// The library keeps no per-code texts; the applications map codes to their own.
const char* ErrorCodeToString(ErrorCode code);

// A message made at run time (one that names a host, say) given the static
// storage that an error's message must have: the text is kept for the rest of
// the process. At most kLastingMessages different texts are kept; past that,
// and for a text longer than kLastingMessageSize, `fallback` is given instead.
const char* LastingMessage(std::string_view text, const char* fallback);
inline constexpr std::size_t kLastingMessages = 256;
inline constexpr std::size_t kLastingMessageSize = 300;

namespace communications {

// A port gave up waiting; the job client turns it into code 1005.
class TimeoutException : public std::runtime_error {
 public:
  TimeoutException() : std::runtime_error("Timeout") {}
  explicit TimeoutException(const char* text) : std::runtime_error(text) {}
  ~TimeoutException() override;
};

// Another client holds the USB device; the job client turns it into code 1009.
class UsbPortBusyException : public std::runtime_error {
 public:
  UsbPortBusyException() : std::runtime_error("USB port busy") {}
  ~UsbPortBusyException() override;
};

// The two texts the ports raise time-outs with.
inline constexpr const char* kTimeoutNoDataToRead = "Timeout: no data to read.";
inline constexpr const char* kTimeoutNotReadyToWrite = "Timeout: not ready to write.";

}  // namespace communications
}  // namespace QzBidi
