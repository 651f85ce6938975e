// Typed times of day and the ticking clock of the schedule and clock pages.
#include "apps/maintenance/schedule_times.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "apps/wizard/text_categories.h"

namespace vemra::mainte {
namespace {

// Larger than any hours, minutes or HHMM value.
constexpr long kBeyondAnyTime = 100000;

// The value of a run of digits, held at kBeyondAnyTime once it gets there so
// that a long run can neither overflow nor wrap round to a time; leading
// zeros count for nothing.
long digitsValue(std::string_view digits) {
  long value = 0;
  for (const char c : digits) value = std::min(value * 10 + (c - '0'), kBeyondAnyTime);
  return value;
}

}  // namespace

int getTimeFromString(std::string_view text) {
  long hours = 0;
  long minutes = 0;
  if (wizard::scanCharSet(text, "0123456789")) {
    // A value of up to four digits makes hours and minutes; a larger one
    // would be cut to its last four (12345 as 23:45), so it is refused as
    // no time of day.
    const long v = digitsValue(text);
    if (v > 9999) return kTimeOutOfRange;
    hours = v / 100;
    minutes = v % 100;
  } else if (wizard::scanCharSet(text, "0123456789:")) {
    // Hours and minutes on either side of one ":". A second ":" ("1:2:3")
    // would leave what follows it unread, so the text is refused as no time.
    const auto colon = text.find(':');
    if (text.find(':', colon + 1) != std::string_view::npos) return kTimeOutOfRange;
    hours = digitsValue(text.substr(0, colon));
    minutes = digitsValue(text.substr(colon + 1));
  } else {
    return kTimeForeignCharacters;
  }
  if (hours > 23 || minutes > 59) return kTimeOutOfRange;
  return static_cast<int>(hours * 100 + minutes);
}

std::string getStringFromTime(int hourMinute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hourMinute / 100, hourMinute % 100);
  return text;
}

int normalizeTimeString(wizard::TextControl& field) {
  const std::string text = field.text();
  if (text.empty()) return 0;
  const int time = getTimeFromString(text);
  if (time < 0) {
    field.setText("");
    return time;
  }
  field.setText(getStringFromTime(time));
  return 0;
}

bool wantsLiveFormatting(std::string_view text) {
  return text.size() == 4 && text.find(':') == std::string_view::npos;
}

void reviewTypedTime(wizard::TextControl& field, bool live, const std::function<void(int)>& alert) {
  if (live && !wantsLiveFormatting(field.text())) return;
  const int result = normalizeTimeString(field);
  if (result != 0 && result != kTimeForeignCharacters) alert(result);
}

void ClockDisplay::start(wizard::TextControl* display) {
  display_ = display;
  tick();
  if (!timer_) timer_ = services_.timers.repeat(std::chrono::seconds(1), [this] { tick(); });
}

void ClockDisplay::tick() {
  if (display_) display_->setText(wizard::stringWithFormat(services_.clock.now(), "HH:mm"));
}

}  // namespace vemra::mainte
