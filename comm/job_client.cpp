// The job client's two paths. The request is serialised once, straight into
// the bytes that go on the wire; replies are read through the link's stream
// buffer and reading stops as soon as the expected records are in, so the zero
// fill a printer sends after its last reply is never waited for. The reply of
// each request has one deadline, kept by the stream buffer, for every scan and
// read on either link and the library's work on what they bring; only the
// caller's own code runs off it.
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

// What the kept reply jobs of one request hold: their payloads and the jobs
// and records themselves.
std::uint64_t holding(const RundoJob& job) {
  std::uint64_t bytes = sizeof(RundoJob);
  for (const Command& c : job.commands) bytes += sizeof(Command) + c.payload.size();
  return bytes;
}

// Keeps a reply job of the request's id; all kept jobs together may not pass
// the bound of a collected reply.
void keepMatching(std::vector<RundoJob>& result, std::size_t& total, std::uint64_t& held, RundoJob job,
                  std::uint32_t id) {
  if (job.start.id != id) return;
  held += holding(job);
  Error::VerifyResponse(held <= kMaxCollectedReply);
  total += job.commands.size();
  result.push_back(std::move(job));
}

}  // namespace

QzxJobClient::QzxJobClient(std::unique_ptr<Connector> connector, std::chrono::milliseconds exchangeDeadline)
    : connector_(std::move(connector)), exchange_deadline_(exchangeDeadline) {}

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

// Opens the link and sends the request (bare over USB, framed on the job
// port), or fails the request with 1011 when the link refuses the bytes.
std::unique_ptr<Stream> QzxJobClient::Send(bool usb, const RundoRequestJob& job) {
  auto stream = usb ? connector_->OpenUsb() : connector_->OpenNetwork(kJobPort);
  const std::vector<std::uint8_t> bytes = usb ? job.Serialize() : job.SerializeForJobPort();
  if (!stream->SendData(bytes.data(), bytes.size())) throw Error::CommunicationError(nullptr);
  return stream;
}

// The walking forms: each reply job is walked as it arrives, records of other
// ids passed over, until the reply is in: at once when it answers, else at the
// end of a job once the expected records have been handed on. What the
// callback is handed, all reply jobs together, is held to the limit; the
// caller's own code runs off the deadline.
template <typename Callback>
void QzxJobClient::Walk(bool usb, const RundoRequestJob& job, const Callback& callback, const WalkOptions& options) {
  const auto stream = Send(usb, job);
  BasicInputStream<char> in(stream.get(), usb ? MaxPacketSize() : kNetworkReplyBuffer,
                            stream->Now() + exchange_deadline_);
  const CallerTime::Binding caller(options.callerTime, *stream, in);
  const std::size_t count = job.RequiredResponseCount();
  HandOnLimit limit(options.limit,
                    [&](std::size_t handed) { return options.answered ? options.answered() : handed >= count; });
  for (std::size_t total = 0; total < count && !limit.IsAnswered();) {
    total += usb ? WalkRundoJob(job.start.id, in, callback, limit)
                 : WalkRundoNetworkBidi(job.start.id, in, callback, limit);
  }
}

// The collecting forms: `parse` reads the next reply jobs (one job over USB,
// one frame's jobs on the network) until they hold the expected records.
template <typename Parse>
std::vector<RundoJob> QzxJobClient::Collect(bool usb, const RundoRequestJob& job, Parse parse) {
  const auto stream = Send(usb, job);
  BasicInputStream<char> in(stream.get(), usb ? MaxPacketSize() : kNetworkReplyBuffer,
                            stream->Now() + exchange_deadline_);
  const std::size_t count = job.RequiredResponseCount();
  std::vector<RundoJob> result;
  std::uint64_t held = 0;
  for (std::size_t total = 0; total < count;) {
    for (RundoJob& reply : parse(in)) keepMatching(result, total, held, std::move(reply), job.start.id);
  }
  return result;
}

std::vector<RundoJob> QzxJobClient::Request(const RundoRequestJob& job) {
  return Dispatch([&](bool usb) { return usb ? RequestViaUsb(job) : RequestViaRundoNetworkBidi(job); });
}

void QzxJobClient::Request(const RundoRequestJob& job, const CommandCallback& callback, const WalkOptions& options) {
  Dispatch([&](bool usb) {
    usb ? RequestViaUsb(job, callback, options) : RequestViaRundoNetworkBidi(job, callback, options);
  });
}

void QzxJobClient::Request(const RundoRequestJob& job, const PieceCallback& callback, const WalkOptions& options) {
  Dispatch([&](bool usb) {
    usb ? RequestViaUsb(job, callback, options) : RequestViaRundoNetworkBidi(job, callback, options);
  });
}

std::vector<RundoJob> QzxJobClient::RequestViaUsb(const RundoRequestJob& job) {
  return Collect(true, job, [](std::istream& in) {
    std::vector<RundoJob> one;
    one.push_back(ParseRundoJob(in));  // moved in: a list initialiser would copy the payloads
    return one;
  });
}

void QzxJobClient::RequestViaUsb(const RundoRequestJob& job, const CommandCallback& callback,
                                 const WalkOptions& options) {
  Walk(true, job, callback, options);
}

void QzxJobClient::RequestViaUsb(const RundoRequestJob& job, const PieceCallback& callback,
                                 const WalkOptions& options) {
  Walk(true, job, callback, options);
}

std::vector<RundoJob> QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job) {
  return Collect(false, job, [](std::istream& in) { return ParseRundoNetworkBidi(in); });
}

void QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job, const CommandCallback& callback,
                                              const WalkOptions& options) {
  Walk(false, job, callback, options);
}

void QzxJobClient::RequestViaRundoNetworkBidi(const RundoRequestJob& job, const PieceCallback& callback,
                                              const WalkOptions& options) {
  Walk(false, job, callback, options);
}

}  // namespace QzBidi
