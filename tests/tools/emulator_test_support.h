// Helpers of the printer emulator's tests: hex literals, the zero runs of the
// job envelope, and a small blocking loopback client for the emulator's ports.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace emulator_test {

using Bytes = std::vector<std::uint8_t>;

// Bytes from hex text; spaces and line breaks between digit pairs are ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int pending = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (pending < 0) pending = v;
    else out.push_back(static_cast<std::uint8_t>(pending << 4 | v)), pending = -1;
  }
  return out;
}

// Hex text of bytes, so that a failing comparison shows where the bytes differ.
inline std::string hexOf(const Bytes& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// Compares bytes as hex text, which shows where they differ.
#define EXPECT_BYTES(actual, expected) EXPECT_EQ(emulator_test::hexOf(actual), emulator_test::hexOf(expected))

inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// What a client uses as job id: the steady clock in hundredths of a second modulo 0xFFFFFFFF.
inline std::uint32_t clockJobId() {
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
  return static_cast<std::uint32_t>((ns / 10000000) % 0xFFFFFFFFll);
}

// A blocking TCP connection to an emulator port, with a receive time-out.
class Client {
 public:
  Client(const std::string& address, std::uint16_t port, int timeoutMs = 3000) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (::connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("cannot connect to " + address + ":" + std::to_string(port));
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<std::size_t>(n);
    }
  }
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

  // Exactly n bytes, or fewer when the peer closed or the time-out passed.
  Bytes read(std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }
  // What one receive call returns (at most max bytes).
  Bytes readOnce(std::size_t max) {
    Bytes out(max);
    const ssize_t r = ::recv(fd_, out.data(), max, 0);
    out.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    return out;
  }
  // One "@@" frame: the 8-byte head and the length it gives.
  Bytes readFrame() {
    Bytes head = read(8);
    if (head.size() < 8) return head;
    const std::size_t length = std::size_t{head[4]} << 24 | std::size_t{head[5]} << 16 | std::size_t{head[6]} << 8 | head[7];
    Bytes body = read(length);
    head.insert(head.end(), body.begin(), body.end());
    return head;
  }
  // Whether the peer has closed (true; reset too, as a close with bytes of ours
  // unread is) or is still holding the connection (false) after the wait.
  bool closedWithin(int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::uint8_t b;
    const ssize_t r = ::recv(fd_, &b, 1, 0);
    return r == 0 || (r < 0 && errno == ECONNRESET);
  }

 private:
  int fd_ = -1;
};

// A request job as the envelope lays it out, every part written out by the
// caller: 2432 zero bytes, start block, records, end block, 2048 zero bytes
// and the fill the caller counted.
inline Bytes requestJob(std::uint32_t id, const Bytes& records, std::size_t fill) {
  return cat({zeros(2432), hex("1b7c3130 40 0c 43 00"), be32(id), zeros(20), records, hex("1b7c3130 24 00 00 00"), be32(id),
              zeros(4), zeros(2048), zeros(fill)});
}

// A reply job as the printer sends it: start block, records, end block.
inline Bytes replyJob(std::uint32_t id, const Bytes& records) {
  return cat({hex("1b7c3130 40 0c 43 00"), be32(id), zeros(20), records, hex("1b7c3130 24 00 00 00"), be32(id), zeros(4)});
}

inline Bytes jobFrame(const Bytes& content) { return cat({hex("4040 0000"), be32(static_cast<std::uint32_t>(content.size())), content}); }

inline const std::string kProgram = std::string(VEMRA_BINARY_DIR) + "/tools/printer-emulator/vemra-printer-emulator";

// Runs the program in `folder` with its standard output on a pipe.
class Program {
 public:
  Program(const std::filesystem::path& folder, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    args.insert(args.begin(), kProgram);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  std::string readLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  int stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return pid_; }
  // The largest resident set the program has had so far, in KiB (0 when unknown).
  std::size_t peakResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        std::size_t kib = 0;
        status >> kib;
        return kib;
      }
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
};

// A folder of the test process's own (its name carries the process, so two
// test runs on one machine stay apart), emptied first.
inline std::filesystem::path freshFolder(const char* name) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The maintenance-mode request record, the first record of every job that
// asks the printer for its settings.
inline const Bytes kMaint = hex("2323 0016 00000008 0000000000000000");

// A big-endian 32-bit word of a reply.
inline std::uint32_t be32At(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace emulator_test
