// Loopback TCP plumbing of the emulator: an owned descriptor, a listener that
// accepts on one address and port and serves each connection on a thread of
// its own, and reads and writes that give up when the emulator stops.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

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

// Stopped: the emulator stops; Idle: nothing arrived for the idle time-out;
// OverBudget: the bytes would take more memory than the port has left.
enum class IoResult { Ok, Closed, Stopped, Idle, OverBudget };

// The memory that all connections of one port may hold at once for what they
// receive (frames and print streams as they arrive). A connection that asks
// for more than is left is dropped, so that many connections announcing large
// frames together cost no more than the budget.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) : left_(bytes) {}
  // Takes `bytes` from the budget; false, taking nothing, when fewer are left.
  bool take(std::size_t bytes);
  void giveBack(std::size_t bytes) { left_.fetch_add(bytes); }
  std::size_t left() const { return left_.load(); }

 private:
  std::atomic<std::size_t> left_;
};

// What one connection holds of its port's budget; all of it goes back when
// the hold ends.
class BudgetHold {
 public:
  explicit BudgetHold(MemoryBudget& budget) : budget_(budget) {}
  ~BudgetHold() { budget_.giveBack(held_); }
  BudgetHold(const BudgetHold&) = delete;
  BudgetHold& operator=(const BudgetHold&) = delete;

  // Holds at least `bytes` in all; false when the budget has not got the rest.
  bool growTo(std::size_t bytes);
  std::size_t held() const { return held_; }

 private:
  MemoryBudget& budget_;
  std::size_t held_ = 0;
};

// Appends `bytes` to `out`. Its storage grows (doubling, up to `expected`
// bytes in all) only by what `hold` can take from its budget; false, with
// nothing appended, when it cannot.
bool appendWithin(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes, std::size_t expected,
                  BudgetHold& hold);

// Reads exactly `out.size()` bytes. Every wait is cut into short slices so a
// stop request ends it, and gives up when no byte came for `idle`.
IoResult readExact(int fd, std::span<std::uint8_t> out, std::stop_token stop, std::chrono::milliseconds idle);
// Reads what arrives first (at least one byte), waiting at most `idle` for it.
IoResult readSome(int fd, std::span<std::uint8_t> out, std::size_t& got, std::stop_token stop,
                  std::chrono::milliseconds idle);
// Reads `length` bytes into `out` (which starts empty) as they arrive: what is
// held grows with the bytes received, never with what a header declared, so a
// garbled length costs nothing until the bytes come, and it comes out of the
// hold's budget (OverBudget when that is spent).
IoResult readBody(int fd, std::vector<std::uint8_t>& out, std::size_t length, std::stop_token stop,
                  std::chrono::milliseconds idle, BudgetHold& hold);
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
// Writes all of `bytes` as the peer takes them, waiting in slices so a stop
// request ends it, and giving up when the peer took nothing for `idle`.
IoResult writeAllWithin(int fd, std::span<const std::uint8_t> bytes, std::stop_token stop,
                        std::chrono::milliseconds idle);
// Holds a connection open, discarding what arrives, until the peer closes, the
// emulator stops or the connection has been idle for `idle`.
void holdUntilClosed(int fd, std::stop_token stop, std::chrono::milliseconds idle);
// Sleeps for `span`, in slices, unless the emulator stops first; false then.
bool pause(std::chrono::milliseconds span, std::stop_token stop);

// Accepts connections on one loopback address and port, each served on a
// thread of its own; connections beyond the cap, or while `admit` says no (a
// printer restarting), are closed as soon as they are accepted.
class TcpListener {
 public:
  using Handler = std::function<void(FileDescriptor, std::stop_token)>;
  using Admission = std::function<bool()>;

  // Binds and listens at once (throws std::system_error), serves from start().
  TcpListener(const std::string& address, std::uint16_t port, Handler handler, std::size_t maxConnections = 64,
              Admission admit = {});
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
  std::size_t maxConnections_;
  Admission admit_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;
  std::jthread acceptor_;
};

}  // namespace vemra::emulator
