// The printer clock page set's logic.
#include "apps/maintenance/time_pages.h"

#include "apps/wizard/localize.h"

namespace vemra::mainte {

// Drives a two-step page set in which step 0 shows a ticking clock and leaving it writes the
// computer's time to the printer. startPage starts the display, and stopPage stops it only after
// the printer has accepted the time, so a failure raises an alert and leaves the clock running.
void TimePages::setLanguage() {
  const auto& s = _sheet->services().strings;
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_LOCAL_TIME_SETTING1_1));
  localizeControl(label1Time, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_2));
  localizeControl(label1Note, s, idsKey(Ids::IDS_LOCAL_TIME_SETTING1_4));
  localizeControl(label1Message, s, idsKey(Ids::IDS_LOCAL_TIME_SETTING1_3));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_RADIO_LOCAL_TIME_SETTING));
  localizeControl(label2Message, s, idsKey(Ids::IDS_LOCAL_TIME_SETTING1_MESSAGEBOX));
}

void TimePages::startPage(int step) {
  if (step != 0) return;
  // The display is created on the first visit and kept, so a return to step 0 starts the same
  // object again.
  if (!clock_) clock_ = std::make_unique<ClockDisplay>(_sheet->services());
  clock_->start(text1Time);
}

bool TimePages::stopPage(int step) {
  if (step != 0) return true;
  // The moment Next is pressed, not the minute shown.
  const int result = ops_.setLocalTime(static_cast<std::time_t>(_sheet->services().clock.unixSeconds()));
  if (result != 0) {
    ops_.showAlert(result);
    return false;
  }
  if (clock_) clock_->stop();
  return true;
}

}  // namespace vemra::mainte
