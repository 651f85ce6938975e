// Bulk-pipe view of the emulated printer.
#include "usb_hook.h"

#include <algorithm>

namespace vemra::emulator {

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
    replyReady_.notify_all();
  }
}

std::vector<std::uint8_t> UsbDeviceHook::bulkIn(std::size_t max, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  replyReady_.wait_for(lock, wait, [this] { return !in_.empty(); });
  const std::size_t n = std::min(max, in_.size());
  std::vector<std::uint8_t> out(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

std::size_t UsbDeviceHook::pendingIn() const {
  const std::lock_guard lock(mutex_);
  return in_.size();
}

void UsbDeviceHook::reset() {
  const std::lock_guard lock(mutex_);
  out_.clear();
  in_.clear();
}

std::string UsbDeviceHook::ieee1284DeviceId() const { return emulator::ieee1284DeviceId(core_.state()); }

std::string UsbDeviceHook::serialNumber() const { return core_.state().serialNumber; }

UsbIdentity UsbDeviceHook::identity() const { return core_.state().usb; }

std::vector<std::uint8_t> UsbDeviceHook::deviceIdReply(std::size_t maxLength) const {
  const PrinterState state = core_.state();
  const std::string text = emulator::ieee1284DeviceId(state);
  const std::uint16_t length = state.usb.deviceIdLength.value_or(static_cast<std::uint16_t>(text.size() + 2));
  std::vector<std::uint8_t> out(text.size() + 2);
  out[0] = static_cast<std::uint8_t>(length >> 8);
  out[1] = static_cast<std::uint8_t>(length);
  std::copy(text.begin(), text.end(), out.begin() + 2);
  out.resize(std::min(out.size(), maxLength));
  return out;
}

std::optional<std::vector<std::uint8_t>> UsbDeviceHook::stringDescriptor(std::uint8_t index, std::uint16_t language,
                                                                         std::size_t maxLength) const {
  const PrinterState state = core_.state();
  std::vector<std::uint8_t> out{0, 3};
  if (index == 0) {
    for (std::uint16_t id : state.usb.languages) {
      out.push_back(static_cast<std::uint8_t>(id));
      out.push_back(static_cast<std::uint8_t>(id >> 8));
    }
  } else {
    const auto& languages = state.usb.languages;
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) return std::nullopt;
    std::string text;
    if (index == kManufacturerIndex) text = state.manufacturer;
    else if (index == kProductIndex) text = state.modelName;
    else if (index == kSerialNumberIndex) text = state.serialNumber;
    else return std::nullopt;
    // UTF-8 to UTF-16LE, one unit per character of the basic plane.
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      std::uint32_t c = b;
      std::size_t n = 1;
      if (b >= 0xE0 && i + 2 < text.size()) c = (b & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu), n = 3;
      else if (b >= 0xC0 && i + 1 < text.size()) c = (b & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu), n = 2;
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      i += n;
    }
  }
  out[0] = static_cast<std::uint8_t>(std::min<std::size_t>(out.size(), 255));
  out.resize(std::min(out.size(), maxLength));
  return out;
}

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

bool UsbDeviceHook::present() const {
  {
    const std::lock_guard lock(mutex_);
    if (!present_) return false;
  }
  return !core_.offline();
}

}  // namespace vemra::emulator
