// Bulk-pipe view of the emulated printer.
#include "usb_hook.h"

#include <algorithm>

namespace vemra::emulator {

void UsbDeviceHook::bulkOut(std::span<const std::uint8_t> bytes) {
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

}  // namespace vemra::emulator
