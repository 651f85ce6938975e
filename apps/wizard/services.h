// What a wizard's logic needs of the desktop besides its controls: the text of
// a key, an image resource, an error alert, repeating timers, the main queue,
// long work off the main thread and the clock. The widget layer implements
// them; tests pass fakes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/wizard/background_work.h"
#include "platform/clock.h"

namespace vemra::wizard {

// The application's table of texts: the text of a key, empty when the table
// has no such key.
class StringTable {
 public:
  virtual ~StringTable() = default;
  virtual std::string text(std::string_view key) const = 0;
};

// A critical alert over the wizard's window, window-modal: the call returns at
// once and the alert stays until the operator dismisses it.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  virtual void showCritical(const std::string& message, const std::string& detail) = 0;
};

// A repeating timer; destroying it stops it.
class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
};

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Calls tick every interval on the main thread until the timer is destroyed.
  virtual std::unique_ptr<RepeatingTimer> repeat(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
};

// The main thread's queue: work posted runs later, in the order posted.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(std::function<void()> work) = 0;
};

// Everything a wizard sheet hands to its page sets.
struct WizardServices {
  const StringTable& strings;
  std::string imageFolder;  // with its trailing slash
  AlertPresenter& alerts;
  TimerService& timers;
  MainQueue& mainQueue;
  const platform::Clock& clock;
  BackgroundWork& background;
};

}  // namespace vemra::wizard
