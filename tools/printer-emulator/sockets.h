// Loopback TCP plumbing of the emulator: an owned descriptor, a listener that
// accepts on one address and port and serves each connection on a thread of
// its own, and reads and writes that give up when the emulator stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

namespace vemra::emulator {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  int release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Throws std::invalid_argument unless the text is an IPv4 address in 127.0.0.0/8.
void requireLoopbackAddress(const std::string& address);

enum class IoResult { Ok, Closed, Stopped };

// Reads exactly `out.size()` bytes, waiting in short slices so a stop request ends the wait.
IoResult readExact(int fd, std::span<std::uint8_t> out, std::stop_token stop);
// Reads whatever is there within a short wait; Ok with zero bytes when nothing came.
IoResult readSome(int fd, std::span<std::uint8_t> out, std::size_t& got, std::stop_token stop);
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
// Holds a connection open, discarding what arrives, until the peer closes or the emulator stops.
void holdUntilClosed(int fd, std::stop_token stop);

// Accepts connections on one loopback address and port.
class TcpListener {
 public:
  using Handler = std::function<void(FileDescriptor, std::stop_token)>;

  // Binds and listens at once (throws std::system_error), serves from start().
  TcpListener(const std::string& address, std::uint16_t port, Handler handler);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  void start();
  void stop();

 private:
  void acceptLoop(std::stop_token stop);

  struct Connection {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };

  FileDescriptor listening_;
  Handler handler_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;
  std::jthread acceptor_;
};

}  // namespace vemra::emulator
