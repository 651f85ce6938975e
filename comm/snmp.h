// SNMP for the network link: one value of any SNMP kind (Value), the result of
// a GET (GetResponse) and the GET itself, which returns the result or one of
// the library's error codes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comm/error.h"
#include "comm/sequence_ref.h"

namespace vemra::platform {
struct SnmpReply;
}

namespace QzBidi::communications {

// One SNMP value, tagged with its syntax (the numbers below). A moved-from
// value holds nothing and may only be destroyed or assigned to.
class Value {
 public:
  enum Syntax : int {
    kEmpty = 0,
    kInteger = 1,
    kInteger32 = 2,
    kOctetString = 3,
    kOid = 4,
    kBits = 5,
    kIpAddress = 6,
    kCounter32 = 7,
    kGauge32 = 8,
    kTimeTicks = 9,
    kCounter64 = 10,
    kUnsigned32 = 11,
    kOpaque = 12,
    kNoSuchObject = 13,
    kNoSuchInstance = 14,
  };

  Value();  // empty
  ~Value();
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;

  static Value OfEmpty();
  static Value OfInteger(int value);
  static Value OfInteger32(int value);
  static Value OfOctetString(std::string_view value);
  static Value OfOid(SequenceRef<std::uint32_t> value);
  static Value OfBits(SequenceRef<std::uint8_t> value);
  static Value OfIpAddress(const std::array<std::uint8_t, 4>& value);
  static Value OfCounter32(unsigned value);
  static Value OfGauge32(unsigned value);
  static Value OfTimeTicks(unsigned value);
  static Value OfCounter64(unsigned long long value);
  static Value OfUnsigned32(unsigned value);
  static Value OfOpaque(SequenceRef<std::uint8_t> value);
  static Value OfNoSuchObject();
  static Value OfNoSuchInstance();

  // The syntax tag; -1 for a moved-from value.
  int GetSyntax() const;
  // Each getter gives the held value when the value is of its syntax, else null.
  const int* GetInteger() const;
  const int* GetInteger32() const;
  const std::string* GetOctetString() const;
  const std::vector<std::uint32_t>* GetOid() const;
  const std::vector<std::uint8_t>* GetBits() const;
  const std::array<std::uint8_t, 4>* GetIpAddress() const;
  const unsigned* GetCounter32() const;
  const unsigned* GetGauge32() const;
  const unsigned* GetTimeTicks() const;
  const unsigned long long* GetCounter64() const;
  const unsigned* GetUnsigned32() const;

 private:
  struct Impl;
  explicit Value(std::unique_ptr<Impl> impl);
  template <typename T>
  static Value Of(int syntax, T held);
  template <Syntax S, typename T>
  const T* held() const;
  std::unique_ptr<Impl> impl_;
};

// What a successful GET returns: the variable's object identifier and value.
struct GetResponse {
  std::string text;  // left empty
  std::vector<std::uint32_t> oid;
  Value value;
};

// A platform reply as the library's result: the value of the first variable,
// or the code of the failure (1000, 1005, 1007, 1008, 1011, -1).
std::variant<GetResponse, ErrorCode> ToGetResult(const vemra::platform::SnmpReply& reply);

namespace mac::snmp {

class Snmp {
 public:
  // One SNMP v2c GET of `oid` (numeric) from `host` (net-snmp peer text: an
  // address, optionally with the transport and port) with the community; each
  // try waits `timeoutMs`.
  std::variant<GetResponse, ErrorCode> Get(std::string_view host, std::string_view community,
                                           std::string_view oid, unsigned timeoutMs) const;
};

}  // namespace mac::snmp
}  // namespace QzBidi::communications
