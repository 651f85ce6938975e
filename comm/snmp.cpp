// SNMP values and the GET of the network link: the platform's reply turned
// into a Value by its ASN.1 type, and its failures into the library's codes.
#include "comm/snmp.h"

#include <new>
#include <string>
#include <utility>

#include "platform/snmp_get.h"

namespace QzBidi::communications {

// The tag is needed beside the variant because several syntaxes share one alternative: Counter32,
// Gauge32, TimeTicks and Unsigned32 are all held as unsigned.
struct Value::Impl {
  int syntax = kEmpty;
  std::variant<std::monostate, int, unsigned, unsigned long long, std::string, std::vector<std::uint8_t>,
               std::vector<std::uint32_t>, std::array<std::uint8_t, 4>>
      held;
};

// An empty value still owns an Impl, so a null pointer marks the moved-from state: GetSyntax gives
// 0 for the former and -1 for the latter.
Value::Value() : impl_(std::make_unique<Impl>()) {}
Value::Value(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it. The
// defaulted move operations stay in this file for the same reason.
Value::~Value() = default;
// Copies the Impl itself, so the two values share nothing. Copying a moved-from value gives
// another one in that state.
Value::Value(const Value& other) : impl_(other.impl_ ? std::make_unique<Impl>(*other.impl_) : nullptr) {}
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) {
  // The new Impl is built before the old one is released, so a failed allocation leaves this value
  // as it was.
  if (this != &other) impl_ = other.impl_ ? std::make_unique<Impl>(*other.impl_) : nullptr;
  return *this;
}
Value& Value::operator=(Value&& other) noexcept = default;

// T is deduced from the argument and must be one of the variant's alternatives, and the same type
// the matching getter names. That is why the factories build strings and vectors from their views
// before calling this, which also lets the value outlive the viewed bytes.
template <typename T>
Value Value::Of(int syntax, T held) {
  auto impl = std::make_unique<Impl>();
  impl->syntax = syntax;
  impl->held = std::move(held);
  return Value(std::move(impl));
}

Value Value::OfEmpty() { return Value(); }
Value Value::OfInteger(int value) { return Of(kInteger, value); }
Value Value::OfInteger32(int value) { return Of(kInteger32, value); }
Value Value::OfOctetString(std::string_view value) { return Of(kOctetString, std::string(value)); }
Value Value::OfOid(SequenceRef<std::uint32_t> value) {
  return Of(kOid, std::vector<std::uint32_t>(value.begin(), value.end()));
}
Value Value::OfBits(SequenceRef<std::uint8_t> value) {
  return Of(kBits, std::vector<std::uint8_t>(value.begin(), value.end()));
}
Value Value::OfIpAddress(const std::array<std::uint8_t, 4>& value) { return Of(kIpAddress, value); }
Value Value::OfCounter32(unsigned value) { return Of(kCounter32, value); }
Value Value::OfGauge32(unsigned value) { return Of(kGauge32, value); }
Value Value::OfTimeTicks(unsigned value) { return Of(kTimeTicks, value); }
Value Value::OfCounter64(unsigned long long value) { return Of(kCounter64, value); }
Value Value::OfUnsigned32(unsigned value) { return Of(kUnsigned32, value); }
Value Value::OfOpaque(SequenceRef<std::uint8_t> value) {
  return Of(kOpaque, std::vector<std::uint8_t>(value.begin(), value.end()));
}
// This, OfNoSuchInstance and OfEmpty hold no data and differ only in their tag.
Value Value::OfNoSuchObject() { return Of(kNoSuchObject, std::monostate{}); }
Value Value::OfNoSuchInstance() { return Of(kNoSuchInstance, std::monostate{}); }

int Value::GetSyntax() const { return impl_ ? impl_->syntax : -1; }

// The tag decides first: GetGauge32 on a Counter32 of 5 gives null, although both hold an
// unsigned. The pointer leads into the Impl and is valid only while that lives and is not changed.
template <Value::Syntax S, typename T>
const T* Value::held() const {
  if (!impl_ || impl_->syntax != S) return nullptr;
  return std::get_if<T>(&impl_->held);
}

const int* Value::GetInteger() const { return held<kInteger, int>(); }
const int* Value::GetInteger32() const { return held<kInteger32, int>(); }
const std::string* Value::GetOctetString() const { return held<kOctetString, std::string>(); }
const std::vector<std::uint32_t>* Value::GetOid() const { return held<kOid, std::vector<std::uint32_t>>(); }
const std::vector<std::uint8_t>* Value::GetBits() const { return held<kBits, std::vector<std::uint8_t>>(); }
const std::array<std::uint8_t, 4>* Value::GetIpAddress() const {
  return held<kIpAddress, std::array<std::uint8_t, 4>>();
}
const unsigned* Value::GetCounter32() const { return held<kCounter32, unsigned>(); }
const unsigned* Value::GetGauge32() const { return held<kGauge32, unsigned>(); }
const unsigned* Value::GetTimeTicks() const { return held<kTimeTicks, unsigned>(); }
const unsigned long long* Value::GetCounter64() const { return held<kCounter64, unsigned long long>(); }
const unsigned* Value::GetUnsigned32() const { return held<kUnsigned32, unsigned>(); }

namespace {

using vemra::platform::SnmpStatus;
using vemra::platform::SnmpVariable;

// ASN.1 and SNMP type tags of a variable's value.
enum AsnType : std::uint8_t {
  // These are the encoded tags, numbered differently from Value::Syntax: Counter64 is 0x46 here
  // and 10 there. convert maps one to the other.
  kAsnInteger = 0x02,
  kAsnBitString = 0x03,
  kAsnOctetString = 0x04,
  kAsnObjectId = 0x06,
  kAsnIpAddress = 0x40,
  kAsnCounter32 = 0x41,
  kAsnGauge32 = 0x42,
  kAsnTimeTicks = 0x43,
  kAsnOpaque = 0x44,
  kAsnCounter64 = 0x46,
  kAsnUnsigned32 = 0x47,
  kAsnNoSuchObject = 0x80,
  kAsnNoSuchInstance = 0x81,
};

// Keeps the low 32 bits of each part. SNMP limits sub-identifiers to 32 bits, so a valid
// identifier loses nothing.
std::vector<std::uint32_t> narrowed(const std::vector<std::uint64_t>& ids) {
  std::vector<std::uint32_t> out;
  out.reserve(ids.size());
  for (std::uint64_t id : ids) out.push_back(static_cast<std::uint32_t>(id));
  return out;
}

Value convert(const SnmpVariable& v) {
  // Shared by the four unsigned 32-bit kinds below; Counter64 has its own field and is not cut.
  const auto u32 = static_cast<unsigned>(v.integer);
  switch (v.type) {
    case kAsnInteger: return Value::OfInteger(static_cast<int>(v.integer));
    case kAsnBitString: return Value::OfBits(SequenceRef<std::uint8_t>(v.bytes));
    case kAsnOctetString:
      // The length is passed explicitly, so a zero byte inside the octets does not end the string.
      return Value::OfOctetString(std::string_view(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size()));
    case kAsnObjectId: {
      // The view does not own its elements, so the vector must live until OfOid has copied them.
      const auto ids = narrowed(v.objectId);
      return Value::OfOid(SequenceRef<std::uint32_t>(ids));
    }
    case kAsnIpAddress: {
      std::array<std::uint8_t, 4> address{};
      // A short value leaves the remaining octets zero and a long one is cut at four: the bytes 0A
      // 01 give 10.1.0.0.
      for (std::size_t i = 0; i < address.size() && i < v.bytes.size(); ++i) address[i] = v.bytes[i];
      return Value::OfIpAddress(address);
    }
    case kAsnCounter32: return Value::OfCounter32(u32);
    case kAsnGauge32: return Value::OfGauge32(u32);
    case kAsnTimeTicks: return Value::OfTimeTicks(u32);
    case kAsnOpaque: return Value::OfOpaque(SequenceRef<std::uint8_t>(v.bytes));
    case kAsnCounter64: return Value::OfCounter64(v.counter64);
    case kAsnUnsigned32: return Value::OfUnsigned32(u32);
    case kAsnNoSuchObject: return Value::OfNoSuchObject();
    case kAsnNoSuchInstance: return Value::OfNoSuchInstance();
    default: return Value::OfEmpty();  // NULL, end of MIB view and kinds nothing here reads
  }
}

}  // namespace

std::variant<GetResponse, ErrorCode> ToGetResult(const vemra::platform::SnmpReply& reply) {
  switch (reply.status) {
    // Only Ok goes on to the conversion; each failure listed returns before the variable is read.
    // A status added without its own case would fall through to the conversion.
    case SnmpStatus::Ok: break;
    case SnmpStatus::OpenFailed: return ErrorCode::OsError;
    case SnmpStatus::BadObjectId: return ErrorCode::InvalidArgument;
    case SnmpStatus::NoMemory: return ErrorCode::OutOfMemory;
    case SnmpStatus::Timeout: return ErrorCode::Timeout;
    case SnmpStatus::TransportError: return ErrorCode::OsError;
    case SnmpStatus::ErrorStatus: return ErrorCode::CommunicationError;
    case SnmpStatus::NoVariable: return ErrorCode::Unknown;
  }
  // Copying the identifier and the value allocates, and running out of memory there is reported as
  // a code, like the platform's own NoMemory.
  try {
    return GetResponse{{}, narrowed(reply.variable.name), convert(reply.variable)};
  } catch (const std::bad_alloc&) {
    return ErrorCode::OutOfMemory;
  }
}

namespace mac::snmp {

// The views are copied into strings because a string_view need not end in a zero byte. The reply
// is a temporary that lasts until ToGetResult returns, which is enough since the result holds its
// own copies.
std::variant<GetResponse, ErrorCode> Snmp::Get(std::string_view host, std::string_view community,
                                               std::string_view oid, unsigned timeoutMs) const {
  return ToGetResult(
      vemra::platform::snmpGet(std::string(host), std::string(community), std::string(oid), timeoutMs));
}

}  // namespace mac::snmp
}  // namespace QzBidi::communications
