// libplist behind propertyListInteger: the file is read whole (settings files
// are small; anything above 1 MiB is refused) and parsed as XML or binary.
#include "platform/property_list.h"

#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace vemra::platform {
namespace {

// Reads a settings file into memory up to a fixed limit, has libplist parse it, and takes one
// integer from the top-level dictionary. Every failure on the way ends in the same empty result,
// so callers cannot tell a missing file from a missing key.
constexpr std::size_t kLargestSettingsFile = 1 << 20;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};

}  // namespace

std::optional<std::int64_t> propertyListInteger(const std::string& path, const std::string& key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes;
  bytes.reserve(4096);
  char chunk[4096];
  // The last, short chunk fails the read but still counts bytes: 5000 bytes arrive as 4096, then
  // 904, then 0, which ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > kLargestSettingsFile) return std::nullopt;
  }
  if (bytes.empty()) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
  std::unique_ptr<void, PlistDeleter> root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  // The item still belongs to the tree that root frees, so it must not be freed here.
  plist_t value = plist_dict_get_item(root.get(), key.c_str());
  if (!value || plist_get_node_type(value) != PLIST_UINT) return std::nullopt;
  std::uint64_t number = 0;
  plist_get_uint_val(value, &number);
  // A value with the top bit set turns negative: all 64 bits set gives -1.
  return static_cast<std::int64_t>(number);
}

}  // namespace vemra::platform
