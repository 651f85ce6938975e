// The job client's two paths. The request is serialised once, straight into
// the bytes that go on the wire; replies are read through the link's stream
// buffer and reading stops as soon as the expected records are in, so the zero
// fill a printer sends after its last reply is never waited for.
#include "comm/job_client.h"

#include <stdexcept>
#include <utility>

#include "comm/error.h"

namespace QzBidi {

using communications::Connector;
using communications::Stream;
using communications::TimeoutException;
using communications::UsbPortBusyException;

namespace {

// Sends the bytes, or fails the request with 1011.
void send(Stream& stream, const std::vector<std::uint8_t>& bytes) {
  if (!stream.SendData(bytes.data(), bytes.size())) throw Error::CommunicationError(nullptr);
}

std::unique_ptr<Stream> sendOverUsb(Connector& connector, const RundoRequestJob& job) {
  auto stream = connector.OpenUsb();
  send(*stream, job.Serialize());
  return stream;
}

std::unique_ptr<Stream> sendOverNetwork(Connector& connector, const RundoRequestJob& job) {
  auto stream = connector.OpenNetwork(kJobPort);
  send(*stream, job.SerializeForJobPort());
  return stream;
}

// USB carries no frame: a printer that keeps sending bytes without a job start
// is cut off by the link's bound on that search.
StartSearchWatch searchWatch(Stream& stream) {
  return [&stream](std::uint64_t skipped) { stream.SearchingForJobStart(skipped); };
}

// The walking forms: each reply job is walked as it arrives, records of other
// ids passed over, until the expected records have been handed on.
template <typename Callback>
void walkOverUsb(Connector& connector, std::size_t packetSize, const RundoRequestJob& job, const Callback& callback) {
  const auto stream = sendOverUsb(connector, job);
  BasicInputStream<char> in(stream.get(), packetSize);
  const std::size_t count = job.RequiredResponseCount();
  const StartSearchWatch watch = searchWatch(*stream);
  for (std::size_t total = 0; total < count;) total += WalkRundoJob(job.start.id, in, callback, watch);
}

template <typename Callback>
void walkOverNetwork(Connector& connector, const RundoRequestJob& job, const Callback& callback) {
  const auto stream = sendOverNetwork(connector, job);
  BasicInputStream<char> in(stream.get(), kNetworkReplyBuffer);
  const std::size_t count = job.RequiredResponseCount();
  for (std::size_t total = 0; total < count;) total += WalkRundoNetworkBidi(job.start.id, in, callback);
}

void keepMatching(std::vector<RundoJob>& result, std::size_t& total, RundoJob job, std::uint32_t id) {
  if (job.start.id != id) return;
  total += job.commands.size();
  result.push_back(std::move(job));
}

}  // namespace

QzxJobClient::QzxJobClient(std::unique_ptr<Connector> connector) : connector_(std::move(connector)) {}

std::size_t QzxJobClient::MaxPacketSize() {
  const std::size_t size = connector_->MaxPacketSize();
  return size == 0 ? kDefaultUsbPacketSize : size;
}

template <typename Path>
auto QzxJobClient::Dispatch(Path path) {
  if (!connector_->IsConnected()) throw Error::PrinterNotConnected(nullptr);
  const int kind = connector_->Interface();
  if (kind == communications::kUsbInterface) {
    try {
      return path(true);
    } catch (const UsbPortBusyException&) {
      throw Error::UsbPortBusy(nullptr);
    } catch (const TimeoutException&) {
      throw Error::Timeout(nullptr);
    }
  }
  if (kind == communications::kNetworkInterface) {
    try {
      return path(false);
    } catch (const TimeoutException&) {
      throw Error::Timeout(nullptr);
    }
  }
  throw std::domain_error("Invalid protocol type.");
}

std::vector<RundoJob> QzxJobClient::Request(const RundoRequestJob& job) {
  return Dispatch([&](bool usb) { return usb ? RequestViaUsb(job) : RequestViaRundoNetworkBidi(job); });
}

void QzxJobClient::Request(const RundoRequestJob& job, const CommandCallback& callback) {
  Dispatch([&](bool usb) {
    usb ? RequestViaUsb(job, callback) : RequestViaRundoNetworkBidi(job, callback);
  });
}

void QzxJobClient::Request(const RundoRequestJob& job, const PieceCallback& callback) {
  Dispatch([&](bool usb) {
    usb ? RequestViaUsb(job, callback) : RequestViaRundoNetworkBidi(job, callback);
  });
}

std::vector<RundoJob> QzxJobClient::RequestViaUsb(const RundoRequestJob& job) {
  const auto stream = sendOverUsb(*connector_, job);
  BasicInputStream<char> in(stream.get(), MaxPacketSize());
  const std::size_t count = job.RequiredResponseCount();
  std::vector<RundoJob> result;
  const StartSearchWatch watch = searchWatch(*stream);
  for (std::size_t total = 0; total < count;) keepMatching(result, total, ParseRundoJob(in, watch), job.start.id);
  return result;
}

void QzxJobClient::RequestViaUsb(const RundoRequestJob& job, const CommandCallback& callback) {
  walkOverUsb(*connector_, MaxPacketSize(), job, callback);
}

void QzxJobClient::RequestViaUsb(const RundoRequestJob& job, const PieceCallback& callback) {
  walkOverUsb(*connector_, MaxPacketSize(), job, callback);
}

std::vector<RundoJob> QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job) {
  const auto stream = sendOverNetwork(*connector_, job);
  BasicInputStream<char> in(stream.get(), kNetworkReplyBuffer);
  const std::size_t count = job.RequiredResponseCount();
  std::vector<RundoJob> result;
  for (std::size_t total = 0; total < count;) {
    for (RundoJob& reply : ParseRundoNetworkBidi(in)) keepMatching(result, total, std::move(reply), job.start.id);
  }
  return result;
}

void QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job, const CommandCallback& callback) {
  walkOverNetwork(*connector_, job, callback);
}

void QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job, const PieceCallback& callback) {
  walkOverNetwork(*connector_, job, callback);
}

}  // namespace QzBidi
