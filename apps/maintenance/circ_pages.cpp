// The ink circulation schedule page set's logic.
#include "apps/maintenance/circ_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "apps/wizard/localize.h"

namespace vemra::mainte {
namespace {

// Leads from an on/off choice through the time fields to a closing page, and sends the result to
// the printer as steps are left. The schedule read on the first step fills the fields; the fields
// and the mark column then hold the working copy, and count_, table_ and long_ are refilled from
// them just before sending. checkTimetable must run before getTimeTable, because it packs the
// fields so that row and entry numbers agree. Switching the schedule off skips the times step in
// both directions.
constexpr int kCircStepChoice = 0;
constexpr int kCircStepTimes = 1;
constexpr int kCircStepDone = 2;
// The long mark before any field is found marked.
constexpr const char* kNoMark = "*";

}  // namespace

const wizard::StringTable& CircPages::strings() const { return _sheet->services().strings; }

void CircPages::viewDidLoad() {
  for (auto* field : text2Sche) {
    if (field) field->onEditingEnded([this, field] { editText2(*field); });
  }
  NSWizardPages::viewDidLoad();
}

// label3Step and label3Message are left out because their texts depend on the choice; startPage
// sets them.
void CircPages::setLanguage() {
  const auto& s = strings();
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE1_1));
  localizeControl(label1Message, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE1_2));
  localizeControl(radio1Schedule1, s, idsKey(Ids::IDS_RADIO_CIRCULATION_SCHEDULE1_ENABLE));
  localizeControl(radio1Schedule2, s, idsKey(Ids::IDS_RADIO_CIRCULATION_SCHEDULE1_DISABLE));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_1));
  localizeControl(label2Note, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_5));
  localizeControl(label2Message, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_4));
  localizeControl(label2Time, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_2));
  localizeControl(label2Sche, s, idsKey(Ids::IDS_CIRCULATION_SCHEDULE2_3));
  localizeControl(label3Title, s, idsKey(Ids::IDS_RADIO_CIRCULATION_SCHEDULE));
}

// Normalizes, sorts and merges the typed times, writes them back, then tests count, gaps and mark
// in that order. A time that fails to normalize returns its code before the sort, with the mark's
// row unchanged; the later failures leave the fields already sorted and duplicates gone.
int CircPages::checkTimetable() {
  std::vector<std::string> times;
  std::string mark = kNoMark;
  for (std::size_t tag = 0; tag < kCircFields; ++tag) {
    auto* field = text2Sche[tag];
    if (!field) continue;
    if (!field->text().empty()) {
      const int result = normalizeTimeString(*field);
      if (result == kTimeForeignCharacters) {
        // emptied: the field counts as empty from here on
      } else if (result < 0) {
        return result;
      } else {
        times.push_back(field->text());
      }
    }
    // The mark is remembered by its time, not its row, since sorting moves rows: with noon marked
    // in row 0 and six in the morning in row 1, the mark ends on row 1. A marked field that is
    // empty gives an empty mark, told apart below from no mark at all.
    if (isLong(tag)) mark = field->text();
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());

  int markedRow = -1;
  for (std::size_t i = 0; i < kCircFields; ++i) {
    if (text2Sche[i]) text2Sche[i]->setText(i < times.size() ? times[i] : std::string());
    if (i < times.size() && times[i] == mark) markedRow = static_cast<int>(i);
  }
  if (matrix2Long) matrix2Long->selectCell(markedRow, markedRow < 0 ? -1 : 0);

  if (times.size() < 6) return kCircTooFewTimes;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const int t = getTimeFromString(times[i]);
    // The first time is compared with the last one of the day before, so the gap over midnight
    // counts too: with 100 first and 2100 last, 100 - (2100 - 2400) = 400 passes. Times are hours
    // times 100 plus minutes, yet the limits still mean one to six hours: 950 to 1045 gives 95 and
    // is refused, 950 to 1050 gives 100.
    const int previous = i == 0 ? getTimeFromString(times.back()) - 2400 : getTimeFromString(times[i - 1]);
    if (t - previous < 100 || t - previous > 600) return kCircGapOutOfRange;
  }
  if (mark == kNoMark) return kCircNoLongMark;
  if (mark.empty()) return kCircLongMarkEmpty;
  return 0;
}

int CircPages::getTimeTable(std::uint32_t& count, std::span<std::uint32_t, kCircFields> time,
                            std::span<std::uint8_t, kCircFields> longFlags) const {
  count = 0;
  for (std::size_t tag = 0; tag < kCircFields; ++tag) {
    const std::string text = text2Sche[tag] ? text2Sche[tag]->text() : std::string();
    if (text.empty()) continue;
    const int value = getTimeFromString(text);
    time[count] = value < 0 ? wizard::kNoTime : static_cast<std::uint32_t>(value);
    // isLong gets the packed index, which equals the field's row only when no empty field comes
    // before it, as checkTimetable leaves them.
    longFlags[count] = isLong(count) ? 1 : 0;
    ++count;
  }
  return 0;
}

int CircPages::setTimeTable(std::uint32_t count, std::span<const std::uint32_t, kCircFields> time,
                            std::span<const std::uint8_t, kCircFields> longFlags) {
  int markedRow = -1;
  for (std::size_t i = 0; i < kCircFields; ++i) {
    const bool shown = i < count && time[i] != wizard::kNoTime;
    if (text2Sche[i]) text2Sche[i]->setText(shown ? getStringFromTime(static_cast<int>(time[i])) : std::string());
    if (markedRow < 0 && longFlags[i] != 0) markedRow = static_cast<int>(i);
  }
  // The cells are radio cells: the first long entry holds the mark.
  if (matrix2Long) matrix2Long->selectCell(markedRow, markedRow < 0 ? -1 : 0);
  return 0;
}

void CircPages::textDidChange(wizard::FieldControl& field) {
  reviewTypedTime(field, true, [this](int code) { ops_.showAlert(code); });
}

void CircPages::editText2(wizard::FieldControl& field) {
  // This handler stays bound from viewDidLoad on, unlike the typing handlers, so an edit that ends
  // while another step is shown is ignored.
  if (page() != kCircStepTimes) return;
  reviewTypedTime(field, false, [this](int code) { ops_.showAlert(code); });
}

void CircPages::bindTextDidChange() {
  for (auto* field : text2Sche) {
    if (field) field->onTextChanged([this, field] { textDidChange(*field); });
  }
}

void CircPages::unbindTextDidChange() {
  for (auto* field : text2Sche) {
    if (field) field->onTextChanged({});
  }
}

void CircPages::startClock() {
  if (!clock_) clock_ = std::make_unique<ClockDisplay>(_sheet->services());
  clock_->start(text2Time);
}

void CircPages::stopClock() {
  if (clock_) clock_->stop();
}

void CircPages::startPage(int step) {
  switch (step) {
    case kCircStepChoice:
      // A failed read leaves the fields with what the page held before.
      ops_.getCirculationSchedule(count_, table_, long_);
      setTimeTable(count_, table_, long_);
      break;
    case kCircStepTimes:
      bindTextDidChange();
      startClock();
      break;
    case kCircStepDone: {
      const auto& s = strings();
      // With the schedule off the times step was skipped, so this page is the second one the
      // operator sees.
      wizard::localizeControl(label3Step, s, idsKey(scheduleOff() ? Ids::IDS_STEP2 : Ids::IDS_STEP3));
      wizard::localizeControl(label3Message, s,
                              idsKey(scheduleOff() ? Ids::IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX
                                                   : Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX2));
      break;
    }
    default:
      break;
  }
}

bool CircPages::stopPage(int step) {
  if (step == kCircStepChoice) {
    if (!scheduleOff()) return true;
    const int result = ops_.resetCirculationSchedule();
    ops_.showAlertIf(result);
    return result == 0;
  }
  if (step != kCircStepTimes) return true;
  // Each stage runs only if the one before returned 0, so an invalid timetable leaves the
  // printer's clock and schedule alone. A failure keeps the step, with the typing handlers and the
  // clock display still in place.
  int result = checkTimetable();
  if (result == 0) result = ops_.setLocalTime(static_cast<std::time_t>(_sheet->services().clock.unixSeconds()));
  if (result == 0) {
    // The operation rewrites the times into their transfer form: read the fields each time.
    getTimeTable(count_, table_, long_);
    result = ops_.setCirculationSchedule(count_, table_, long_);
  }
  if (result != 0) {
    ops_.showAlert(result);
    return false;
  }
  unbindTextDidChange();
  stopClock();
  return true;
}

void CircPages::actionWizardButton(int button, int step) {
  if (button == wizard::kButtonNext && step == kCircStepChoice && scheduleOff()) {
    selectPage(kCircStepDone, true);
    return;
  }
  if (button == wizard::kButtonBack && step == kCircStepDone && scheduleOff()) {
    selectPage(kCircStepChoice, true);
    return;
  }
  actionWizardButtonEx(button, step);
}

}  // namespace vemra::mainte
