// The printer's device ID over SNMP v2c: a private snmpd on the emulator's
// loopback address and a port of the caller's choice, serving the device-ID
// object as an octet string to the read-only community "public". The agent
// runs as long as this object lives and leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vemra::emulator {

inline constexpr const char* kDeviceIdObject = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";

// What the agent answers for the device-ID object: the text (as a printer
// does), an integer (an agent that has the object under another type), or
// nothing (noSuchObject: an agent without the printer MIB).
enum class SnmpAnswer { Text, Integer, NoSuchObject };

// The integer served with SnmpAnswer::Integer.
inline constexpr int kDeviceIdIntegerAnswer = 1284;

class SnmpDeviceIdAgent {
 public:
  // Starts snmpd and waits until it serves (throws std::runtime_error when it
  // cannot, std::invalid_argument for a non-loopback address or an unquotable ID).
  SnmpDeviceIdAgent(const std::string& address, std::uint16_t port, const std::string& deviceId,
                    SnmpAnswer answer = SnmpAnswer::Text);
  ~SnmpDeviceIdAgent();
  SnmpDeviceIdAgent(const SnmpDeviceIdAgent&) = delete;
  SnmpDeviceIdAgent& operator=(const SnmpDeviceIdAgent&) = delete;

 private:
  void shutDown();

  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace vemra::emulator
