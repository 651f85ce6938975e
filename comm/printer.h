// Printers as the library's operations start from them: made from the name of
// a print queue or from a network address. A printer holds no connection, only
// a factory that makes a new connector each time one is asked for, so every
// operation looks the queue up afresh.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comm/link.h"

namespace QzBidi {

class Printer {
 public:
  virtual ~Printer();
  // The queue name; none for a printer made from a network address.
  virtual const std::optional<std::string>& PrinterName() const = 0;
  virtual std::unique_ptr<communications::Connector> CreateConnector() const = 0;
};

class SystemPrinter final : public Printer {
 public:
  using ConnectorFactory = std::function<std::unique_ptr<communications::Connector>()>;

  SystemPrinter(std::string_view name, ConnectorFactory factory);
  explicit SystemPrinter(ConnectorFactory factory);

  const std::optional<std::string>& PrinterName() const override { return name_; }
  // Runs the factory (an empty one throws std::bad_function_call).
  std::unique_ptr<communications::Connector> CreateConnector() const override;

  // No lookup here: an unknown queue shows at the first CreateConnector (1001).
  static std::unique_ptr<SystemPrinter> FromName(const std::string& name);
  static std::unique_ptr<SystemPrinter> FromNetworkAddress(const std::string& address);

 private:
  std::optional<std::string> name_;
  ConnectorFactory factory_;
};

namespace communications {

// How long the print system may take to find the DNS-SD device of the queue
// an operation uses: one device, so longer than the printer list gives each
// of its queues.
inline constexpr std::chrono::milliseconds kDnsSdResolveTimeout{5000};

// The connector for a print queue: a USB connector for a "usb" device address
// (vendor, model, and the query's serial number), a network connector for the
// address's host otherwise; a DNS-SD device is resolved through the print
// system first. No such queue, or no device address: Error 1001; a DNS-SD
// device that cannot be found: 1003; an address without a host: 1002.
std::unique_ptr<Connector> CreateConnector(std::string_view queue);
// A network connector for the address as given (a name, or an IPv4 or IPv6 address).
std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address);
// The model code of the queue's driver.
std::string GetDriverModelCode(std::string_view printerName);

namespace pal {
std::unique_ptr<Connector> CreateConnector(std::string_view queue);
std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address);
std::string GetDriverModelCode(std::string_view printerName);
// The connector for a queue's device address (a DNS-SD device resolved first).
std::unique_ptr<Connector> ConnectorForDeviceUri(const std::string& deviceUri);
}  // namespace pal

}  // namespace communications
}  // namespace QzBidi
