// Times of day as the schedule and clock pages take them: typed as "930",
// "0930" or "9:30", kept as hours x 100 + minutes, shown as "09:30". Also the
// clock these pages show, ticking once a second while its step is current.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/wizard/controls.h"
#include "apps/wizard/services.h"

namespace vemra::mainte {

// Result codes of a typed time.
inline constexpr int kTimeForeignCharacters = -1;
inline constexpr int kTimeOutOfRange = -222;

// The HHMM value of a typed time; -1 for characters other than digits and
// ":", -222 for hours over 23 or minutes over 59 and for a text that holds
// more than one time could (a number over 9999, or more than one ":").
int getTimeFromString(std::string_view text);
// "%02d:%02d" of HHMM / 100 and HHMM % 100.
std::string getStringFromTime(int hourMinute);
// Rewrites a non-empty field as "HH:MM" (0); a bad time empties the field and
// answers its code; an empty field stays as it is (0).
int normalizeTimeString(wizard::TextControl& field);
// A field of four characters without ":" is rewritten at once while typing.
bool wantsLiveFormatting(std::string_view text);
// What a time field does while typing (live) or when its editing ends:
// normalizes the field when it should, and hands a code worth an alert
// (a time out of range) to alert. Foreign characters are emptied silently.
void reviewTypedTime(wizard::TextControl& field, bool live, const std::function<void(int)>& alert);

// The computer's clock in a text control, "HH:mm", refreshed every second
// from start() until stop() or its owner goes. Starting it again while it
// runs keeps the one timer.
class ClockDisplay {
 public:
  explicit ClockDisplay(const wizard::WizardServices& services) : services_(services) {}
  void start(wizard::TextControl* display);
  void stop() { timer_.reset(); }
  // Shows the time now.
  void tick();

 private:
  const wizard::WizardServices& services_;
  wizard::TextControl* display_ = nullptr;
  std::unique_ptr<wizard::RepeatingTimer> timer_;
};

}  // namespace vemra::mainte
