// The device ID over SNMP v2c: a private snmpd on the emulator's loopback
// address answers a GET of the device-ID object with the printer's text, and
// is gone when the agent object is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "snmp_agent.h"

using vemra::emulator::SnmpDeviceIdAgent;

namespace {

// The value snmpget prints for the device-ID object (standard output only: a
// first run on a new machine reports the directories it made on standard error).
std::string snmpGet(const std::string& peer) {
  const std::string command = "snmpget -v2c -c public -t 1 -r 0 -Oqv " + peer + " " +
                              vemra::emulator::kDeviceIdObject + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(SnmpDeviceId, ServedWhileTheAgentLives) {
  const std::string deviceId = "MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;SN:VE0000001;";
  {
    SnmpDeviceIdAgent agent("127.0.0.97", 1161, deviceId);
    EXPECT_EQ(snmpGet("127.0.0.97:1161"), "\"" + deviceId + "\"\n");
  }
  EXPECT_EQ(snmpGet("127.0.0.97:1161"), "") << "snmpd stopped";
}

TEST(SnmpDeviceId, RefusesWhatItCannotServe) {
  EXPECT_THROW(SnmpDeviceIdAgent("10.1.2.3", 1161, "MDL:Vemra;"), std::invalid_argument);
  EXPECT_THROW(SnmpDeviceIdAgent("127.0.0.98", 1161, "MDL:\"quoted\";"), std::invalid_argument);
}

}  // namespace
