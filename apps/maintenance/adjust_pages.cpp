// The navigation of the adjustment page sets and the loading of their tables.
#include "apps/maintenance/adjust_pages.h"

#include <stdexcept>

#include "apps/wizard/localize.h"

namespace vemra::mainte {

using namespace controls;
using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonNext;

namespace {

// A value as a signed scale shows it: "+3", "0", "-3".
std::string signedText(int value) { return value > 0 ? "+" + std::to_string(value) : std::to_string(value); }

}  // namespace

AdjustPages::AdjustPages(AdjustOperations& operations, const AdjustPagesTable& table) : ops_(operations), table_(table) {}

// Has to run before viewDidLoad, which checks the table against these names. Binding a name again
// replaces its control.
void AdjustPages::bindOutlet(std::string_view name, wizard::Control* control) {
  outlets_.insert_or_assign(std::string(name), control);
}

// A null name passes, as the table then leaves that outlet out; any other name must be bound to a
// control that converts to T.
template <typename T>
void AdjustPages::requireOutlet(const char* name) const {
  if (!name) return;
  const auto it = outlets_.find(std::string_view(name));
  if (it == outlets_.end() || !dynamic_cast<T*>(it->second)) {
    throw std::logic_error(std::string(table_.name) + " names the outlet " + name +
                           (it == outlets_.end() ? ", which its view did not bind" : " as a control of another kind"));
  }
}

// Checks the table's outlet names while loading, because later code skips a null outlet silently
// and a wrong name would show only as a control that does not react. The base class's part comes
// last, so it runs only for a table that passed.
void AdjustPages::viewDidLoad() {
  using wizard::Control;
  for (const auto& step : table_.steps) {
    for (const ControlSpec& c : step) {
      requireOutlet<Control>(c.outlet);
      // setLanguage reads a pop-up's scale without testing it, so a missing one has to be stopped
      // here.
      if (c.kind == ControlKind::Popup && !c.scale) {
        throw std::logic_error(std::string(table_.name) + " has the pop-up " + c.outlet + " without a scale");
      }
    }
  }
  const AdjustFlow& f = table_.flow;
  requireOutlet<wizard::CheckControl>(f.confirmCheck);
  requireOutlet<wizard::MatrixControl>(f.resultMatrix);
  requireOutlet<Control>(f.readjustButton);
  requireOutlet<Control>(f.resultNote);
  requireOutlet<wizard::MatrixControl>(f.choiceMatrix);
  for (const char* status : f.choiceStatus) requireOutlet<wizard::TextControl>(status);
  for (const auto& choice : table_.choices) {
    for (const ChoiceContent& c : choice) {
      if (c.image) {
        requireOutlet<wizard::ImageControl>(c.outlet);
      } else {
        requireOutlet<wizard::TextControl>(c.outlet);
      }
    }
  }
  NSWizardPages::viewDidLoad();
}

void AdjustPages::pushExample(std::string_view panel) {
  if (auto* p = outlet<wizard::PanelControl>(panel)) p->showAsSheet();
}

void AdjustPages::pushClose(std::string_view panel) {
  if (auto* p = outlet<wizard::PanelControl>(panel)) p->endSheet();
}

// Column 0 is Yes and column 1 is No: Yes shows the note, No the readjust button. Without a
// selection the column counts as -1, which hides both.
void AdjustPages::selectResult() {
  adjustWizardButton();
  const auto* result = outlet<wizard::MatrixControl>(table_.flow.resultMatrix);
  const int column = result && result->selectedRow() >= 0 ? result->selectedColumn() : -1;
  if (auto* readjust = outlet<wizard::Control>(table_.flow.readjustButton)) readjust->setHidden(column != 1);
  if (auto* note = outlet<wizard::Control>(table_.flow.resultNote)) note->setHidden(column != 0);
}

void AdjustPages::pushReadjust() {
  selectPage(table_.flow.valueStep, true);
  // Read back from page() because the move may not have taken place. The flag makes Back on the
  // value step return to the question.
  readjusting_ = page() == table_.flow.valueStep;
}

void AdjustPages::pushReturn() {
  readjusting_ = false;
  selectPage(table_.flow.returnStep, table_.flow.returnChecks);
}

// An index outside the table changes nothing. For a text, plain wins over key, and with neither
// the control is emptied so that nothing of an earlier choice remains.
void AdjustPages::setLanguageType(int choice) {
  if (choice < 0 || choice >= static_cast<int>(table_.choices.size())) return;
  for (const ChoiceContent& c : table_.choices[static_cast<std::size_t>(choice)]) {
    if (c.image) {
      wizard::setControlImage(outlet<wizard::ImageControl>(c.outlet), _sheet->services(), c.image);
    } else if (auto* text = outlet<wizard::TextControl>(c.outlet)) {
      text->setText(c.plain ? std::string(c.plain) : c.key ? strings().text(idsKey(*c.key)) : std::string());
    }
  }
}

void AdjustPages::setLanguage() {
  for (const auto& step : table_.steps) {
    for (const ControlSpec& c : step) {
      if (c.kind == ControlKind::Image) {
        if (c.image) wizard::setControlImage(outlet<wizard::ImageControl>(c.outlet), _sheet->services(), c.image);
      } else if (c.kind == ControlKind::Popup) {
        if (auto* popup = outlet<wizard::PopupControl>(c.outlet)) {
          // Refilling puts the pop-up back on the neutral item, whatever was selected. Each item
          // carries its value beside its text: value 3 at index 4 reads +3, or 5 where patches are
          // numbered.
          popup->removeAllItems();
          for (int i = 0; i < c.scale->items; ++i) {
            const int value = c.scale->value(i);
            popup->addItem(c.patchNumbers ? std::to_string(i + 1) : signedText(value), value);
          }
          popup->selectItem(c.scale->neutral);
        }
      } else if (c.key) {
        auto* text = outlet<wizard::TextControl>(c.outlet);
        if (c.key2) {
          wizard::localizeControlPair(text, strings(), idsKey(*c.key), idsKey(*c.key2));
        } else {
          wizard::localizeControl(text, strings(), idsKey(*c.key));
        }
      }
    }
  }
}

void AdjustPages::startPage(int step) {
  // The question starts unanswered each time, which keeps Next off until Yes is chosen.
  if (step == table_.flow.resultStep) {
    if (auto* result = outlet<wizard::MatrixControl>(table_.flow.resultMatrix)) result->selectCell(-1, -1);
    if (auto* readjust = outlet<wizard::Control>(table_.flow.readjustButton)) readjust->setHidden(true);
    if (auto* note = outlet<wizard::Control>(table_.flow.resultNote)) note->setHidden(true);
  }
  if (step == table_.flow.choiceStep) {
    const int done = doneSet();
    for (std::size_t i = 0; i < table_.flow.choiceStatus.size(); ++i) {
      const bool isDone = (done >> i) & 1;
      wizard::localizeControl(outlet<wizard::TextControl>(table_.flow.choiceStatus[i]), strings(),
                              idsKey(isDone ? Ids::IDS_DONE : Ids::IDS_NOT_DONE));
    }
    // Preselects the first required choice still open: with bits 0 and 1 required and only bit 0
    // done, that is row 1. When none is open the result is -1 and row 0 is taken.
    const int next = firstNotDone(done, table_.flow.required);
    if (auto* m = outlet<wizard::MatrixControl>(table_.flow.choiceMatrix)) m->selectCell(next < 0 ? 0 : next, 0);
  }
  startStep(step);
}

bool AdjustPages::stopPage(int step) {
  if (step == table_.flow.choiceStep) setLanguageType(choice());
  return stopStep(step);
}

// Without a matrix or a selection the choice counts as 0, so nextFromResult never shifts by a
// negative count.
int AdjustPages::choice() const {
  const int row = table_.flow.choiceMatrix ? selectedRow(table_.flow.choiceMatrix) : -1;
  return row < 0 ? 0 : row;
}

void AdjustPages::nextFromResult(int step) {
  const AdjustFlow& f = table_.flow;
  if (f.choiceStep < 0) {
    actionWizardButtonEx(kButtonNext, step);
    return;
  }
  // Adds this choice's bit: done 1 with choice 1 gives 1 | 2 = 3, which leads to doneStep if
  // required is 3 and back to choiceStep if it is 7. The set is stored before the move because
  // startPage reads it for the status texts.
  const int done = doneSet() | 1 << choice();
  setDoneSet(done);
  // Every required one done, whatever else is done too.
  selectPage((done & f.required) == f.required ? f.doneStep : f.choiceStep, true);
}

// Next is withheld on the confirm step until the box is ticked and on the result step until Yes is
// selected; Back is withheld on the second print step. Code that changes one of these answers must
// call this again.
void AdjustPages::adjustWizardButton() {
  const int p = page();
  const AdjustFlow& f = table_.flow;
  int mask = kButtonClose | kButtonBack | kButtonNext;
  if (p == f.confirmStep && !isOn(f.confirmCheck)) {
    mask = kButtonClose | kButtonBack;
  } else if (p == f.secondPrintStep) {
    mask = kButtonClose | kButtonNext;
  } else if (p == f.resultStep) {
    const auto* result = outlet<wizard::MatrixControl>(f.resultMatrix);
    const bool yes = result && result->selectedRow() >= 0 && result->selectedColumn() == 0;
    if (!yes) mask = kButtonClose | kButtonBack;
  }
  runCallback(mask);
}

void AdjustPages::actionWizardButton(int button, int step) {
  const AdjustFlow& f = table_.flow;
  if (button == kButtonBack) {
    if (step == f.valueStep && readjusting_) {
      // Back from a readjustment returns to the question, not to the step before. startPage clears
      // the old answer, so the buttons are worked out after it.
      readjusting_ = false;
      selectPage(f.resultStep, false);
      startPage(f.resultStep);
      adjustWizardButton();
      return;
    }
    // Bit n of backRestarts makes Back from step n start step n - 1 afresh: 0x10 does so from step
    // 4 to step 3. The range test keeps the shift below 32 and the started step from being
    // negative.
    if (step > 0 && step < 32 && (f.backRestarts >> step) & 1u) startPage(step - 1);
    actionWizardButtonEx(button, step);
    return;
  }
  if (button == kButtonNext) {
    if (step == f.resultStep) {
      nextFromResult(step);
    } else {
      actionWizardButtonEx(button, step);
    }
    // If Next did not change the page, the flag stays, and Back still leads to the question.
    if (page() != step) readjusting_ = false;
    return;
  }
  actionWizardButtonEx(button, step);
}

bool AdjustPages::passed(int code) const {
  ops_.showAlertIf(code);
  return code == 0;
}

const ValueScale& AdjustPages::scaleOf(std::string_view popup) const {
  for (const auto& step : table_.steps) {
    for (const ControlSpec& c : step) {
      if (c.kind == ControlKind::Popup && c.scale && c.outlet == popup) return *c.scale;
    }
  }
  throw std::logic_error(std::string(table_.name) + " has no value pop-up " + std::string(popup));
}

int AdjustPages::selectedValue(std::string_view popup) const {
  const auto* p = outlet<wizard::PopupControl>(popup);
  // A missing pop-up is read like one with index -1, so the scale's value() has to cope with -1.
  return scaleOf(popup).value(p ? p->selectedIndex() : -1);
}

void AdjustPages::selectNoChange(std::string_view popup) {
  if (auto* p = outlet<wizard::PopupControl>(popup)) p->selectItem(scaleOf(popup).neutral);
}

bool AdjustPages::isOn(std::string_view check) const {
  const auto* c = outlet<wizard::CheckControl>(check);
  return c && c->isOn();
}

void AdjustPages::setOn(std::string_view check, bool on) {
  if (auto* c = outlet<wizard::CheckControl>(check)) c->setOn(on);
}

int AdjustPages::selectedRow(std::string_view matrix) const {
  const auto* m = outlet<wizard::MatrixControl>(matrix);
  return m ? m->selectedRow() : -1;
}

// The Yes cell stands before the No cell because selectResult and adjustWizardButton take column 0
// as Yes. The good and bad samples come from the caller and are placed on the example panel.
std::vector<ControlSpec> controls::resultQuestion(ControlSpec heading, ControlSpec title, Ids message, ControlSpec good,
                                                  ControlSpec bad) {
  return {heading,
          title,
          text("label6Message", message),
          matrix("matrix6Result", 2, ControlAction::Result),
          cell("radio6Yes", Ids::IDS_YES),
          cell("radio6No", Ids::IDS_NO),
          button("button6Example", Ids::IDS_EXAMPLE, ControlAction::Example, "panel6Example"),
          text("label6Note", Ids::IDS_NEXT),
          button("button6Readjust", Ids::IDS_FIRE6_READJUST, ControlAction::Readjust),
          text("label6ReturnTitle", Ids::IDS_IMPACT5_2),
          button("button6Return", Ids::IDS_IMPACT5_RETURN, ControlAction::Return),
          panel("panel6Example"),
          on("panel6Example", controls::title("label6GoodTitle", Ids::IDS_FIRE_EXAM2_GOOD)),
          on("panel6Example", good),
          on("panel6Example", controls::title("label6BadTitle", Ids::IDS_FIRE_EXAM2_BAD)),
          on("panel6Example", bad),
          on("panel6Example", button("button6Close", Ids::IDS_CLOSE, ControlAction::ClosePanel))};
}

// Looks at bits 0 to 30 only, leaving out the sign bit of a 32-bit int. Required 6 with done 2
// gives 2, the lowest required bit still clear.
int firstNotDone(int done, int required) {
  for (int i = 0; i < 31; ++i) {
    if (((required >> i) & 1) && !((done >> i) & 1)) return i;
  }
  return -1;
}

}  // namespace vemra::mainte
