// Zeroed arrays: large ones mapped straight from the kernel, small ones from
// the allocator.
#include "printfile/zeroed_array.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vemra::printfile {

namespace {

// Arrays this large are mapped straight from the kernel, whose fresh pages
// are zero and take no memory until written; the allocator would hand out
// reused (and cleared) heap memory for sizes it has seen freed. Under the
// address sanitizer everything goes through the allocator it watches.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMappedBytes = static_cast<std::size_t>(-1);
#else
constexpr std::size_t kMappedBytes = std::size_t(1) << 20;
#endif

}  // namespace

template <typename T>
void ZeroedArray<T>::Release::operator()(T* p) const {
  if (mappedBytes != 0) {
    ::munmap(p, mappedBytes);
  } else {
    std::free(p);
  }
}

template <typename T>
bool ZeroedArray<T>::allocate(std::size_t count) {
  reset();
  if (count != 0 && count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return false;
  const std::size_t bytes = count * sizeof(T);
  if (bytes >= kMappedBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    values_ = std::unique_ptr<T[], Release>(static_cast<T*>(p), Release{bytes});
  } else {
    T* p = static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
    if (p == nullptr) return false;
    values_ = std::unique_ptr<T[], Release>(p, Release{0});
  }
  count_ = count;
  return true;
}

template class ZeroedArray<std::uint8_t>;
template class ZeroedArray<std::uint16_t>;

}  // namespace vemra::printfile
