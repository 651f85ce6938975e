// A program whose host names meet a name server that hangs (the getaddrinfo
// of tests/resolver, preloaded), for the resolver's tests to watch from
// outside: whether a good name waits behind hung ones, whether the program
// ends, whether a child made by fork resolves, whether libVemraApi unloads.
// It says what it saw on standard output, one "key value" a line, buffered so
// that output lost at exit shows, and last when it left main (the steady
// clock's nanoseconds), so that the test can time its exit.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "hung_name.h"
#include "platform/held_lookup.h"
#include "platform/host_lookup.h"
#include "qzbidi.h"

namespace {

using vemra::platform::HostResolver;
using vemra::platform::PendingLookup;
using vemra::platform::test::ProcessThreads;
using vemra::resolver::test::AwaitHungName;
using vemra::resolver::test::ReleaseHungName;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A lookup through the library's resolver that waits at most `wait`: 1 when
// it resolved, 0 when it did not, -1 when it was left under way.
int Resolve(const std::string& name, milliseconds wait) {
  const auto addresses = PendingLookup(name, 0, HostResolver::system()).wait(Clock::now() + wait);
  return !addresses ? -1 : addresses->empty() ? 0 : 1;
}

long long Milliseconds(Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

// Four names whose lookups hang, then a name the name server answers at once.
void GoodNameBesideHungOnes() {
  for (int i = 0; i < 4; ++i) {
    const std::string name = "beside" + std::to_string(i) + ".hung.test";
    std::cout << "hung" << i << " " << Resolve(name, milliseconds(10)) << " held " << AwaitHungName(name, 1, 0)
              << "\n";
  }
  const auto start = Clock::now();
  std::cout << "good " << Resolve("127.0.37.1.good.test", milliseconds(5000)) << "\n";
  std::cout << "good_ms " << Milliseconds(Clock::now() - start) << "\n";
}

// A lookup left under way when the program ends.
void LookupLeftHanging() {
  std::cout << "hung " << Resolve("exit.hung.test", milliseconds(50)) << " held "
            << AwaitHungName("exit.hung.test", 1, 0) << "\n";
}

// A child made while its parent's lookup hangs: the name is looked up afresh
// in the child (where the name server lets it go), and the child ends with a
// lookup of its own left hanging.
void ForkWhileALookupHangs() {
  std::cout << "parent " << Resolve("fork.hung.test", milliseconds(50)) << " held "
            << AwaitHungName("fork.hung.test", 1, 0) << "\n";
  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    std::cout << "fork failed\n";
    return;
  }
  if (child == 0) {
    ReleaseHungName("fork.hung.test");
    std::cout << "child " << Resolve("fork.hung.test", milliseconds(5000)) << "\n";
    std::cout << "child_hung " << Resolve("child.hung.test", milliseconds(50)) << "\n";
    std::exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::cout << "child_exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n";
}

template <typename F>
F Symbol(void* library, const char* name) {
  return reinterpret_cast<F>(::dlsym(library, name));
}

// libVemraApi loaded as a plug-in: two calls on hung names at once, then the
// library unloaded; one lookup is let go after that (it returns into the
// library's code), the other is left hanging when the program ends.
void UnloadAfterCallsOnHungNames() {
  void* library = ::dlopen(VEMRA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cout << "dlopen " << ::dlerror() << "\n";
    return;
  }
  const auto open = Symbol<qzbidi_printer_tag* (*)(const char*, qzbidi_error_tag*)>(library, "qzbidi_open_network_printer");
  const auto close = Symbol<void (*)(qzbidi_printer_tag*)>(library, "qzbidi_close_printer");
  const auto fetch = Symbol<char* (*)(qzbidi_printer_tag*, qzbidi_error_tag*)>(library, "qzbidi_fetch_identifiers");
  const auto call = [&](const char* name) {
    qzbidi_error_tag err{0, nullptr};
    qzbidi_printer_tag* printer = open(name, &err);
    if (fetch(printer, &err) != nullptr) err = {0, "answered"};
    close(printer);
    return std::to_string(err.code) + " " + (err.what ? err.what : "(none)");
  };
  std::string left;
  std::thread other([&] { left = call("exit.hung.test"); });
  const std::string unloaded = call("unload.hung.test");
  other.join();
  std::cout << "call_unload " << unloaded << "\ncall_exit " << left << "\n";

  const auto start = Clock::now();
  const int closed = ::dlclose(library);
  std::cout << "dlclose " << closed << " dlclose_ms " << Milliseconds(Clock::now() - start) << "\n";

  const std::size_t threads = ProcessThreads();
  ReleaseHungName("unload.hung.test");
  std::cout << "late_lookup_returned " << AwaitHungName("unload.hung.test", 0, 1) << "\n";
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (ProcessThreads() >= threads && Clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  std::cout << "late_lookup_thread_ended " << (ProcessThreads() < threads) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "beside") GoodNameBesideHungOnes();
  else if (mode == "exit") LookupLeftHanging();
  else if (mode == "fork") ForkWhileALookupHangs();
  else if (mode == "unload") UnloadAfterCallsOnHungNames();
  else {
    std::cerr << "usage: hung_lookup_program beside|exit|fork|unload\n";
    return 2;
  }
  std::cout << "leaving " << Clock::now().time_since_epoch().count() << "\n";
  return 0;
}
