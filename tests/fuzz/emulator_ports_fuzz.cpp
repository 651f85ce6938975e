// The printer emulator's three network readers (job port, control port, raw
// print port) on a connection that carries the input and then ends. A fresh
// printer takes each input; its replies go to a peer that is already gone.
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "fuzz/fuzz_input.h"
#include "tools/printer-emulator/emulator_core.h"
#include "tools/printer-emulator/journal.h"
#include "tools/printer-emulator/ports.h"

using namespace vemra::emulator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool pipeIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeIgnored;
  vemra::fuzz::Choices choices({data, size});
  const std::uint8_t port = choices.byte();
  const auto stream = choices.rest();
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // The whole input is queued on the connection before the port reads, so
  // that every read takes what it asks for and a run takes the same steps each
  // time; only an input larger than the socket holds is written beside it.
  std::size_t queued = 0;
  while (queued < stream.size()) {
    const ssize_t n = ::send(fds[1], stream.data() + queued, stream.size() - queued, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    queued += static_cast<std::size_t>(n);
  }
  std::jthread peer;
  if (queued == stream.size()) {
    ::close(fds[1]);
  } else {
    peer = std::jthread([fd = fds[1], rest = stream.subspan(queued)] {
      writeAll(fd, rest);
      ::close(fd);
    });
  }
  Journal journal(std::nullopt, false);
  EmulatorCore core(defaultPrinterState(static_cast<Model>(port / 3 % 3)), journal);
  FileDescriptor connection(fds[0]);
  // A port's memory smaller than many inputs, so that running out of it is taken too.
  const PortLimits limits(2048, std::chrono::milliseconds(200));
  switch (port % 3) {
    case 0: serveJobConnection(core, std::move(connection), {}, limits); break;
    case 1: serveControlConnection(core, std::move(connection), {}, limits); break;
    default: serveRawPrintConnection(core, std::move(connection), {}, limits); break;
  }
  return 0;
}
