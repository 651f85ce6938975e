// The two interfaces every printer link is used through: a connector, which
// knows how to reach one printer and opens byte streams to it, and a stream,
// which sends a whole request and receives reply bytes in chunks. The job
// client and the control-channel client see nothing else of a link.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QzBidi::communications {

// Link kinds as Connector::Interface() reports them.
inline constexpr int kUsbInterface = 0;
inline constexpr int kNetworkInterface = 1;

class Stream {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~Stream();
  // Sends all `size` bytes; true when every one was accepted.
  virtual bool SendData(const std::uint8_t* data, std::size_t size) = 0;
  // Reads at most buffer.size() bytes into the buffer's storage (its size is
  // not changed) and returns how many arrived; `ok` is false at the end of the
  // data. A link that gives up waiting throws TimeoutException.
  virtual std::size_t RecieveData(std::vector<std::uint8_t>& buffer, bool& ok) = 0;
  // The time on the clock this link's waits run on: the steady clock, or the
  // USB backend's (a virtual one in tests). A reply reader measures the
  // deadline of a whole exchange on it.
  virtual Clock::time_point Now();
};

class Connector {
 public:
  virtual ~Connector();
  // The printer's IEEE 1284 device ID text.
  virtual std::string GetIEEE1284DeviceID() = 0;
  virtual std::unique_ptr<Stream> OpenUsb() = 0;
  virtual std::unique_ptr<Stream> OpenNetwork(std::uint16_t port) = 0;
  virtual bool IsConnected() = 0;
  // kUsbInterface or kNetworkInterface.
  virtual int Interface() const = 0;
  // The USB bulk packet size learnt by the last OpenUsb, or 0.
  virtual std::size_t MaxPacketSize() = 0;
};

}  // namespace QzBidi::communications
