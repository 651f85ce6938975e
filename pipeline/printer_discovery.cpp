// Queue classification and enumeration over the print system, and the
// exported QZX_ entry points. Out-buffers of the C interface hold 260 bytes.
#include "pipeline/printer_discovery.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/icmp_echo.h"

namespace vemra::pipeline {
namespace {

// Turns print queues into printer-type bits, network hosts and online answers, and serves them
// through the exported C functions. A type combines the exact make-and-model name, the queue name
// and the host parsed from the device address; that host also decides how the online check is
// made. The exported queue lookups build a CupsPrintSystem and a PrinterDiscovery for one call.
// The discovery object only refers to the print system, which must outlive it.
struct ModelName {
  std::string_view makeAndModel;
  QZX_PRINTER_TYPE bit;
};

constexpr std::array<ModelName, 8> kModelNames{{
    {"Zorvane Pembo", QZX_PRINTER_PEMBO},
    {"Zorvane Rundo", QZX_PRINTER_RUNDO},
    {"Zorvane Sarvo", QZX_PRINTER_SARVO},
    {"Zorvane Vemra", QZX_PRINTER_VEMRA},
    {"Zorvane Vemra Kolari", QZX_PRINTER_VEMRA_KOLARI},
    {"Zorvane Vemra Ink Depot", QZX_PRINTER_VEMRA_INK_DEPOT},
    {"Zorvane Wendra", QZX_PRINTER_WENDRA},
    {"Zorvane Yosko", QZX_PRINTER_YOSKO},
}};

constexpr int kStoppedByCallback = -4;

}  // namespace

QZX_PRINTER_TYPE modelBit(std::string_view makeAndModel) {
  for (const ModelName& model : kModelNames) {
    // Whole names are compared because one can begin another: a prefix test would give "Zorvane
    // Vemra Kolari" the bit of "Zorvane Vemra", which stands earlier in the table.
    if (model.makeAndModel == makeAndModel) return model.bit;
  }
  return 0;
}

bool isFileOutputQueue(std::string_view queueName) { return queueName.find("FileOutput") != std::string_view::npos; }

std::string deviceHost(std::string_view deviceUri) {
  const std::string uri(deviceUri);
  char scheme[32], user[256], host[HTTP_MAX_HOST], resource[HTTP_MAX_URI];
  int port = 0;
  // libcups reports errors as negative codes; its warnings, such as a missing resource, lie above
  // HTTP_URI_STATUS_OK and are accepted.
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return {};
  }
  if (std::string_view(scheme) == "usb") return {};
  return host;
}

bool isServiceName(std::string_view host) {
  return host.find("._tcp") != std::string_view::npos || host.find("._udp") != std::string_view::npos;
}

QZX_PRINTER_TYPE printerType(const platform::PrintQueue& queue) {
  QZX_PRINTER_TYPE type = modelBit(queue.makeAndModel);
  if (isFileOutputQueue(queue.name)) type |= QZX_PRINTER_FILE_OUTPUT;
  // An address that fails to parse has no host either and so counts as USB.
  type |= deviceHost(queue.deviceUri).empty() ? QZX_PRINTER_USB : QZX_PRINTER_NETWORK;
  return type;
}

std::optional<platform::PrintQueue> PrinterDiscovery::find(std::string_view name) {
  for (platform::PrintQueue& queue : printSystem_.queues()) {
    if (queue.name == name) return std::move(queue);
  }
  return std::nullopt;
}

std::string PrinterDiscovery::networkHost(const platform::PrintQueue& queue) {
  const std::string host = deviceHost(queue.deviceUri);
  // Driverless queues name the printer's service, which the echo cannot reach.
  return isServiceName(host) ? printSystem_.serviceHost(host) : host;
}

bool PrinterDiscovery::online(const platform::PrintQueue& queue) {
  // The unresolved host picks the branch, so a network queue whose service name does not resolve
  // is offline and is not judged by the print server's state reasons.
  if (!deviceHost(queue.deviceUri).empty()) {
    const std::string host = networkHost(queue);
    return !host.empty() && hostProbe_(host);
  }
  const auto reasons = printSystem_.stateReasons(queue.identifier);
  if (!reasons) return false;
  return std::none_of(reasons->begin(), reasons->end(),
                      [](const std::string& reason) { return reason == "paused" || reason == "offline-report"; });
}

int PrinterDiscovery::enumerate(QZX_PRINTER_TYPE mask,
                                const std::function<bool(QZX_PRINTER_TYPE, const std::string&)>& callback) {
  for (const platform::PrintQueue& queue : printSystem_.queues()) {
    const QZX_PRINTER_TYPE type = printerType(queue);
    const QZX_PRINTER_TYPE kept = type & mask;
    // The mask must share a model bit and a connection bit with the queue, so model bits alone
    // report nothing. This cheap test comes before the online check, which may wait on the
    // network.
    if (!(kept & QZX_PRINTER_MODEL_BITS) || !(kept & QZX_PRINTER_CONNECTION_BITS)) continue;
    if (queue.remote) continue;
    // The masked bits decide here: a file-output queue skips the online check only if the mask
    // asks for QZX_PRINTER_FILE_OUTPUT. The callback still gets the full type.
    if (!(kept & QZX_PRINTER_FILE_OUTPUT) && !online(queue)) continue;
    if (!callback(type, queue.name)) return kStoppedByCallback;
  }
  return 0;
}

}  // namespace vemra::pipeline

namespace {

constexpr std::size_t kOutSize = 260;

void copyOut(const std::string& text, char* out) {
  // Longer text is cut to 259 bytes, which leaves room for the terminator.
  const std::size_t length = std::min(text.size(), kOutSize - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

vemra::pipeline::PrinterDiscovery systemDiscovery(vemra::platform::CupsPrintSystem& cups) {
  return vemra::pipeline::PrinterDiscovery(cups, [](const std::string& host) { return vemra::platform::icmpEcho(host); });
}

}  // namespace

extern "C" {

VEMRA_API QZX_PRINTER_TYPE QZX_GetPrinterType(const char* queue) {
  if (!queue) return 0;
  vemra::platform::CupsPrintSystem cups;
  const auto found = systemDiscovery(cups).find(queue);
  return found ? vemra::pipeline::printerType(*found) : 0;
}

VEMRA_API int QZX_EnumPrinter(QZX_PRINTER_TYPE mask, QZX_EnumPrinterCallback callback, void* user) {
  if (!callback) return 0;
  vemra::platform::CupsPrintSystem cups;
  return systemDiscovery(cups).enumerate(
      mask, [&](QZX_PRINTER_TYPE type, const std::string& name) { return callback(type, name.c_str(), user); });
}

VEMRA_API bool QZX_GetPrinterAddress(const char* queue, char* out) {
  if (!queue) return false;
  vemra::platform::CupsPrintSystem cups;
  auto discovery = systemDiscovery(cups);
  const auto found = discovery.find(queue);
  if (!found) return false;
  const std::string host = discovery.networkHost(*found);
  if (host.empty()) return false;
  if (out) copyOut(host, out);
  return true;
}

VEMRA_API bool QZX_IsOnlineAddress(const char* address) {
  return address && *address && vemra::platform::icmpEcho(address);
}

VEMRA_API int QZX_SUB_GetPID(char* out, const char* queue) {
  if (!out) return 0;
  // The result is 0 on each path, so a caller sees a missing queue only by the empty string left
  // here.
  out[0] = '\0';
  if (!queue) return 0;
  vemra::platform::CupsPrintSystem cups;
  if (const auto found = systemDiscovery(cups).find(queue)) copyOut(found->identifier, out);
  return 0;
}

}  // extern "C"
