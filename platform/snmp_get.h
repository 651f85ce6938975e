// One SNMP v2c GET through net-snmp: the library is set up once per process
// (no configuration files, no MIB files: object identifiers are numeric), and
// each GET runs on a session of its own, so calls from several threads do not
// meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemra::platform {

enum class SnmpStatus {
  Ok,
  OpenFailed,      // the session (its transport to the peer) could not be opened
  BadObjectId,     // the object identifier text is not one
  NoMemory,        // the request could not be built
  Timeout,         // no answer within the time-out and the library's retries
  TransportError,  // sending or receiving failed otherwise
  ErrorStatus,     // the agent answered with a nonzero error status
  NoVariable,      // the answer held no variable
};

// The first variable of an answer, as the agent encoded it.
struct SnmpVariable {
  std::vector<std::uint64_t> name;  // its object identifier
  std::uint8_t type = 0;            // ASN.1 / SNMP type tag (0x02 INTEGER, 0x04 OCTET STRING, ...)
  std::int64_t integer = 0;         // INTEGER; Counter32, Gauge32, TimeTicks and Unsigned32 as unsigned values
  std::uint64_t counter64 = 0;      // Counter64
  std::vector<std::uint8_t> bytes;  // OCTET STRING, BIT STRING, Opaque, IpAddress
  std::vector<std::uint64_t> objectId;  // OBJECT IDENTIFIER values
};

struct SnmpReply {
  SnmpStatus status = SnmpStatus::Ok;
  SnmpVariable variable;  // set when status is Ok
};

// GETs one object of the agent named by `peer` (net-snmp's peer text, such as
// "127.0.0.5", "udp:127.0.0.5:1161" or "udp6:[::1]:161") with the community;
// each try waits `timeoutMs`, with the library's default retries.
SnmpReply snmpGet(const std::string& peer, const std::string& community, const std::string& objectId,
                  unsigned timeoutMs);

}  // namespace vemra::platform
