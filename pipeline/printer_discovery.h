// This model's print queues as the print system lists them: printer-type bits,
// network address, online checks and the enumeration that applications use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print_system.h"
#include "vemra/environment.h"

namespace vemra::pipeline {

// Model bit of a make-and-model name (exact match); 0 for any other name.
QZX_PRINTER_TYPE modelBit(std::string_view makeAndModel);
// A queue writes print files for the viewer when its name says "FileOutput":
// the one rule of the library, the filter and discovery.
bool isFileOutputQueue(std::string_view queueName);
// The host of a device address as libcups parses it: no user info, no port,
// no square brackets; empty for "usb" addresses and addresses without a host.
std::string deviceHost(std::string_view deviceUri);
// Whether a host is a DNS-SD service instance name rather than a host name.
bool isServiceName(std::string_view host);
// Model, file-output and connection bits of a queue.
QZX_PRINTER_TYPE printerType(const platform::PrintQueue& queue);

// Answers whether a network host is on (an ICMP echo on the real system).
using HostProbe = std::function<bool(const std::string& host)>;

class PrinterDiscovery {
 public:
  PrinterDiscovery(platform::PrintSystem& printSystem, HostProbe hostProbe)
      : printSystem_(printSystem), hostProbe_(std::move(hostProbe)) {}

  // The first queue of that name.
  std::optional<platform::PrintQueue> find(std::string_view name);
  // The network host of a queue, a DNS-SD service name resolved; empty for
  // USB queues and for service names that do not resolve.
  std::string networkHost(const platform::PrintQueue& queue);
  // A queue with a host is online when the host answers; any other when the
  // print server does not report it paused or offline.
  bool online(const platform::PrintQueue& queue);
  // Walks the list as QZX_EnumPrinter does: 0, or -4 when the callback stops it.
  int enumerate(QZX_PRINTER_TYPE mask, const std::function<bool(QZX_PRINTER_TYPE, const std::string&)>& callback);

 private:
  platform::PrintSystem& printSystem_;
  HostProbe hostProbe_;
};

}  // namespace vemra::pipeline
