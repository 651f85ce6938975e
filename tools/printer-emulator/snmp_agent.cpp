// snmpd started and stopped for the device-ID object.
#include "snmp_agent.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sockets.h"

namespace vemra::emulator {

namespace {

// Runs the system's snmpd as a child process that serves a device ID on a loopback address. The
// constructor writes a configuration into a fresh temporary folder, spawns the daemon and returns
// only once its log shows that it is up. pid_ and folder_ record what there is to clean up;
// shutDown ends the one, removes the other and clears both. The constructor calls it itself when
// the start fails, because no destructor runs after a constructor throws.
constexpr const char* kSnmpd = "/usr/sbin/snmpd";
constexpr auto kStartTimeout = std::chrono::seconds(10);

}  // namespace

SnmpDeviceIdAgent::SnmpDeviceIdAgent(const std::string& address, std::uint16_t port, const std::string& deviceId,
                                     SnmpAnswer answer) {
  requireLoopbackAddress(address);
  // The ID is written between double quotes on one configuration line, which these characters
  // would end or alter.
  if (deviceId.find_first_of("\"\n\r\\") != std::string::npos)
    throw std::invalid_argument("device ID cannot be served with quotes, backslashes or line breaks");
  if (::access(kSnmpd, X_OK) != 0) throw std::runtime_error(std::string(kSnmpd) + " is not installed");

  std::string pattern = (std::filesystem::temp_directory_path() / "vemra-snmpd-XXXXXX").string();
  // mkdtemp fills in the X characters in place. folder_ is set only after it succeeds, so shutDown
  // has nothing to remove before that.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for snmpd");
  folder_ = pattern;
  {
    // The enclosing block closes the stream, so the file is fully written before snmpd reads it.
    std::ofstream conf(folder_ / "snmpd.conf");
    conf << "rocommunity public 127.0.0.0/8\n";
    if (answer == SnmpAnswer::Text) conf << "override ." << kDeviceIdObject << " octet_str \"" << deviceId << "\"\n";
    if (answer == SnmpAnswer::Integer) conf << "override ." << kDeviceIdObject << " integer " << kDeviceIdIntegerAnswer << "\n";
  }

  // No MIB files (they only slow the start and fill the log), its state and log in our folder.
  const std::filesystem::path logFile = folder_ / "snmpd.log";
  std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + (folder_ / "state").string(), "MIBS=",
                                  "MIBDIRS=" + (folder_ / "no-mibs").string(), "PATH=/usr/sbin:/usr/bin:/bin"};
  // -f keeps snmpd in the foreground, so pid_ is the daemon itself and can be signalled and waited
  // for. -C with -c makes it read our configuration alone.
  std::vector<std::string> args = {kSnmpd, "-f", "-Lf", logFile.string(), "-C", "-c", (folder_ / "snmpd.conf").string(),
                                   "udp:" + address + ":" + std::to_string(port)};
  std::vector<char*> argv, envp;
  // The pointers lead into args and env, which must stay unchanged until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The caller may hold signals blocked for sigwait; snmpd must get them as usual.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so these are set back to their default action.
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawn(&pid_, kSnmpd, nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    // After a failed spawn the pid is unspecified; -1 keeps shutDown from signalling a stray
    // process.
    pid_ = -1;
    shutDown();
    throw std::runtime_error("cannot start snmpd");
  }

  // snmpd logs its version once its endpoint is open; it exits when the port is taken.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (true) {
    // Read anew on each round; a log that does not exist yet reads as empty and the wait goes on.
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log.find("NET-SNMP version") != std::string::npos) break;
    const bool exited = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
    if (exited || std::chrono::steady_clock::now() > deadline) {
      if (!exited) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
      // The child has been reaped on either path, so shutDown must only remove the folder. The log
      // text is already in memory for the message.
      pid_ = -1;
      shutDown();
      throw std::runtime_error("snmpd did not start on " + address + ":" + std::to_string(port) + ": " + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
SnmpDeviceIdAgent::~SnmpDeviceIdAgent() { shutDown(); }

void SnmpDeviceIdAgent::shutDown() {
  // The child is waited for before its folder goes, so it no longer writes there.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (!folder_.empty()) {
    // The error code overload does not throw on a failed removal, which matters because the
    // destructor comes through here.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace vemra::emulator
