// What the adjustment page sets (colour, firing, heads alignment, platen
// feeding, print position) share: print a test pattern, read a value off it,
// send it, print again and confirm. Each page set is a table of steps and
// their controls (texts, pictures, value pop-ups, the result question) and a
// few hooks; the navigation between the steps is the same for all of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/maintenance/adjust_operations.h"
#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/value_scales.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// What a control of a step is; the view builds a widget of that kind and
// binds it under its outlet name.
enum class ControlKind {
  Heading,  // the step's "Step n" label
  Title,    // the step's title
  Text,     // a label
  Check,    // a check box
  Popup,    // a pop-up of values
  Image,    // a picture
  Button,
  Matrix,  // radio cells; the Cell entries after it are its cells, row by row
  Cell,
  Status,  // a label beside the cell before it
  Panel,   // an example panel shown over the window; its controls name it in `in`
};

// What the control does when the operator uses it.
enum class ControlAction { None, Confirm, Example, ClosePanel, Readjust, Return, Result };

struct ControlSpec {
  ControlKind kind;
  const char* outlet;
  std::optional<Ids> key = std::nullopt;   // its text; none when the page sets it
  std::optional<Ids> key2 = std::nullopt;  // a second paragraph after an empty line
  const char* image = nullptr;             // the picture of an Image that does not change
  ControlAction action = ControlAction::None;
  const char* in = nullptr;     // the panel it is on; none for the step itself
  const char* opens = nullptr;  // the panel an Example button shows
  int columns = 1;              // of a Matrix
  // Of a Popup: item i stands for scale->value(i), its item data and, unless
  // titled with patch numbers (1, 2, ...), its title; the scale's neutral item
  // is selected when the items are loaded.
  const ValueScale* scale = nullptr;
  bool patchNumbers = false;
  const char* caption = nullptr;  // shown as it stands before a Popup (the scale's name on the print)
};

// Short forms for the page sets' tables.
namespace controls {
inline ControlSpec heading(const char* outlet, Ids key) { return {ControlKind::Heading, outlet, key}; }
inline ControlSpec title(const char* outlet, Ids key) { return {ControlKind::Title, outlet, key}; }
inline ControlSpec text(const char* outlet, std::optional<Ids> key = std::nullopt,
                        std::optional<Ids> key2 = std::nullopt) {
  return {ControlKind::Text, outlet, key, key2};
}
inline ControlSpec check(const char* outlet, Ids key, ControlAction action = ControlAction::None) {
  return {.kind = ControlKind::Check, .outlet = outlet, .key = key, .action = action};
}
inline ControlSpec popup(const char* outlet, const ValueScale& scale, const char* caption = nullptr) {
  return {.kind = ControlKind::Popup, .outlet = outlet, .scale = &scale, .caption = caption};
}
// Titled with the patch numbers of a test pattern (1, 2, ...).
inline ControlSpec patchPopup(const char* outlet, const ValueScale& scale) {
  return {.kind = ControlKind::Popup, .outlet = outlet, .scale = &scale, .patchNumbers = true};
}
inline ControlSpec image(const char* outlet, const char* name = nullptr) {
  return {.kind = ControlKind::Image, .outlet = outlet, .image = name};
}
inline ControlSpec button(const char* outlet, Ids key, ControlAction action, const char* opens = nullptr) {
  return {.kind = ControlKind::Button, .outlet = outlet, .key = key, .action = action, .opens = opens};
}
inline ControlSpec matrix(const char* outlet, int columns, ControlAction action = ControlAction::None) {
  return {.kind = ControlKind::Matrix, .outlet = outlet, .action = action, .columns = columns};
}
inline ControlSpec cell(const char* outlet, Ids key) { return {ControlKind::Cell, outlet, key}; }
inline ControlSpec status(const char* outlet) { return {ControlKind::Status, outlet}; }
inline ControlSpec panel(const char* outlet) { return {.kind = ControlKind::Panel, .outlet = outlet}; }
// The same control on an example panel.
inline ControlSpec on(const char* panel, ControlSpec control) {
  control.in = panel;
  return control;
}
// The result question of the firing, alignment and feeding pages: the
// message, Yes and No, the example panel of a good and a bad print (their
// messages given), Readjust and Return; after the step's heading and title.
std::vector<ControlSpec> resultQuestion(ControlSpec heading, ControlSpec title, Ids message, ControlSpec good,
                                        ControlSpec bad);
}  // namespace controls

// Content that depends on the operator's choice (head, group, medium).
struct ChoiceContent {
  const char* outlet;
  std::optional<Ids> key = std::nullopt;  // a text
  const char* image = nullptr;            // or a picture
  const char* plain = nullptr;            // or a text shown as it stands
};

// Which steps play which part in the print-read-send-confirm pattern.
struct AdjustFlow {
  int confirmStep = -1;  // Next waits for its check box; -1 for none
  const char* confirmCheck = nullptr;
  int valueStep = 0;        // sends the value read off the print
  int secondPrintStep = 0;  // Close and Next only
  int resultStep = 0;       // Yes or No about the second print
  const char* resultMatrix = nullptr;
  const char* readjustButton = nullptr;
  const char* resultNote = nullptr;
  int returnStep = 0;         // where the Return button leads
  bool returnChecks = false;  // whether Return leaves the result step through its stop
  unsigned backRestarts = 0;  // bit s: Back on step s runs the start of step s - 1 first
  // A page set that adjusts one head or group at a time: the choice step's
  // matrix picks it (row = choice), its status labels show which are done,
  // and Yes on the result question marks it done and leads back to the
  // choice until every required one is done.
  int choiceStep = -1;
  const char* choiceMatrix = nullptr;
  std::vector<const char*> choiceStatus = {};  // by choice
  int required = 0;                            // bit mask of the choices that must be done
  int doneStep = -1;
};

namespace controls {
// The flow with the outlets of resultQuestion's result question.
inline AdjustFlow withResultQuestion(AdjustFlow flow) {
  flow.resultMatrix = "matrix6Result";
  flow.readjustButton = "button6Readjust";
  flow.resultNote = "label6Note";
  return flow;
}
}  // namespace controls

struct AdjustPagesTable {
  const char* name;  // the page set's class name, the view's object name
  std::vector<std::vector<ControlSpec>> steps;
  AdjustFlow flow;
  std::vector<std::vector<ChoiceContent>> choices;  // by choice index
};

class AdjustPages : public wizard::NSWizardPages {
 public:
  AdjustPages(AdjustOperations& operations, const AdjustPagesTable& table);

  const AdjustPagesTable& table() const { return table_; }
  // The view binds each control of the table under its outlet name.
  void bindOutlet(std::string_view name, wizard::Control* control);
  template <typename T>
  T* outlet(std::string_view name) const {
    const auto it = outlets_.find(name);
    return it == outlets_.end() ? nullptr : dynamic_cast<T*>(it->second);
  }

  // Actions of the controls.
  void pushCheck() { adjustWizardButton(); }
  void pushExample(std::string_view panel);
  void pushClose(std::string_view panel);
  void selectResult();
  void pushReadjust();
  void pushReturn();
  // Loads the content of choice `choice` (head, group, medium).
  void setLanguageType(int choice);

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

 protected:
  // Every outlet the table names must have been bound by the view, as a
  // control of its kind: a table that names one the view did not bind fails
  // here (std::logic_error), when the view is loaded.
  void viewDidLoad() override;
  // The page set's own hooks.
  virtual void startStep(int) {}
  virtual bool stopStep(int) { return true; }
  // Next on the result step (offered only after Yes).
  virtual void nextFromResult(int step);
  // The done set of the choices (bit 1 << choice), kept by the sheet.
  virtual int doneSet() const { return 0; }
  virtual void setDoneSet(int) {}
  // The head or group chosen on the choice step.
  int choice() const;

  AdjustOperations& ops() const { return ops_; }
  const wizard::StringTable& strings() const { return _sheet->services().strings; }
  // The code goes to the alert; whether the step may be left.
  bool passed(int code) const;
  // The value of the item selected in a value pop-up of the table.
  int selectedValue(std::string_view popup) const;
  // Selects the pop-up's item of no change.
  void selectNoChange(std::string_view popup);
  bool isOn(std::string_view check) const;
  void setOn(std::string_view check, bool on);
  int selectedRow(std::string_view matrix) const;

 private:
  template <typename T>
  void requireOutlet(const char* name) const;
  // The table's value pop-up of that outlet name (std::logic_error for none).
  const ValueScale& scaleOf(std::string_view popup) const;

  AdjustOperations& ops_;
  const AdjustPagesTable& table_;
  std::map<std::string, wizard::Control*, std::less<>> outlets_;
  // Set by Readjust, until the value step is left: only then does Back on
  // the value step return to the result question.
  bool readjusting_ = false;
};

// The head and group choice steps of the firing and alignment pages: the
// first choice in order whose bit is clear among the required ones.
int firstNotDone(int done, int required);

}  // namespace vemra::mainte
