// Fakes of the desktop services and controls for the wizard programs' plain
// tests: controls that hold their values, a host that records what it shows,
// a string table from a map, an alert recorder, a first-in first-out main
// queue run by hand, timers ticked by hand, and long work on real threads
// whose reports and ends the test hands over.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

class FakeProgress : public wizard::ProgressControl, public FakeControlBase {
 public:
  void setMaximum(int maximum) override { maximum_ = maximum; }
  int maximum() const override { return maximum_; }
  void setValue(int value) override { value_ = value; }
  int value() const override { return value_; }

 private:
  int maximum_ = 100;
  int value_ = 0;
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

// Waits for a flag set on another thread, a few seconds at the most:
// whether it came.
inline bool waitForFlag(const std::atomic<bool>& flag, std::chrono::seconds most = std::chrono::seconds(3)) {
  const auto until = std::chrono::steady_clock::now() + most;
  while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

// Each work on a thread of its own, as the window's thread pool runs it; what
// the works report and their ends wait until the test's thread delivers them,
// as the window's event loop would.
class ThreadedWork : public wizard::BackgroundWork {
 public:
  ThreadedWork() = default;
  ThreadedWork(const ThreadedWork&) = delete;
  ThreadedWork& operator=(const ThreadedWork&) = delete;
  ~ThreadedWork() override {
    for (const auto& job : jobs_) job->join();
  }

  std::unique_ptr<wizard::RunningWork> start(Work work, std::function<void(int)> progress,
                                             std::function<void(int)> ended) override {
    auto job = std::make_shared<Job>();
    job->progress = std::move(progress);
    job->ended = std::move(ended);
    job->thread = std::thread([job, work = std::move(work)] {
      int result = -1;  // for a work that throws
      try {
        result = work([&job](int count) {
          const std::lock_guard lock(job->mutex);
          job->reports.push_back(count);
        });
      } catch (...) {
      }
      const std::lock_guard lock(job->mutex);
      job->result = result;
      job->returned.notify_all();
    });
    jobs_.push_back(job);
    ++started;
    return std::make_unique<Token>(job);
  }

  // Hands over what the works have reported and the ends of those that have
  // returned, on the calling thread; how many ends.
  int deliver() {
    int ends = 0;
    // A delivery may start or drop works: the list is walked as it stood.
    const auto jobs = jobs_;
    for (const auto& job : jobs) {
      while (const auto count = job->take()) {
        if (job->progress) job->progress(*count);
      }
      if (const auto result = job->takeResult()) {
        ++ends;
        if (job->ended) job->ended(*result);
      }
    }
    return ends;
  }
  // Waits, 10 s at the most, until every work started has returned, and
  // hands over what they left; whether they all had returned.
  bool finish() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const auto& job : jobs_) {
      if (!job->waitUntil(until)) return false;
    }
    deliver();
    return true;
  }
  // Whether a work has not returned yet.
  bool running() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return !job->hasReturned(); });
  }
  int started = 0;

 private:
  struct Job {
    std::mutex mutex;
    std::condition_variable returned;
    std::deque<int> reports;
    std::optional<int> result;
    bool delivered = false;
    bool dropped = false;
    std::function<void(int)> progress;
    std::function<void(int)> ended;
    std::thread thread;

    std::optional<int> take() {
      const std::lock_guard lock(mutex);
      if (dropped || reports.empty()) return std::nullopt;
      const int count = reports.front();
      reports.pop_front();
      return count;
    }
    std::optional<int> takeResult() {
      const std::lock_guard lock(mutex);
      if (dropped || delivered || !result || !reports.empty()) return std::nullopt;
      delivered = true;
      return result;
    }
    bool hasReturned() {
      const std::lock_guard lock(mutex);
      return result.has_value();
    }
    bool waitUntil(std::chrono::steady_clock::time_point until) {
      std::unique_lock lock(mutex);
      return returned.wait_until(lock, until, [this] { return result.has_value(); });
    }
    void join() {
      if (thread.joinable()) thread.join();
    }
  };
  struct Token : wizard::RunningWork {
    explicit Token(std::shared_ptr<Job> job) : job_(std::move(job)) {}
    ~Token() override {
      {
        const std::lock_guard lock(job_->mutex);
        job_->dropped = true;
      }
      job_->join();
    }
    std::shared_ptr<Job> job_;
  };
  std::vector<std::shared_ptr<Job>> jobs_;
};

// Every service at once, for a sheet under test.
struct FakeServices {
  MapStrings strings;
  RecordedAlerts alerts;
  ManualTimers timers;
  ManualQueue queue;
  platform::FixedClock clock{1700000000u};
  ThreadedWork work;
  wizard::WizardServices services{strings, "/images/", alerts, timers, queue, clock, work};

  // Lets every work end and runs what that and the queue bring, until
  // nothing is left; false when a work did not end in time.
  bool settle() {
    do {
      if (!work.finish()) return false;
      queue.drain();
    } while (work.running() || work.deliver() > 0 || !queue.pending.empty());
    return true;
  }
};

}  // namespace vemra::testing
