// The controls of the name server that hangs (hung_getaddrinfo.c), found in
// the process it was preloaded into.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace vemra::resolver::test {

template <typename F>
F HungNameControl(const char* name) {
  void* found = ::dlsym(RTLD_DEFAULT, name);
  if (found == nullptr) throw std::runtime_error(std::string(name) + ": the hung name server is not preloaded");
  return reinterpret_cast<F>(found);
}

// Lets every lookup of `name` go: those held now answer 127.0.0.1, and so do
// those to come.
inline void ReleaseHungName(const std::string& name) {
  HungNameControl<void (*)(const char*)>("vemra_release_hung_name")(name.c_str());
}

// Waits at most `seconds` until `held` lookups of `name` are held in the name
// server and `ended` have returned from it.
inline bool AwaitHungName(const std::string& name, int held, int ended, int seconds = 10) {
  return HungNameControl<int (*)(const char*, int, int, int)>("vemra_await_hung_name")(name.c_str(), held, ended,
                                                                                       seconds) != 0;
}

}  // namespace vemra::resolver::test
