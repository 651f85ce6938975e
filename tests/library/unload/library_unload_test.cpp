// libVemraApi loaded with dlopen and unloaded with dlclose while the system
// resolver is still looking a host name up, as a host program that loads the
// library as a plug-in would. This program defines getaddrinfo itself, so the
// library's resolver calls it: it holds the lookup of the one name the test
// names until the test lets go, and passes everything else (the check whether
// a host is numeric among it) to the C library. Unloading must
// wait for the held lookup and leave no thread in the unloaded code.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "qzbidi.h"

namespace {

constexpr const char* kHeldName = "held-dns.example";

struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int started = 0;
  int returned = 0;
} held;

void Release() {
  const std::lock_guard lock(held.mutex);
  held.released = true;
  held.changed.notify_all();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                   const addrinfo* hints, addrinfo** res) {
  const bool numericOnly = hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0;
  if (node != nullptr && std::strcmp(node, kHeldName) == 0 && !numericOnly) {
    std::unique_lock lock(held.mutex);
    ++held.started;
    held.changed.notify_all();
    // Bounded, so that a broken test ends rather than hangs.
    held.changed.wait_for(lock, std::chrono::seconds(60), [] { return held.released; });
    ++held.returned;
    held.changed.notify_all();
    return EAI_NONAME;
  }
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, res);
}

namespace {

template <typename F>
F Symbol(void* library, const char* name) {
  void* address = ::dlsym(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("no ") + name + " in the library");
  return reinterpret_cast<F>(address);
}

TEST(LibraryUnload, WaitsForTheLookupUnderWay) {
  void* library = ::dlopen(VEMRA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  const auto open =
      Symbol<qzbidi_printer_tag* (*)(const char*, qzbidi_error_tag*)>(library, "qzbidi_open_network_printer");
  const auto close = Symbol<void (*)(qzbidi_printer_tag*)>(library, "qzbidi_close_printer");
  const auto fetch = Symbol<char* (*)(qzbidi_printer_tag*, qzbidi_error_tag*)>(library, "qzbidi_fetch_identifiers");

  qzbidi_error_tag err{0, nullptr};
  qzbidi_printer_tag* printer = open(kHeldName, &err);
  ASSERT_NE(printer, nullptr);
  // The name never answers within the resolver's budget: the call ends
  // without it, and the lookup goes on.
  EXPECT_EQ(fetch(printer, &err), nullptr);
  EXPECT_EQ(err.code, 1005);
  EXPECT_STREQ(err.what, (std::string("the host name ") + kHeldName + " did not resolve").c_str());
  close(printer);
  {
    const std::lock_guard lock(held.mutex);
    ASSERT_EQ(held.started, 1);
    ASSERT_EQ(held.returned, 0) << "the lookup is still under way";
  }

  // The name server answers a little after the library is asked to go.
  std::jthread nameServer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Release();
  });
  ASSERT_EQ(::dlclose(library), 0) << ::dlerror();
  {
    const std::lock_guard lock(held.mutex);
    EXPECT_EQ(held.returned, 1) << "the library went while its lookup was under way";
  }
  EXPECT_EQ(::dlopen(VEMRA_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";
}

}  // namespace
