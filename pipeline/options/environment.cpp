// Environment data and setup mode, and their exported C entry points.
// Texts are copied with their bounds; the processor name is zero-filled.
#include "pipeline/options/environment.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/build_config.h"
#include "platform/elf_note.h"
#include "platform/folders.h"
#include "platform/property_list.h"

namespace vemra::pipeline {
namespace {

// Gathers version words, operating-system numbers, processor text and memory figures into blocks
// the caller owns, and reads the setup mode from the driver folder. The exported C functions build
// a HostEnvironment on the stack and hand it to the internal functions, which reach the host only
// through that interface. The version values are input as well as output, so the caller must set
// them before the call.
constexpr std::size_t kDriverPathSize = 260;

// A text of size bytes or more fills the field without a terminating zero, so readers must stop at
// the field's length.
void copyBounded(const std::string& text, char* out, std::size_t size) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), size));
}

// A template because environment and detail are separate types; both must keep these member names.
template <typename Block>
void fillHostFacts(Block& data, EnvironmentSource& source) {
  const platform::OsVersion os = source.GetOSVersion();
  data.osVersion[0] = 1;
  data.osVersion[1] = os.major;
  data.osVersion[2] = os.minor;
  data.osVersion[3] = os.patch;
  copyBounded(source.GetCpuID(), data.processorName, sizeof data.processorName);
  const platform::HostMemory memory = source.GetMemory();
  data.physicalMemory = memory.physical;
  data.freeMemory = memory.free;
  data.usedPlusFreeMemory = memory.usedPlusFree;
}

}  // namespace

std::int32_t libraryFileVersion(const std::string& path) {
  std::uint32_t word = 0;
  if (platform::readVersionNote(path, word) != platform::kNoteFound) return 0;
  // Leaves the lowest byte, the build, at 0: a word of 0x00010203 becomes 0x01020300, version
  // 1.2.3.
  return static_cast<std::int32_t>(word << 8);
}

std::int32_t HostEnvironment::GetBundleVersion() { return libraryFileVersion("/proc/self/exe"); }

std::int32_t HostEnvironment::GetDylibVersion(long model) {
  return model == kModelVemra ? libraryFileVersion(VEMRA_BUILD_LIBRARY_FILE) : 0;
}

platform::OsVersion HostEnvironment::GetOSVersion() { return platform::osVersion(); }
std::string HostEnvironment::GetCpuID() { return platform::processorBrand(); }
platform::HostMemory HostEnvironment::GetMemory() { return platform::hostMemory(); }

void GetAppVersion(std::int32_t (&versions)[3], long model, EnvironmentSource& source) {
  // Only -1 asks for a lookup. A failed lookup stores 0, which a later call leaves alone.
  if (versions[0] == -1) versions[0] = source.GetBundleVersion();
  if (versions[1] == -1) versions[1] = source.GetDylibVersion(model);
  if (versions[2] == -1) versions[2] = source.GetBundleVersion();
}

void fillEnvironment(environment& data, long model, EnvironmentSource& source) {
  GetAppVersion(data.versions, model, source);
  fillHostFacts(data, source);
}

void fillDetail(detail& data, EnvironmentSource& source) { fillHostFacts(data, source); }

int customMode(long model) {
  if (model != kModelVemra) return 0;
  // The name is appended without a separator, so the folder text must end in a slash.
  const auto value = platform::propertyListInteger(platform::driverFolder() + "Vemra.plist", "SetupMode");
  // Checked before the narrowing cast; an out-of-range value gives 0, just as a missing one does.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(*value);
}

}  // namespace vemra::pipeline

using vemra::pipeline::HostEnvironment;
using vemra::pipeline::customMode;
using vemra::pipeline::fillDetail;
using vemra::pipeline::fillEnvironment;
using vemra::pipeline::kDriverPathSize;

extern "C" {

VEMRA_API void QZX_GetDriverPath(char* out) {
  if (!out) return;
  const std::string folder = vemra::platform::driverFolder();
  // Keeps a byte for the terminator: a 300-byte folder is cut to 259, so out needs up to 260
  // bytes.
  const std::size_t length = std::min(folder.size(), kDriverPathSize - 1);
  std::memcpy(out, folder.data(), length);
  out[length] = '\0';
}

VEMRA_API int QZX_GetCustomMode(long model) { return customMode(model); }

VEMRA_API void QZX_SUB_OptionToEnvironData(environment* data, long model) {
  if (!data) return;
  HostEnvironment host;
  fillEnvironment(*data, model, host);
}

VEMRA_API void QZX_SUB_GetEnvironData(detail* data) {
  if (!data) return;
  HostEnvironment host;
  fillDetail(*data, host);
}

}  // extern "C"
