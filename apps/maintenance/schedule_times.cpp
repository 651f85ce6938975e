// Typed times of day and the ticking clock of the schedule and clock pages.
#include "apps/maintenance/schedule_times.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "apps/wizard/text_categories.h"

namespace vemra::mainte {
namespace {

// The value of a run of digits, held below a bound that no time reaches so
// that a long run cannot overflow (its hundreds and units still decide).
long digitsValue(std::string_view digits) {
  long value = 0;
  for (const char c : digits) value = (value * 10 + (c - '0')) % 100000000;
  return value;
}

}  // namespace

int getTimeFromString(std::string_view text) {
  long hours = 0;
  long minutes = 0;
  if (wizard::scanCharSet(text, "0123456789")) {
    const long v = digitsValue(text);
    hours = (v / 100) % 100;
    minutes = v % 100;
  } else if (wizard::scanCharSet(text, "0123456789:")) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
      const auto colon = text.find(':', from);
      parts.push_back(text.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    if (parts.size() >= 2) {
      hours = digitsValue(parts[0]);
      minutes = digitsValue(parts[1]);
    }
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
