// The humidifier schedule page set's logic.
#include "apps/maintenance/humid_pages.h"

#include <string>

#include "apps/wizard/localize.h"

namespace vemra::mainte {
namespace {

// Runs the humidifier wizard between the printer and the controls. startPage reads the stored
// schedule into start_ and stop_ and shows it; the operator edits it; stopPage checks the fields,
// reads them back into the same arrays and sends them. The on/off row of the first step decides
// the route: with the schedule off, the weekday step is skipped in both directions and the later
// steps are renumbered. A time is an HHMM number inside the code and text in the fields, with
// kNoTime for an empty one. Moves between steps go through actionWizardButton, and
// adjustWizardButton withholds Next while a needed choice is missing.
constexpr int kHumidStepChoice = 0;
constexpr int kHumidStepDays = 1;
constexpr int kHumidStepExtension = 2;
constexpr int kHumidStepDone = 3;

// The HHMM value of a field: kNoTime when empty, else the typed time's value
// (negative when it is not a time).
int fieldTime(const wizard::TextControl* field) {
  // A field that is not connected counts as empty, so callers need no null check of their own.
  const std::string text = field ? field->text() : std::string();
  return text.empty() ? static_cast<int>(wizard::kNoTime) : getTimeFromString(text);
}

// Shows a valid time as "HH:MM", anything else as the empty text.
void rewrite(wizard::TextControl* field, int time) {
  if (!field) return;
  // kNoTime is 0xFFFF, a positive number as an int, so the test for >= 0 alone would let it
  // through to be formatted as a time.
  field->setText(time >= 0 && time != static_cast<int>(wizard::kNoTime) ? getStringFromTime(time) : std::string());
}

std::string shown(std::uint32_t time) {
  return time == wizard::kNoTime ? std::string() : getStringFromTime(static_cast<int>(time));
}

}  // namespace

// Goes through _sheet, so it may be called only once the page set belongs to a sheet.
const wizard::StringTable& HumidPages::strings() const { return _sheet->services().strings; }

void HumidPages::viewDidLoad() {
  // These handlers stay in place for all steps, unlike the text-change handlers, which startPage
  // sets and stopPage removes. That is why editText2 checks the page itself.
  eachField([this](wizard::FieldControl& field) { field.onEditingEnded([this, &field] { editText2(field); }); });
  NSWizardPages::viewDidLoad();
}

// Gives the labels their texts for the full route of four steps. On the short route startPage
// replaces the numbers of the last two steps when the extension step begins.
void HumidPages::setLanguage() {
  const auto& s = strings();
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_HUMID1_1));
  localizeControl(label1Message, s, idsKey(Ids::IDS_HUMID1_2));
  localizeControl(radio1Schedule1, s, idsKey(Ids::IDS_RADIO_HUMID1_ENABLE));
  localizeControl(radio1Schedule2, s, idsKey(Ids::IDS_RADIO_HUMID1_DISABLE));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_HUMID2_1));
  localizeControl(label2Time, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_2));
  localizeControl(label2Weekday, s, idsKey(Ids::IDS_HUMID2_3));
  localizeControl(label2Start, s, idsKey(Ids::IDS_HUMID2_4));
  localizeControl(label2End, s, idsKey(Ids::IDS_HUMID2_5));
  localizeControl(label2Message, s, idsKey(Ids::IDS_HUMID2_6));
  localizeControl(label2Note, s, idsKey(Ids::IDS_HUMID2_7));
  // Weekday 0 of the printer's schedule is the last key.
  constexpr Ids kDays[kHumidDays] = {Ids::IDS_CHECK_HUMID2_7, Ids::IDS_CHECK_HUMID2_1, Ids::IDS_CHECK_HUMID2_2,
                                     Ids::IDS_CHECK_HUMID2_3, Ids::IDS_CHECK_HUMID2_4, Ids::IDS_CHECK_HUMID2_5,
                                     Ids::IDS_CHECK_HUMID2_6};
  for (std::size_t d = 0; d < kHumidDays; ++d) localizeControl(check2Day[d], s, idsKey(kDays[d]));
  localizeControl(label3Step, s, idsKey(Ids::IDS_STEP3));
  localizeControl(label3Title, s, idsKey(Ids::IDS_HUMID3_1));
  localizeControl(label3Message, s, idsKey(Ids::IDS_HUMID3_2));
  localizeControl(label3Note, s, idsKey(Ids::IDS_NEXT));
  constexpr Ids kExtensions[3] = {Ids::IDS_RADIO_HUMID3_1, Ids::IDS_RADIO_HUMID3_2, Ids::IDS_RADIO_HUMID3_3};
  for (std::size_t i = 0; i < 3; ++i) localizeControl(radio3Extension[i], s, idsKey(kExtensions[i]));
  localizeControl(label4Step, s, idsKey(Ids::IDS_STEP4));
  localizeControl(label4Title, s, idsKey(Ids::IDS_RADIO_HUMID));
  localizeControl(label4Message, s, idsKey(Ids::IDS_HUMID_TO_MAIN));
}

// Goes through the checked weekdays in order and stops at the first bad one, so the fields of
// later days are neither judged nor rewritten. Unchecked days may hold any text.
int HumidPages::validateTimeTable() {
  for (std::size_t d = 0; d < kHumidDays; ++d) {
    if (!dayOn(d)) continue;
    const int start = fieldTime(text2Start[d]);
    const int stop = fieldTime(text2Stop[d]);
    // Rewritten before the tests, so a valid time gets its standard form and an unreadable one is
    // emptied even when the check fails. The tests use the numbers read beforehand and are not
    // affected.
    rewrite(text2Start[d], start);
    rewrite(text2Stop[d], stop);
    const int none = static_cast<int>(wizard::kNoTime);
    // An empty field needs its own comparison: with a start of 900 and an empty stop, 900 < 65535
    // would otherwise pass as a valid range.
    if (start == none || stop == none || start < 0 || stop < 0) return kHumidTimeMissing;
    // HHMM numbers sort like the times they stand for, so 930 to 1015 passes. Equal times fail,
    // and so does 2200 to 600: a run cannot go past midnight.
    if (start >= stop) return kHumidStartNotBeforeStop;
  }
  return 0;
}

int HumidPages::getTimeTable(std::uint32_t& count, std::span<std::uint32_t, kHumidDays> start,
                             std::span<std::uint32_t, kHumidDays> stop) const {
  // The count is the full week even when few days are checked; a day that is off is sent as a pair
  // of kNoTime values.
  count = kHumidDays;
  for (std::size_t d = 0; d < kHumidDays; ++d) {
    // Both values are preset first, so an unchecked day reports no time even if its disabled
    // fields still hold text.
    start[d] = stop[d] = wizard::kNoTime;
    if (!dayOn(d)) continue;
    // After a passed check both fields hold valid times.
    const int from = fieldTime(text2Start[d]);
    const int to = fieldTime(text2Stop[d]);
    // A negative result is left out, because the cast would turn it into a huge unsigned value. An
    // empty field gives kNoTime, which passes this test and is stored as such.
    if (from >= 0) start[d] = static_cast<std::uint32_t>(from);
    if (to >= 0) stop[d] = static_cast<std::uint32_t>(to);
  }
  return 0;
}

// Days from count onwards keep their controls as they are, and a count above seven is cut off at
// the end of the arrays.
int HumidPages::setTimeTable(std::uint32_t count, std::span<const std::uint32_t, kHumidDays> start,
                             std::span<const std::uint32_t, kHumidDays> stop) {
  for (std::size_t d = 0; d < count && d < kHumidDays; ++d) {
    // A day is off only when both times are missing. With a start of 900 and no stop the box is
    // checked and the stop field empty, so validateTimeTable asks for the missing time.
    const bool none = start[d] == wizard::kNoTime && stop[d] == wizard::kNoTime;
    if (check2Day[d]) check2Day[d]->setOn(!none);
    if (text2Start[d]) text2Start[d]->setText(none ? std::string() : shown(start[d]));
    if (text2Stop[d]) text2Stop[d]->setText(none ? std::string() : shown(stop[d]));
    // Enables or disables the two fields to match the box just set; the identifier counts from 1,
    // hence the addition.
    pushDay2(static_cast<int>(d) + 1);
  }
  return 0;
}

void HumidPages::pushDay2(int identifier) {
  if (identifier >= 1 && identifier <= static_cast<int>(kHumidDays)) {
    const auto d = static_cast<std::size_t>(identifier - 1);
    const bool on = dayOn(d);
    if (text2Start[d]) text2Start[d]->setEnabled(on);
    if (text2Stop[d]) text2Stop[d]->setEnabled(on);
  }
  // Also reached for an identifier out of range. The box may have been the first one checked or
  // the last one cleared, which changes whether Next is offered.
  adjustWizardButton();
}

bool HumidPages::isCheckedAnyDays() const {
  for (std::size_t d = 0; d < kHumidDays; ++d) {
    if (dayOn(d)) return true;
  }
  return false;
}

// Runs on a change of text and passes true; editText2 passes false once editing has ended.
void HumidPages::textDidChange(wizard::FieldControl& field) {
  reviewTypedTime(field, true, [this](int code) { ops_.showAlert(code); });
}

void HumidPages::editText2(wizard::FieldControl& field) {
  // Editing can also end while another step is showing; the times are then no longer under review
  // and no alert should appear.
  if (page() != kHumidStepDays) return;
  reviewTypedTime(field, false, [this](int code) { ops_.showAlert(code); });
}

void HumidPages::startPage(int step) {
  switch (step) {
    case kHumidStepChoice:
      // A failed read leaves the controls with what the page held before.
      ops_.getHumidifySchedule(count_, start_, stop_);
      // While count_ is still 0 this loop touches no day, so a failed first read leaves the
      // weekday controls alone.
      setTimeTable(count_, start_, stop_);
      break;
    case kHumidStepDays:
      // One handler per field and one timer, however often the step starts.
      eachField([this](wizard::FieldControl& field) { field.onTextChanged([this, &field] { textDidChange(field); }); });
      // Created on first use and kept, so coming back to this step restarts the same clock instead
      // of adding another.
      if (!clock_) clock_ = std::make_unique<ClockDisplay>(_sheet->services());
      clock_->start(text2Time);
      break;
    case kHumidStepExtension: {
      const auto& s = strings();
      // With the schedule off the weekday step was skipped, so this is step 2 and the closing page
      // step 3. The closing page is relabelled here too, because it has no start case of its own.
      wizard::localizeControl(label3Step, s, idsKey(scheduleOff() ? Ids::IDS_STEP2 : Ids::IDS_STEP3));
      wizard::localizeControl(label4Step, s, idsKey(scheduleOff() ? Ids::IDS_STEP3 : Ids::IDS_STEP4));
      // Rows 0 to 2 are the settings 1 to 3; another (or none read) selects none.
      if (matrix3Extension) {
        // A setting of 2 selects row 1, column 0; a setting of 0 gives -1 and -1, which clears the
        // selection and makes adjustWizardButton withhold Next.
        const bool shown = extension_ >= 1 && extension_ <= 3;
        matrix3Extension->selectCell(shown ? extension_ - 1 : -1, shown ? 0 : -1);
      }
      break;
    }
    default:
      break;
  }
}

bool HumidPages::stopPage(int step) {
  switch (step) {
    case kHumidStepChoice: {
      // Choosing "on" sends nothing yet: the schedule goes out when the weekday step is left.
      // Choosing "off" is carried out here, since that step will not be visited.
      if (!scheduleOff()) return true;
      const int result = ops_.resetHumidifySchedule();
      if (result != 0) {
        ops_.showAlert(result);
        return false;
      }
      // Read before the extension step starts, because startPage shows extension_ there without
      // asking the printer.
      ops_.getHumidifyExtension(extension_);
      return true;
    }
    case kHumidStepDays: {
      // Each stage runs only while result is 0: check the fields, set the clock, then store the
      // schedule. A bad time therefore leaves the printer's clock untouched, and one alert reports
      // whichever stage failed.
      int result = validateTimeTable();
      if (result == 0) result = ops_.setLocalTime(static_cast<std::time_t>(_sheet->services().clock.unixSeconds()));
      if (result == 0) {
        // The operation rewrites the times into their transfer form: read the controls each time.
        getTimeTable(count_, start_, stop_);
        result = ops_.setHumidifySchedule(count_, start_, stop_);
      }
      if (result != 0) {
        ops_.showAlert(result);
        return false;
      }
      ops_.getHumidifyExtension(extension_);
      // Reached only on success. After a failure the step stays as it is, with its handlers and
      // clock still running, so the operator can correct the times.
      eachField([](wizard::FieldControl& field) { field.onTextChanged({}); });
      if (clock_) clock_->stop();
      return true;
    }
    case kHumidStepExtension: {
      const int row = matrix3Extension ? matrix3Extension->selectedRow() : -1;
      if (row < 0) return false;  // nothing chosen, nothing sent (Next is off)
      // The inverse of the row selection in startPage: rows 0 to 2 become settings 1 to 3.
      extension_ = static_cast<std::uint8_t>(row + 1);
      const int result = ops_.setHumidifyExtension(extension_);
      ops_.showAlertIf(result);
      return result == 0;
    }
    default:
      return true;
  }
}

void HumidPages::adjustWizardButton() {
  // No Next without a weekday, nor without an extension row (the setting
  // read could not be shown): the operator chooses first.
  const bool noDay = page() == kHumidStepDays && !isCheckedAnyDays();
  const bool noExtension =
      page() == kHumidStepExtension && (!matrix3Extension || matrix3Extension->selectedRow() < 0);
  // Close and Back stay available, so the operator is not held on the step by a missing choice.
  if (noDay || noExtension) {
    runCallback(wizard::kButtonClose | wizard::kButtonBack);
    return;
  }
  adjustWizardButtonEx();
}

// Handles the two moves that depend on the on/off row and leaves the others to the base class.
// With the schedule off, Next goes from step 0 to 2 and Back from 2 to 0; with it on, both pass
// through step 1. The two branches must agree, or Back would lead to a step that Next had skipped.
void HumidPages::actionWizardButton(int button, int step) {
  if (button == wizard::kButtonNext && step == kHumidStepChoice) {
    selectPage(scheduleOff() ? kHumidStepExtension : kHumidStepDays, true);
    return;
  }
  if (button == wizard::kButtonBack && step == kHumidStepExtension) {
    selectPage(scheduleOff() ? kHumidStepChoice : kHumidStepDays, false);
    return;
  }
  actionWizardButtonEx(button, step);
}

}  // namespace vemra::mainte
