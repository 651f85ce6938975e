// The frame that every function of the flat printer interface (qzbidi.h) runs
// in: the printer handle, the check of a NULL handle, the error record filled
// from whatever the call throws (in a fixed order), and the copies that hand
// texts and bytes to a C caller. Private to the communication library; tests
// use it to make handles around printers of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "comm/bidi.h"
#include "comm/error.h"
#include "comm/network_control.h"
#include "comm/printer.h"
#include "qzbidi.h"

// The handle: owns the printer it was opened on. Facades are made anew on it
// for each call and never outlive the call.
struct qzbidi_printer_tag {
  explicit qzbidi_printer_tag(std::unique_ptr<QzBidi::Printer> owned) : printer(std::move(owned)) {}
  QzBidi::Bidi bidi() const { return QzBidi::Bidi(*printer, log_limits); }
  QzBidi::NetworkControl network_control() const { return QzBidi::NetworkControl(*printer, log_limits); }

  std::unique_ptr<QzBidi::Printer> printer;
  // The real ones; a test makes them small.
  QzBidi::commands::LogLimits log_limits;
};

namespace QzBidi::flat {

// The texts of the error record. Each is static: callers keep it, never free it.
inline constexpr const char* kPrinterArgument = "printer";
inline constexpr const char* kPrinterNameArgument = "printer_name";
inline constexpr const char* kUnexpectedException = "Unexpected exception was thrown";
inline constexpr const char* kUnknownInterface = "Unknown interface";
inline constexpr const char* kNotImplemented = "not implemented";

inline void Report(qzbidi_error_tag* err, int code, const char* what) noexcept {
  if (err != nullptr) *err = {code, what};
}

// Clears the record and runs body; whatever it throws fills the record
// (out of memory 1007, the library's own errors with their code and message,
// system errors 1010, anything else -1) and the call returns Result{}: NULL,
// {0, NULL}, 0, false or an all-zero record. Nothing leaves the frame.
template <typename Result, typename Body>
Result Guard(qzbidi_error_tag* err, Body&& body) noexcept {
  try {
    Report(err, 0, nullptr);
    if constexpr (std::is_void_v<Result>) {
      body();
      return;
    } else {
      return body();
    }
  } catch (const std::bad_alloc&) {
    Report(err, static_cast<int>(ErrorCode::OutOfMemory), nullptr);
  } catch (const Error& e) {
    Report(err, static_cast<int>(e.Code()), e.Message());
  } catch (const std::system_error&) {
    Report(err, static_cast<int>(ErrorCode::SystemError), nullptr);
  } catch (...) {
    Report(err, static_cast<int>(ErrorCode::Unknown), kUnexpectedException);
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// The frame of a call on a handle. A NULL handle is {1000, "printer"}; the
// record is not cleared first and nothing else happens.
template <typename Result, typename Body>
Result OnPrinter(qzbidi_printer_tag* printer, qzbidi_error_tag* err, Body&& body) noexcept {
  if (printer == nullptr) {
    Report(err, static_cast<int>(ErrorCode::InvalidArgument), kPrinterArgument);
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      return Result{};
    }
  }
  return Guard<Result>(err, [&] { return body(*printer); });
}

// A text result: a NUL-terminated copy, freed with qzbidi_free_string.
inline char* Out(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy.release();
}

// A bytes result: exactly `size` bytes (a valid array even when empty), freed
// with qzbidi_free_bytes.
inline qzbidi_bytes_tag Out(const std::vector<std::uint8_t>& bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return {bytes.size(), copy.release()};
}

// Plain values pass as they are.
template <typename T>
T Out(T value) {
  return value;
}

// What a facade result becomes at the interface.
template <typename R>
struct InterfaceOf {
  using type = decltype(Out(std::declval<R>()));
};
template <>
struct InterfaceOf<void> {
  using type = void;
};

template <typename Facade>
Facade FacadeOf(const qzbidi_printer_tag& handle) {
  if constexpr (std::is_same_v<Facade, Bidi>) {
    return handle.bidi();
  } else {
    return handle.network_control();
  }
}

// body(facade) in the frame of a handle, its result handed out.
template <typename Facade = Bidi, typename Body>
auto Invoke(qzbidi_printer_tag* printer, qzbidi_error_tag* err, Body&& body) noexcept {
  using R = std::invoke_result_t<Body, const Facade&>;
  using Result = typename InterfaceOf<R>::type;
  return OnPrinter<Result>(printer, err, [&](const qzbidi_printer_tag& handle) -> Result {
    const Facade facade = FacadeOf<Facade>(handle);
    if constexpr (std::is_void_v<R>) {
      body(facade);
    } else {
      return Out(body(facade));
    }
  });
}

// One facade method called in the frame of a handle with arguments that need
// no check, its result handed out.
template <typename Facade, typename R, typename... Params, typename... Args>
auto Call(qzbidi_printer_tag* printer, qzbidi_error_tag* err, R (Facade::*method)(Params...) const,
          Args... args) noexcept {
  return Invoke<Facade>(printer, err, [&](const Facade& facade) { return (facade.*method)(args...); });
}

// The caller's callback and context as the facades take a data receiver; a
// NULL callback stays empty, which the facades refuse (1000, "callback").
inline commands::DataCallback Receiver(qzbidi_data_callback_t callback, void* context) {
  if (callback == nullptr) return {};
  return [callback, context](const std::uint8_t* data, std::size_t size) { return callback(context, data, size); };
}

// An argument that the flat layer itself refuses (a NULL pointer, a time the
// clock cannot count): 1000 with the argument's name, but only once the print
// queue has been looked up, so that an unknown queue is 1001 whatever the
// argument, as the facades' own checks have it (lookup, then arguments).
// Nothing is sent.
[[noreturn]] void RefuseArgument(const qzbidi_printer_tag& handle, const char* argument);

// A time in seconds since 1970 on the system clock; a time the clock cannot
// count is refused (1000) rather than wrapped.
SystemTimePoint TimePoint(const qzbidi_printer_tag& handle, std::time_t time);

// Argument narrowing: resolutions, head groups and indexes travel as their low
// byte, adjustment values as their low byte read as signed.
inline Bidi::Resolution Resolution(int value) { return Bidi::Resolution(static_cast<std::uint8_t>(value)); }
inline Bidi::PrintHead Head(int value) { return Bidi::PrintHead(static_cast<std::uint8_t>(value)); }
inline Bidi::PrintHeadIndex Index(int value) { return Bidi::PrintHeadIndex(static_cast<std::uint8_t>(value)); }
inline std::int8_t Signed8(int value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value)); }

// A pointer argument that must not be NULL: refused with its name (1000).
template <typename T>
T* Required(const qzbidi_printer_tag& handle, T* pointer, const char* argument) {
  if (pointer == nullptr) RefuseArgument(handle, argument);
  return pointer;
}

}  // namespace QzBidi::flat
