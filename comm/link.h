// The two interfaces every printer link is used through: a connector, which
// knows how to reach one printer and opens byte streams to it, and a stream,
// which sends a whole request and receives reply bytes in chunks. The job
// client and the control-channel client see nothing else of a link.
#pragma once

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
  virtual ~Stream();
  // Sends all `size` bytes; true when every one was accepted.
  virtual bool SendData(const std::uint8_t* data, std::size_t size) = 0;
  // Reads at most buffer.size() bytes into the buffer's storage (its size is
  // not changed) and returns how many arrived; `ok` is false at the end of the
  // data. A link that gives up waiting throws TimeoutException.
  virtual std::size_t RecieveData(std::vector<std::uint8_t>& buffer, bool& ok) = 0;
  // Called by a reply reader that searches this stream for the start of a job
  // and has skipped `skipped` bytes so far (0 when the search begins). A link
  // without framing throws TimeoutException once one search has run past its
  // read bound, so that a printer sending bytes that never hold a job cannot
  // hold the caller forever. Framed links need no bound here.
  virtual void SearchingForJobStart(std::uint64_t skipped);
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
