// Bulk-pipe view of the emulated printer.
#include "usb_hook.h"

#include <algorithm>
#include <string_view>

namespace vemra::emulator {

namespace {

// Code units of UTF-16 that fit a string descriptor after its 2-byte head.
constexpr std::size_t kMaxStringUnits = (255 - 2) / 2;
constexpr std::uint16_t kReplacement = 0xFFFD;

// stringDescriptor uses this to notice a surrogate pair split by the length limit.
bool isHighSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The number of bytes of the UTF-8 sequence at `i` and its character, or 0
// when the bytes there are not a whole sequence in its shortest form.
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  // Lead bytes C0 and C1 are refused because they could only begin an overlong two-byte form,
  // which is why the overlong test below covers just three and four bytes. F5 and above would lie
  // beyond U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) n = 2, c = b & 0x1Fu;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, c = b & 0x0Fu;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, c = b & 0x07u;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80) return 0;
    c = c << 6 | (byte(i + k) & 0x3Fu);
  }
  // E0 80 80 decodes to 0 and is overlong; ED A0 80 decodes to 0xD800, a surrogate, which UTF-8
  // may not carry.
  const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  return overlong || surrogate || c > 0x10FFFF ? 0 : n;
}

// UTF-8 text as UTF-16 code units: characters beyond the basic plane as a
// surrogate pair, and U+FFFD for each byte that does not begin a whole sequence.
std::vector<std::uint16_t> utf16Units(std::string_view text) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t c = 0;
    const std::size_t n = decodeUtf8(text, i, c);
    if (n == 0) {
      units.push_back(kReplacement);
      // Skipping one byte lets decoding resume at the next: C3 41 gives U+FFFD and then "A".
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // For U+1F600 the remainder is 0xF600: its upper ten bits give 0xD83D, its lower ten 0xDE00.
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(c));
    }
    i += n;
  }
  return units;
}

}  // namespace

// Jobs are cut from out_ under the lock but handled after it is released, so mutex_ is not held
// while the core works. A partial job stays in out_ for the next call. present() takes mutex_
// itself, so it has to be asked before locking.
void UsbDeviceHook::bulkOut(std::span<const std::uint8_t> bytes) {
  if (!present()) return;  // nobody on the other end of the pipe
  std::vector<std::vector<std::uint8_t>> jobs;
  {
    const std::lock_guard lock(mutex_);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    while (const auto length = wholeJobLength(out_)) {
      jobs.emplace_back(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(*length));
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(*length));
    }
  }
  for (const auto& job : jobs) {
    const ReplyPlan plan = core_.handleJob(job, Transport::Usb);
    if (plan.action != ReplyPlan::Action::Reply) continue;  // a silent printer, or a dropped link
    const std::lock_guard lock(mutex_);
    for (const auto& write : plan.writes) in_.insert(in_.end(), write.begin(), write.end());
    tail_ = plan.tail;
    replyReady_.notify_all();
  }
}

std::vector<std::uint8_t> UsbDeviceHook::bulkIn(std::size_t max, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The tail is asked for one block per call, and not before the queued bytes are used up, so the
  // reply's first part goes out ahead of it. An empty block ends the tail. It runs with mutex_
  // held, so it must not call methods of this hook that lock.
  if (in_.empty() && tail_) {
    const std::vector<std::uint8_t> block = tail_();
    if (block.empty()) tail_ = nullptr;
    in_.insert(in_.end(), block.begin(), block.end());
  }
  replyReady_.wait_for(lock, wait, [this] { return !in_.empty(); });
  // After a time-out in_ is still empty, so n is 0 and the result is empty. Otherwise the surplus
  // stays queued: 100 waiting bytes read with a max of 64 come out as 64, then 36.
  const std::size_t n = std::min(max, in_.size());
  std::vector<std::uint8_t> out(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

// Blocks that tail_ has yet to make are not counted.
std::size_t UsbDeviceHook::pendingIn() const {
  const std::lock_guard lock(mutex_);
  return in_.size();
}

// The busy and present flags outlive a reset.
void UsbDeviceHook::reset() {
  const std::lock_guard lock(mutex_);
  out_.clear();
  in_.clear();
  tail_ = nullptr;
}

// The namespace qualifier is needed: the member's own name hides the free function that takes a
// state.
std::string UsbDeviceHook::ieee1284DeviceId() const { return emulator::ieee1284DeviceId(core_.state()); }

std::string UsbDeviceHook::serialNumber() const { return core_.state().serialNumber; }

UsbIdentity UsbDeviceHook::identity() const { return core_.state().usb; }

std::vector<std::uint8_t> UsbDeviceHook::deviceIdReply(std::size_t maxLength) const {
  const PrinterState state = core_.state();
  const std::string text = emulator::ieee1284DeviceId(state);
  // A length set in the state replaces the computed one in the two head bytes, while the text
  // itself is still copied whole. Without it, a text of 300 bytes gives 302, sent as 01 2E.
  const std::uint16_t length = state.usb.deviceIdLength.value_or(static_cast<std::uint16_t>(text.size() + 2));
  std::vector<std::uint8_t> out(text.size() + 2);
  out[0] = static_cast<std::uint8_t>(length >> 8);
  out[1] = static_cast<std::uint8_t>(length);
  std::copy(text.begin(), text.end(), out.begin() + 2);
  // The cut comes after the length is written, so a host that asks for just two bytes still learns
  // the full length.
  out.resize(std::min(out.size(), maxLength));
  return out;
}

std::optional<std::vector<std::uint8_t>> UsbDeviceHook::stringDescriptor(std::uint8_t index, std::uint16_t language,
                                                                         std::size_t maxLength) const {
  const PrinterState state = core_.state();
  // The length byte is a placeholder until the final size is known.
  std::vector<std::uint8_t> out{0, 3};
  if (index == 0) {
    for (std::uint16_t id : state.usb.languages) {
      out.push_back(static_cast<std::uint8_t>(id));
      out.push_back(static_cast<std::uint8_t>(id >> 8));
    }
  } else {
    const auto& languages = state.usb.languages;
    // Index 0 skips this test, since a host reads the language list before it can name a language.
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) return std::nullopt;
    std::string text;
    if (index == kManufacturerIndex) text = state.manufacturer;
    else if (index == kProductIndex) text = state.modelName;
    else if (index == kSerialNumberIndex) text = state.serialNumber;
    else return std::nullopt;
    const std::vector<std::uint16_t> units = utf16Units(text);
    // A descriptor holds at most 255 bytes, so 126 whole units; a pair that
    // would not fit whole is left out with the rest.
    std::size_t n = std::min(units.size(), kMaxStringUnits);
    // With 127 units and a pair at positions 125 and 126, the limit of 126 would keep half the
    // pair; n drops to 125 and the descriptor is 252 bytes long.
    if (n < units.size() && n > 0 && isHighSurrogate(units[n - 1])) --n;
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(static_cast<std::uint8_t>(units[i]));
      out.push_back(static_cast<std::uint8_t>(units[i] >> 8));
    }
  }
  out.resize(std::min<std::size_t>(out.size(), 2 + 2 * kMaxStringUnits));  // the language list too
  // The limit above is 254 bytes, so the size fits one byte. It is stored before the cut to
  // maxLength, so a short read still reports the whole descriptor's length.
  out[0] = static_cast<std::uint8_t>(out.size());
  out.resize(std::min(out.size(), maxLength));
  return out;
}

// The transfers here do not consult this flag; callers read it through busy().
void UsbDeviceHook::setBusy(bool busy) {
  const std::lock_guard lock(mutex_);
  busy_ = busy;
}

bool UsbDeviceHook::busy() const {
  const std::lock_guard lock(mutex_);
  return busy_;
}

void UsbDeviceHook::setPresent(bool present) {
  const std::lock_guard lock(mutex_);
  present_ = present;
}

// The lock is dropped before the core is asked, so mutex_ is not held during that call.
bool UsbDeviceHook::present() const {
  {
    const std::lock_guard lock(mutex_);
    if (!present_) return false;
  }
  return !core_.offline();
}

}  // namespace vemra::emulator
