// The job client: carries one request job to the printer over the connector's
// link (bare over USB, framed on the network job port) and brings back the
// reply jobs that carry the request's id, whole or record by record. Also the
// input stream over a link that the reply parsers read from.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <utility>
#include <vector>

#include "comm/control_job.h"
#include "comm/error.h"
#include "comm/link.h"

namespace QzBidi {

// The printer's job port.
inline constexpr std::uint16_t kJobPort = 48000;
// Input buffer sizes: USB when the link reports no packet size, and the network.
inline constexpr std::size_t kDefaultUsbPacketSize = 512;
inline constexpr std::size_t kNetworkReplyBuffer = 0x100000;

// How long the reply to one request may take, from the moment the request has
// gone out until the reply is complete, on the job channel and on the control
// channel alike. Each read of a link has its own time-out for a printer that
// says nothing; this bounds one that keeps sending bytes which never complete
// a reply (zero fill without end, junk, a byte now and then), so an exchange
// ends at the latest one read's time-out after it. It is meant to stay well
// above what the longest real reply, a whole event log, takes on a slow link.
// It counts everything but the caller's own code: waiting for the printer's
// bytes, reading them, and the library's work on them (walking records,
// putting log chunks in order). The time a caller's callback takes with what
// it was handed (slow storage, a window's event loop), run through the
// exchange's CallerTime, is added to it, so a slow caller of a healthy printer
// is never cut off, while what a printer can make that caller take in, bytes
// and calls, is bounded by the walking forms' HandOnLimit.
inline constexpr std::chrono::seconds kExchangeDeadline{30};

// A read-only stream buffer over a link: each underflow asks the link for at
// most the buffer's size. The link's exceptions (a time-out) pass through to
// the reader; only a link reporting the end of its data reads as end of file.
// Past its deadline (on the link's clock) it asks the link for nothing more
// and throws the link's time-out instead.
template <typename CharT>
class BasicStreamBuf : public std::basic_streambuf<CharT> {
 public:
  using traits_type = typename std::basic_streambuf<CharT>::traits_type;
  using int_type = typename traits_type::int_type;
  using TimePoint = communications::Stream::Clock::time_point;

  BasicStreamBuf(communications::Stream* stream, std::size_t size, TimePoint deadline = TimePoint::max())
      : stream_(stream), buffer_(size, 0), deadline_(deadline) {
    static_assert(sizeof(CharT) == 1, "the buffer holds bytes");
  }

  // Moves the deadline later by time the reader spent on something other
  // than the link (a caller's callback).
  void Postpone(communications::Stream::Clock::duration span) {
    if (span <= span.zero() || deadline_ == TimePoint::max()) return;
    deadline_ = span < TimePoint::max() - deadline_ ? deadline_ + span : TimePoint::max();
  }

 protected:
  int_type underflow() override {
    if (this->gptr() < this->egptr()) return traits_type::to_int_type(*this->gptr());
    if (deadline_ != TimePoint::max() && stream_->Now() >= deadline_)
      throw communications::TimeoutException(communications::kTimeoutNoDataToRead);
    bool ok = false;
    const std::size_t n = stream_->RecieveData(buffer_, ok);
    if (!ok || n == 0) return traits_type::eof();
    auto* begin = reinterpret_cast<CharT*>(buffer_.data());
    this->setg(begin, begin, begin + n);
    return traits_type::to_int_type(*begin);
  }

 private:
  communications::Stream* stream_;  // not owned
  std::vector<std::uint8_t> buffer_;
  TimePoint deadline_;
};

// An input stream that owns its BasicStreamBuf. A failure of the link inside
// any stream operation is rethrown, never turned into a failed-stream state.
template <typename CharT>
class BasicInputStream : public std::basic_istream<CharT> {
 public:
  BasicInputStream(communications::Stream* stream, std::size_t size,
                   typename BasicStreamBuf<CharT>::TimePoint deadline = BasicStreamBuf<CharT>::TimePoint::max())
      : std::basic_istream<CharT>(nullptr), buffer_(stream, size, deadline) {
    this->init(&buffer_);
    this->exceptions(std::ios_base::badbit);
  }

  void Postpone(communications::Stream::Clock::duration span) { buffer_.Postpone(span); }

 private:
  BasicStreamBuf<CharT> buffer_;
};

// The time a caller's own code takes inside a walking exchange: what a log
// fetch's data callback does with what it is handed. The exchange's deadline
// does not count it; it counts the library's own work between the link and
// that code (walking the records, parsing them), which is why the time is
// taken around the caller's code alone, never around the walkers' callbacks.
// Made by whoever holds the caller's code and given to the exchange, which
// binds it to its link and deadline while it reads the reply.
class CallerTime {
 public:
  // Runs f, the caller's code; during an exchange, the time it takes on the
  // link's clock is added to the exchange's deadline.
  template <typename F>
  decltype(auto) Run(F&& f) {
    const Postponing postponing(*this);
    return std::forward<F>(f)();
  }

  // While it lives, `time` (may be null) runs the caller's code off the
  // deadline of the reply that `in` reads from `stream`.
  class Binding {
   public:
    Binding(CallerTime* time, communications::Stream& stream, BasicInputStream<char>& in) : time_(time) {
      if (time_ != nullptr) time_->stream_ = &stream, time_->in_ = &in;
    }
    ~Binding() {
      if (time_ != nullptr) time_->stream_ = nullptr, time_->in_ = nullptr;
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    CallerTime* time_;
  };

 private:
  // Adds the time from its making to its end (a return or a throw) to the
  // deadline of the exchange under way, if any.
  class Postponing {
   public:
    explicit Postponing(const CallerTime& time) : time_(time) {
      if (time_.stream_ != nullptr) start_ = time_.stream_->Now();
    }
    ~Postponing() {
      if (time_.stream_ != nullptr) time_.in_->Postpone(time_.stream_->Now() - start_);
    }
    Postponing(const Postponing&) = delete;
    Postponing& operator=(const Postponing&) = delete;

   private:
    const CallerTime& time_;
    communications::Stream::Clock::time_point start_;
  };

  communications::Stream* stream_ = nullptr;  // the link of the exchange under way, if any
  BasicInputStream<char>* in_ = nullptr;       // and the reader that keeps its deadline
};

// How a walking request hands its reply on.
struct WalkOptions {
  // What the records handed over may cost together (HandOnLimit).
  std::uint64_t limit = kMaxCollectedReply;
  // Where the caller's own code in the callback runs, off the deadline (none:
  // everything counts).
  CallerTime* callerTime = nullptr;
  // Whether the reply is in, asked after each record handed over; the walk
  // then reads no further. None: once the request's required records are.
  std::function<bool()> answered;
};

class QzxJobClient {
 public:
  // `exchangeDeadline` bounds each request's reply (kExchangeDeadline unless a
  // test wants it short).
  explicit QzxJobClient(std::unique_ptr<communications::Connector> connector,
                        std::chrono::milliseconds exchangeDeadline = kExchangeDeadline);
  QzxJobClient(const QzxJobClient&) = delete;
  QzxJobClient& operator=(const QzxJobClient&) = delete;

  // The reply jobs carrying the request's id, in arrival order, once they hold
  // RequiredResponseCount() records. Not connected: 1003; a link time-out, or
  // a reply still incomplete at the exchange's deadline: 1005; a busy USB
  // device: 1009; request bytes refused: 1011; a reply that ends or is
  // malformed too early, or holds more than kMaxCollectedReply: 1006.
  std::vector<RundoJob> Request(const RundoRequestJob& job);
  // The same exchange, each reply record handed to the callback until the
  // reply is in (`options.answered`, or the required records), reading no
  // further; records that together cost more than `options.limit` are refused
  // (1006). Only the time of the code run through `options.callerTime` is
  // kept off the deadline.
  void Request(const RundoRequestJob& job, const CommandCallback& callback, const WalkOptions& options = {});
  // The same exchange, each reply record's payload handed over in pieces.
  void Request(const RundoRequestJob& job, const PieceCallback& callback, const WalkOptions& options = {});

  std::vector<RundoJob> RequestViaUsb(const RundoRequestJob& job);
  void RequestViaUsb(const RundoRequestJob& job, const CommandCallback& callback, const WalkOptions& options = {});
  void RequestViaUsb(const RundoRequestJob& job, const PieceCallback& callback, const WalkOptions& options = {});
  std::vector<RundoJob> RequestViaRundoNetworkBidi(const RundoRequestJob& job);
  void RequestViaRundoNetworkBidi(const RundoRequestJob& job, const CommandCallback& callback,
                                  const WalkOptions& options = {});
  void RequestViaRundoNetworkBidi(const RundoRequestJob& job, const PieceCallback& callback,
                                  const WalkOptions& options = {});

  // The connector's packet size, or 512 when it reports none.
  std::size_t MaxPacketSize();

 private:
  template <typename Path>
  auto Dispatch(Path path);
  template <typename Callback>
  void Walk(bool usb, const RundoRequestJob& job, const Callback& callback, const WalkOptions& options);
  template <typename Parse>
  std::vector<RundoJob> Collect(bool usb, const RundoRequestJob& job, Parse parse);
  std::unique_ptr<communications::Stream> Send(bool usb, const RundoRequestJob& job);

  std::unique_ptr<communications::Connector> connector_;
  std::chrono::milliseconds exchange_deadline_;
};

}  // namespace QzBidi
