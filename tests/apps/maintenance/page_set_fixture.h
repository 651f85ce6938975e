// A maintenance page set over fake controls and the recording flat interface:
// fields that hold text and let a test "type" into them, radio matrices,
// timers that count how many are alive, and a sheet whose callback values
// are recorded. The flat interface's record of calls is the strict check of
// the operations a page makes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../comm/scoped_time_zone.h"
#include "apps/maintenance/ids_keys.h"
#include "maintenance_fixture.h"

namespace vemra::testing {

class FakeField : public wizard::FieldControl, public FakeControlBase {
 public:
  void setText(const std::string& text) override { text_ = text; }
  std::string text() const override { return text_; }
  void setDimmed(bool) override {}
  void onTextChanged(std::function<void()> handler) override { changed_ = std::move(handler); }
  void onEditingEnded(std::function<void()> handler) override { ended_ = std::move(handler); }
  void selectAllText() override {}
  // The operator types the text (each change reported) and leaves the field.
  void type(const std::string& text) {
    text_ = text;
    if (changed_) changed_();
  }
  void endEditing() {
    if (ended_) ended_();
  }
  bool observed() const { return static_cast<bool>(changed_); }

 private:
  std::string text_;
  std::function<void()> changed_;
  std::function<void()> ended_;
};

// Timers that tick by hand and know how many are still alive.
class CountingTimers : public wizard::TimerService {
 public:
  std::unique_ptr<wizard::RepeatingTimer> repeat(std::chrono::milliseconds, std::function<void()> tick) override {
    struct Timer : wizard::RepeatingTimer {
      Timer(CountingTimers& owner, std::size_t index) : owner_(owner), index_(index) { ++owner_.alive; }
      ~Timer() override {
        --owner_.alive;
        owner_.ticks[index_] = nullptr;
      }
      CountingTimers& owner_;
      std::size_t index_;
    };
    ticks.push_back(std::move(tick));
    return std::make_unique<Timer>(*this, ticks.size() - 1);
  }
  void tickAll() {
    for (auto& t : ticks) {
      if (t) t();
    }
  }
  std::vector<std::function<void()>> ticks;
  int alive = 0;
};

class FakeClock final : public platform::Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return at; }
  std::chrono::system_clock::time_point at{std::chrono::seconds(1700000000)};
};

// The sheet around a page set; callback values are recorded.
struct PageSetFixture : MaintenanceFixture {
  // Clock texts are read in one zone, whatever the machine's.
  QzBidi::test::ScopedTimeZone zone{"UTC"};
  CountingTimers timers;
  FakeClock clock;
  wizard::WizardServices services{desktop.strings, "/images/", desktop.alerts, timers, desktop.queue, clock,
                                  desktop.work};
  FakeHost host;
  std::vector<int> callbacks;
  std::function<void(int)> onCallback;  // run with each value as it is recorded
  int terminated = 0;
  wizard::NSWizardSheet sheet{host, services,
                              [this](int v) {
                                callbacks.push_back(v);
                                if (onCallback) onCallback(v);
                              },
                              [this] { ++terminated; }};

  PageSetFixture() {
    state.printer = "Vemra";
    for (const auto key : mainte::kAllIdsKeys) desktop.strings.texts[std::string(key)] = "<" + std::string(key) + ">";
  }
  // The page codes sent, without the button masks.
  std::vector<int> pageCodes() const {
    std::vector<int> out;
    for (int v : callbacks) {
      if (v < 0) out.push_back(v);
    }
    return out;
  }
  int lastMask() const {
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
      if (*it >= 0) return *it;
    }
    return -1;
  }
  // The alerts' detail texts ("Error code : -221").
  std::vector<std::string> alertDetails() const {
    std::vector<std::string> out;
    for (const auto& [message, detail] : desktop.alerts.shown) out.push_back(detail);
    return out;
  }
};

}  // namespace vemra::testing
