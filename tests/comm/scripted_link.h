// A link that plays a script, for tests of the clients above the links: its
// stream hands out prepared reply chunks one read at a time and then does what
// the test says (report the end, throw a time-out, or fail the test), and
// keeps what was sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "comm/error.h"
#include "comm/link.h"

namespace QzBidi::test {

struct LinkScript {
  std::vector<std::vector<std::uint8_t>> chunks;  // one per read (cut to the reader's buffer)
  // After the last chunk: the end of the data, a time-out, a test failure, or
  // the chunks served again from the first, without end.
  enum class After { End, Timeout, Forbidden, Repeat } after = After::End;
  bool acceptSend = true;
  std::vector<std::uint8_t> sent;  // filled by the stream
  std::uint16_t openedPort = 0;    // filled by the connector
  std::size_t reads = 0;
};

class ScriptedStream final : public communications::Stream {
 public:
  explicit ScriptedStream(LinkScript& script) : script_(script) {}
  bool SendData(const std::uint8_t* data, std::size_t size) override {
    script_.sent.insert(script_.sent.end(), data, data + size);
    return script_.acceptSend;
  }
  std::size_t RecieveData(std::vector<std::uint8_t>& buffer, bool& ok) override {
    ++script_.reads;
    if (next_ == script_.chunks.size()) {
      switch (script_.after) {
        case LinkScript::After::End: ok = false; return 0;
        case LinkScript::After::Timeout: throw communications::TimeoutException(communications::kTimeoutNoDataToRead);
        case LinkScript::After::Forbidden: throw std::logic_error("read past the last byte the reply needs");
        case LinkScript::After::Repeat: next_ = 0; break;
      }
    }
    auto& chunk = script_.chunks[next_];
    const std::size_t n = std::min(buffer.size(), chunk.size() - offset_);
    std::copy(chunk.begin() + static_cast<std::ptrdiff_t>(offset_),
              chunk.begin() + static_cast<std::ptrdiff_t>(offset_ + n), buffer.begin());
    offset_ += n;
    if (offset_ == chunk.size()) ++next_, offset_ = 0;
    ok = true;
    return n;
  }

 private:
  LinkScript& script_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
};

class ScriptedConnector final : public communications::Connector {
 public:
  ScriptedConnector(LinkScript& script, int kind, bool connected = true, std::size_t packetSize = 0)
      : script_(script), kind_(kind), connected_(connected), packet_size_(packetSize) {}
  std::string GetIEEE1284DeviceID() override { return ""; }
  std::unique_ptr<communications::Stream> OpenUsb() override { return std::make_unique<ScriptedStream>(script_); }
  std::unique_ptr<communications::Stream> OpenNetwork(std::uint16_t port) override {
    script_.openedPort = port;
    return std::make_unique<ScriptedStream>(script_);
  }
  bool IsConnected() override { return connected_; }
  int Interface() const override { return kind_; }
  std::size_t MaxPacketSize() override { return packet_size_; }

 private:
  LinkScript& script_;
  int kind_;
  bool connected_;
  std::size_t packet_size_;
};

}  // namespace QzBidi::test
