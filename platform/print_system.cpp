// libcups behind PrintSystem: cupsGetDests2 for the queue list, an IPP
// get-printer-attributes request for a queue's state reasons, and the DNS-SD
// resolver of device addresses (device_uri) for service names.
#include "platform/print_system.h"

#include <cups/cups.h>

#include <cstdlib>
#include <memory>

#include "platform/device_uri.h"

namespace vemra::platform {
namespace {

// Asks the print server through libcups for its queues and for one queue's state reasons, and
// turns a service name into an address. queues() and stateReasons() each open a connection of
// their own and close it on return, so calls share no state. What libcups hands back sits in small
// owning types, so an early return frees it too. serviceHost() makes no server connection here: it
// wraps the name in a URI for the DNS-SD resolver.
struct DestList {
  cups_dest_t* dests = nullptr;
  int count = 0;
  ~DestList() { cupsFreeDests(count, dests); }
};

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
struct HttpDeleter {
  void operator()(http_t* http) const { httpClose(http); }
};

// How long a service name may take to resolve while the queues are listed:
// every such queue of the list is resolved in turn.
constexpr std::chrono::milliseconds kListResolveTimeout{1000};

// An option the queue lacks comes back as empty text, so callers cannot tell it from one that is
// set but empty.
std::string option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

}  // namespace

std::vector<PrintQueue> CupsPrintSystem::queues() {
  std::unique_ptr<http_t, HttpDeleter> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
  std::vector<PrintQueue> result;
  // A server that cannot be reached within 30 seconds gives an empty list, the same result as a
  // server without queues.
  if (!http) return result;
  DestList list;
  list.count = cupsGetDests2(http.get(), &list.dests);
  for (int i = 0; i < list.count; ++i) {
    const cups_dest_t& dest = list.dests[i];
    // An instance is a second set of saved options for the same queue, so keeping it would list
    // that queue's name twice.
    if (dest.instance) continue;
    PrintQueue queue;
    queue.name = dest.name;
    queue.identifier = dest.name;
    queue.makeAndModel = option(dest, "printer-make-and-model");
    queue.deviceUri = option(dest, "device-uri");
    const std::string type = option(dest, "printer-type");
    // The type is a bit mask written as decimal text. "6" (binary 110) has the remote bit, 2, set
    // and counts as remote; "4" does not, nor does a missing type.
    queue.remote = !type.empty() && (std::strtoul(type.c_str(), nullptr, 10) & CUPS_PRINTER_REMOTE) != 0;
    result.push_back(std::move(queue));
  }
  return result;
}

std::optional<std::vector<std::string>> CupsPrintSystem::stateReasons(const std::string& identifier) {
  std::unique_ptr<http_t, HttpDeleter> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
  if (!http) return std::nullopt;
  const std::string resource = "/printers/" + identifier;
  char uri[HTTP_MAX_URI];
  httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                  resource.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state-reasons");
  // cupsDoRequest takes the request and always frees it.
  std::unique_ptr<ipp_t, IppDeleter> response(cupsDoRequest(http.get(), request, resource.c_str()));
  // IPP's plain success codes run from 0 to OK_CONFLICTING (2), so an answer that ignored or
  // replaced some attribute still passes.
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return std::nullopt;
  ipp_attribute_t* reasons = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD);
  if (!reasons) return std::nullopt;
  std::vector<std::string> result;
  for (int i = 0; i < ippGetCount(reasons); ++i) {
    // The strings belong to the response, which is freed on return, hence the copies.
    if (const char* reason = ippGetString(reasons, i, nullptr)) result.emplace_back(reason);
  }
  return result;
}

std::string CupsPrintSystem::serviceHost(const std::string& serviceName) {
  char uri[HTTP_MAX_URI];
  // The service name takes the host's place, with characters such as a space percent-encoded, and
  // port 0 leaves the port out. Failures, such as a name too long for the buffer, are negative and
  // so below HTTP_URI_STATUS_OK.
  if (httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, serviceName.c_str(), 0, "/") <
      HTTP_URI_STATUS_OK) {
    return {};
  }
  return resolveDnsSdDevice(uri, kListResolveTimeout).value_or("");
}

}  // namespace vemra::platform
