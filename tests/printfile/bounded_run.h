// Test helper: runs a file operation in a child process with a bound on its
// time and on the files it writes, so that a test of an operation that would
// wait or read for ever fails instead of hanging.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vemra::testing {

// Runs an operation in a child process given at most `seconds` and files of
// at most `fileBytes` (16 MiB unless a test wants a file that fills up): its
// result, or kStopped when it had to be stopped (one that waits on a FIFO
// for ever, or reads /dev/zero for ever) or threw. The operations take a
// second or two; the time only stops one that would never end, and is long
// enough for the sanitizers' build on a machine busy with other tests.
inline constexpr int kStopped = 1 << 30;
inline int runBounded(const std::function<int()>& operation, unsigned seconds = 60, rlim_t fileBytes = 16u << 20) {
  int result[2];
  if (::pipe(result) != 0) return kStopped;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{fileBytes, fileBytes};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::alarm(seconds);
    // An exception must not leave the child: the test framework would catch
    // it and run the remaining tests in the child as well.
    try {
      const int r = operation();
      (void)!::write(result[1], &r, sizeof r);
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(result[1]);
  int r = kStopped;
  if (child < 0 || ::read(result[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = kStopped;
  ::close(result[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return r;
}

}  // namespace vemra::testing
