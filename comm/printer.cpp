// Printer lookup through the print system: the queue list of libcups, the
// queue's device address taken apart by libcups' URI functions. A device
// address with a port or user information names its host alone as the
// printer; IPv6 addresses lose their brackets.
#include "comm/printer.h"

#include <utility>

#include "comm/error.h"
#include "comm/network_link.h"
#include "comm/usb_link.h"
#include "platform/device_uri.h"
#include "platform/print_system.h"

namespace QzBidi {

// The one virtual function of Printer that is not pure; defining it out of line gives the vtable a
// single home here.
Printer::~Printer() = default;

SystemPrinter::SystemPrinter(std::string_view name, ConnectorFactory factory)
    : name_(std::string(name)), factory_(std::move(factory)) {}

SystemPrinter::SystemPrinter(ConnectorFactory factory) : factory_(std::move(factory)) {}

std::unique_ptr<communications::Connector> SystemPrinter::CreateConnector() const { return factory_(); }

std::unique_ptr<SystemPrinter> SystemPrinter::FromName(const std::string& name) {
  // The lambda holds its own copy of the name, so the factory stays valid after the caller's
  // string is gone.
  return std::make_unique<SystemPrinter>(name, [name] { return communications::CreateConnector(name); });
}

std::unique_ptr<SystemPrinter> SystemPrinter::FromNetworkAddress(const std::string& address) {
  // Picks the constructor without a name, which leaves PrinterName() empty.
  return std::make_unique<SystemPrinter>(
      [address] { return communications::CreateConnectorFromNetworkAddress(address); });
}

namespace communications {

std::unique_ptr<Connector> CreateConnector(std::string_view queue) { return pal::CreateConnector(queue); }

std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address) {
  return pal::CreateConnectorFromNetworkAddress(address);
}

std::string GetDriverModelCode(std::string_view printerName) { return pal::GetDriverModelCode(printerName); }

namespace pal {

std::unique_ptr<Connector> ConnectorForDeviceUri(const std::string& deviceUri) {
  const auto parts = vemra::platform::splitDeviceUri(deviceUri);
  if (deviceUri.empty() || !parts) throw Error::PrinterNotFound(nullptr);
  if (parts->scheme == "usb") {
    // With host "Vendor", path "/Model" and query "serial=42", the connector gets "Vendor",
    // "Model" and "42"; a query without a serial gives "" and is no error.
    std::string_view model = parts->path;
    if (!model.empty() && model.front() == '/') model.remove_prefix(1);
    const std::string serial = vemra::platform::queryValue(parts->query, "serial").value_or("");
    return std::make_unique<mac::UsbConnector>(parts->host, model, serial);
  }
  // Must come before the host test below: a DNS-SD address carries a service name where the host
  // would be, and that would be taken for a machine to connect to. The call may block for the
  // whole resolve timeout.
  if (vemra::platform::isDnsSdDevice(*parts)) {
    const auto host = vemra::platform::resolveDnsSdDevice(deviceUri, kDnsSdResolveTimeout);
    if (!host) throw Error::PrinterNotConnected(nullptr);
    return std::make_unique<mac::NetworkConnector>(*host);
  }
  // Whatever the scheme, an address with a host counts as a network printer. Its port is dropped
  // because OpenNetwork is given one for each stream.
  if (parts->host.empty()) throw Error::UnsupportedPrinter(nullptr);
  return std::make_unique<mac::NetworkConnector>(parts->host);
}

std::unique_ptr<Connector> CreateConnector(std::string_view queue) {
  vemra::platform::CupsPrintSystem printSystem;
  // The first queue whose name is the same bytes.
  for (const auto& q : printSystem.queues())
    if (q.name == queue) return ConnectorForDeviceUri(q.deviceUri);
  // A queue that is found but has an empty or unparsable device address ends in the same error,
  // thrown by ConnectorForDeviceUri.
  throw Error::PrinterNotFound(nullptr);
}

std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address) {
  // Only stores the text: a name that does not resolve shows later, at the first read, write or
  // device ID request.
  return std::make_unique<mac::NetworkConnector>(address);
}

std::string GetDriverModelCode(std::string_view) { return "QZX9xx"; }

}  // namespace pal
}  // namespace communications
}  // namespace QzBidi
