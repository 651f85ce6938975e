// The print system as discovery sees it: the local list of print queues, a
// queue's state reasons, and the host behind a DNS-SD service name (what the
// device addresses of driverless queues hold). One implementation over
// libcups; tests pass fakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vemra::platform {

struct PrintQueue {
  std::string name;          // queue name
  std::string identifier;    // queue identifier (the queue name on this system)
  std::string makeAndModel;  // "printer-make-and-model"
  std::string deviceUri;     // "device-uri"
  bool remote = false;       // a queue shared by another computer
};

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // The local server's queues in its own order, instances left out.
  virtual std::vector<PrintQueue> queues() = 0;
  // "printer-state-reasons" of a queue; none when the server does not answer
  // or the queue has no such attribute.
  virtual std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) = 0;
  // The numeric address that a DNS-SD service instance
  // ("Name._ipp._tcp.local.") resolves to; empty when it cannot be resolved.
  virtual std::string serviceHost(const std::string& serviceName) = 0;
};

// The print server that libcups finds (CUPS_SERVER, else the default one).
class CupsPrintSystem final : public PrintSystem {
 public:
  std::vector<PrintQueue> queues() override;
  std::optional<std::vector<std::string>> stateReasons(const std::string& identifier) override;
  std::string serviceHost(const std::string& serviceName) override;
};

}  // namespace vemra::platform
