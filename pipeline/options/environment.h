// The environment data of print jobs and the model's driver-folder settings:
// versions, operating system, processor and memory, and the setup mode.
// Every fact about the host comes through EnvironmentSource, so tests fix them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_info.h"
#include "vemra/environment.h"

namespace vemra::pipeline {

// The only model whose settings file and library this system serves.
inline constexpr long kModelVemra = 8;

class EnvironmentSource {
 public:
  virtual ~EnvironmentSource() = default;
  // The running program's version: major << 24 | minor << 16 | patch << 8 | build
  // (on this system the program's own version note; 0 without one).
  virtual std::int32_t GetBundleVersion() = 0;
  // The installed library's version of a model, in the same form; 0 when unreadable.
  virtual std::int32_t GetDylibVersion(long model) = 0;
  virtual platform::OsVersion GetOSVersion() = 0;
  // Processor brand text.
  virtual std::string GetCpuID() = 0;
  virtual platform::HostMemory GetMemory() = 0;
};

// The real computer.
class HostEnvironment final : public EnvironmentSource {
 public:
  std::int32_t GetBundleVersion() override;
  std::int32_t GetDylibVersion(long model) override;
  platform::OsVersion GetOSVersion() override;
  std::string GetCpuID() override;
  platform::HostMemory GetMemory() override;
};

// A library file's version in environment form (the note's word shifted left
// by 8); 0 when the file or its note cannot be read.
std::int32_t libraryFileVersion(const std::string& path);

// Fills the version values that are -1: the first and third with the running
// program's version, the second with the model's installed library's.
void GetAppVersion(std::int32_t (&versions)[3], long model, EnvironmentSource& source);
// Fills the version values that are -1, then the operating-system version,
// processor name and memory.
void fillEnvironment(environment& data, long model, EnvironmentSource& source);
// Operating-system version, processor name and memory only.
void fillDetail(detail& data, EnvironmentSource& source);

// "SetupMode" of the model's settings file in the driver folder; 0 when the
// model has none or it cannot be read.
int customMode(long model);

}  // namespace vemra::pipeline
