// Fakes of the desktop services and controls for the wizard programs' plain
// tests: controls that hold their values, a host that records what it shows,
// a string table from a map, an alert recorder, a first-in first-out main
// queue run by hand, and timers ticked by hand.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/wizard/controls.h"
#include "apps/wizard/services.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::testing {

class FakeControlBase : public virtual wizard::Control {
 public:
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isEnabled() const override { return enabled_; }
  void setHidden(bool hidden) override { hidden_ = hidden; }
  bool isHidden() const override { return hidden_; }

 private:
  bool enabled_ = true;
  bool hidden_ = false;
};

class FakeText : public wizard::TextControl, public FakeControlBase {
 public:
  void setText(const std::string& text) override { text_ = text; }
  std::string text() const override { return text_; }
  void setDimmed(bool dimmed) override { dimmed_ = dimmed; }
  bool dimmed() const { return dimmed_; }

 private:
  std::string text_;
  bool dimmed_ = false;
};

// A cell matrix; a negative row or column selects no cell.
class FakeMatrix : public wizard::MatrixControl, public FakeControlBase {
 public:
  int selectedRow() const override { return row_; }
  int selectedColumn() const override { return column_; }
  void selectCell(int row, int column) override {
    row_ = row < 0 || column < 0 ? -1 : row;
    column_ = row < 0 || column < 0 ? -1 : column;
  }

 private:
  int row_ = -1;
  int column_ = -1;
};

class FakeCheck : public wizard::CheckControl, public FakeControlBase {
 public:
  void setText(const std::string& text) override { text_ = text; }
  std::string text() const override { return text_; }
  void setDimmed(bool) override {}
  void setOn(bool on) override { on_ = on; }
  bool isOn() const override { return on_; }

 private:
  std::string text_;
  bool on_ = false;
};

class FakePopup : public wizard::PopupControl, public FakeControlBase {
 public:
  void removeAllItems() override {
    items_.clear();
    selected_ = -1;
  }
  void addItem(const std::string& title, std::int64_t value) override { items_.push_back({title, value}); }
  int itemCount() const override { return static_cast<int>(items_.size()); }
  std::string itemTitle(int index) const override { return items_.at(static_cast<std::size_t>(index)).first; }
  std::int64_t itemValue(int index) const override { return items_.at(static_cast<std::size_t>(index)).second; }
  int selectedIndex() const override { return selected_; }
  void selectItem(int index) override { selected_ = index >= 0 && index < itemCount() ? index : -1; }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& item : items_) out.push_back(item.first);
    return out;
  }
  std::vector<std::int64_t> values() const {
    std::vector<std::int64_t> out;
    for (const auto& item : items_) out.push_back(item.second);
    return out;
  }

 private:
  std::vector<std::pair<std::string, std::int64_t>> items_;
  int selected_ = -1;
};

class FakeScroll : public wizard::ScrollControl, public FakeControlBase {
 public:
  void scrollToTop() override { end = "top"; }
  void scrollToBottom() override { end = "bottom"; }
  std::string end;
};

class FakeSteps : public wizard::WizardSteps {
 public:
  explicit FakeSteps(int count) : count_(count) {}
  int count() const override { return count_; }
  int selected() const override { return selected_; }
  void select(int step) override {
    if (step >= 0 && step < count_) selected_ = step;
  }

 private:
  int count_;
  int selected_ = 0;
};

class FakeHost : public wizard::WizardHost {
 public:
  void addPages(wizard::NSWizardPages& pages) override { shown.push_back(&pages); }
  void removePages(wizard::NSWizardPages& pages) override {
    shown.erase(std::remove(shown.begin(), shown.end(), &pages), shown.end());
  }
  std::vector<wizard::NSWizardPages*> shown;
};

class MapStrings : public wizard::StringTable {
 public:
  std::string text(std::string_view key) const override {
    const auto it = texts.find(std::string(key));
    return it == texts.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> texts;
};

class RecordedAlerts : public wizard::AlertPresenter {
 public:
  void showCritical(const std::string& message, const std::string& detail) override {
    shown.push_back({message, detail});
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

class ManualTimers : public wizard::TimerService {
 public:
  std::unique_ptr<wizard::RepeatingTimer> repeat(std::chrono::milliseconds, std::function<void()> tick) override {
    ticks.push_back(std::move(tick));
    return std::make_unique<wizard::RepeatingTimer>();
  }
  std::vector<std::function<void()>> ticks;
};

class ManualQueue : public wizard::MainQueue {
 public:
  void post(std::function<void()> work) override { pending.push_back(std::move(work)); }
  void processPending() override { drain(); }
  // Runs what is queued, including work queued meanwhile.
  void drain() {
    while (!pending.empty()) {
      auto work = std::move(pending.front());
      pending.pop_front();
      work();
    }
  }
  std::deque<std::function<void()>> pending;
};

// Every service at once, for a sheet under test.
struct FakeServices {
  MapStrings strings;
  RecordedAlerts alerts;
  ManualTimers timers;
  ManualQueue queue;
  platform::FixedClock clock{1700000000u};
  wizard::WizardServices services{strings, "/images/", alerts, timers, queue, clock};
};

}  // namespace vemra::testing
