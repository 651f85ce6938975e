// Link speed: a firmware job framed for the job port in one pass against the
// two-step framing, a large write through the network port to a peer that
// drains it, and a whole request and reply with the job client over loopback
// (a small server that answers every job-port frame with a fixed reply).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "comm/control_job.h"
#include "comm/job_client.h"
#include "comm/network_link.h"
#include "comm/request_builders.h"

namespace {

constexpr const char* kAddress = "127.0.0.240";

QzBidi::RundoRequestJob FirmwareJob(std::size_t bytes) {
  QzBidi::RundoRequestJob job{{0x0C, 0x43, 1}, {}, {0, 1}};
  job.commands.push_back({{0x1A, std::vector<std::uint8_t>(bytes, 1)}, 0});
  return job;
}

void FrameFirmwareJobInOnePass(benchmark::State& state) {
  const auto job = FirmwareJob(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(job.SerializeForJobPort());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(FrameFirmwareJobInOnePass)->Arg(8 << 20);

void FrameFirmwareJobInTwoSteps(benchmark::State& state) {
  const auto job = FirmwareJob(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(QzBidi::SerializeAsRundoNetworkBidi(job.Serialize()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(FrameFirmwareJobInTwoSteps)->Arg(8 << 20);

// A loopback server on a port of the system's choice; `serve` runs per connection.
class Server {
 public:
  explicit Server(std::function<void(int)> serve, std::uint16_t port = 0) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, kAddress, &where.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd_, 16) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t length = sizeof where;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &length);
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        serve_(client);
        ::close(client);
      }
    });
  }
  ~Server() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::uint16_t port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

bool ReadExactly(int fd, std::uint8_t* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, out, n, 0);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

void NetworkPortWrite(benchmark::State& state) {
  Server drain([](int fd) {
    std::vector<std::uint8_t> sink(1 << 16);
    while (::recv(fd, sink.data(), sink.size(), 0) > 0) {
    }
  });
  if (!drain.ok()) {
    state.SkipWithError("cannot listen on the benchmark's loopback address");
    return;
  }
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    QzBidi::communications::mac::NetworkPort port(kAddress, drain.port());
    if (!port.Write(bytes.data(), bytes.size())) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(NetworkPortWrite)->Arg(16 << 20)->UseRealTime();

// A job-port request round trip: the request framed and sent, one reply frame
// read and parsed. The server answers each frame with one reply job of the
// request's id, read from the frame's start block.
void JobClientRoundTrip(benchmark::State& state) {
  Server printer(
      [](int fd) {
        std::vector<std::uint8_t> frame;
        while (true) {
          std::uint8_t head[8];
          if (!ReadExactly(fd, head, sizeof head)) return;
          const std::size_t length = std::size_t{head[4]} << 24 | head[5] << 16 | head[6] << 8 | head[7];
          frame.resize(length);
          if (!ReadExactly(fd, frame.data(), length)) return;
          QzBidi::RundoJob reply{{0x0C, 0x43, 0}, {{0x40, std::vector<std::uint8_t>(36, 0)}}, {0, 0}};
          std::memcpy(&reply.start.id, &frame[QzBidi::kJobLeadingZeros + 8], 4);
          reply.start.id = ntohl(reply.start.id);
          reply.end.id = reply.start.id;
          auto bytes = reply.Serialize();
          bytes.resize(QzBidi::kJobLeadingZeros + 32 + 8 + 36 + 16);  // the job without its fill
          bytes.erase(bytes.begin(), bytes.begin() + QzBidi::kJobLeadingZeros);
          const auto out = QzBidi::SerializeAsRundoNetworkBidi(bytes);
          if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return;
        }
      },
      QzBidi::kJobPort);
  if (!printer.ok()) {
    state.SkipWithError("cannot listen on the benchmark's job port");
    return;
  }
  std::uint32_t id = 1;
  for (auto _ : state) {
    QzBidi::RundoRequestJob job{QzBidi::commands::JobStartForControlJob(id), {}, QzBidi::commands::JobEndForControlJob(id)};
    job.commands.push_back({{0x4B, std::vector<std::uint8_t>(8, 0)}, 1});
    ++id;
    QzBidi::QzxJobClient client(std::make_unique<QzBidi::communications::mac::NetworkConnector>(kAddress));
    benchmark::DoNotOptimize(client.Request(job));
  }
}
BENCHMARK(JobClientRoundTrip)->UseRealTime();

}  // namespace
