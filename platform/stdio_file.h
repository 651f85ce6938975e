// A C stream owned by a unique_ptr: closed when it goes out of scope.
#pragma once

#include <cstdio>
#include <memory>

namespace vemra::platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace vemra::platform
