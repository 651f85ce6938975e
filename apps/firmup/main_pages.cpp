// The firmware update wizard's step rules.
#include "apps/firmup/main_pages.h"

#include "apps/firmup/version_text.h"
#include "apps/wizard/localize.h"

namespace vemra::firmup {
namespace {

using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// Controls may be null, here and throughout the class; a missing one is skipped.
void setText(wizard::TextControl* control, const std::string& text) {
  if (control) control->setText(text);
}

}  // namespace

MainPages::MainPages(FirmUpOperations& operations, FileChooser& chooser) : ops_(operations), chooser_(chooser) {}

void MainPages::setLanguage() {
  const auto& strings = ops_.strings();
  const auto put = [&](wizard::TextControl* control, Ids key) {
    wizard::localizeControl(control, strings, idsKey(key));
  };
  put(label1A, Ids::IDS_FSEL_1);
  put(button1Browse, Ids::IDS_FSEL_FILE);
  put(label2B, Ids::IDS_FIRST_3);
  put(label2C, Ids::IDS_FIRST_4);
  // Three texts go into this one label.
  wizard::localizeControlTriple(label2D, strings, idsKey(Ids::IDS_FIRST_5), idsKey(Ids::IDS_FIRST_6),
                                idsKey(Ids::IDS_FIRST_8));
  put(label3A, Ids::IDS_PSEL_1);
  put(label3B, Ids::IDS_PSEL_2);
  put(label3C, Ids::IDS_PSEL_3);
  put(button3Search, Ids::IDS_BTN_RESCAN);
  put(label4A, Ids::IDS_1TIME_1);
  put(label4B, Ids::IDS_RESTART_MANUAL);
  put(label4C, Ids::IDS_NOTE_XP);
  put(label5A, Ids::IDS_FIRMUP3_1);
  put(label5B, Ids::IDS_FIRMUP3_2);
  put(label5C, Ids::IDS_FIRMUP3_3);
  put(label5D, Ids::IDS_FIRMUP3_4);
  put(check5Confirm, Ids::IDS_CHECK_DONE);
}

void MainPages::startPage(int step) {
  switch (step) {
    case kStepVersion: {
      // getFileVersion also stores the package versions that the printer, list and restart steps
      // compare with, so this step has to start before them.
      const VersionParts v = versionParts(ops_.getFileVersion());
      setText(label2A, formatNumbers(ops_.text(Ids::IDS_FIRST_1), {v.major, v.minor, v.build}));
      break;
    }
    case kStepPrinter: push3Search(false); break;
    case kStepList: fillLists(); break;
    case kStepRestart:
      // Cleared on every entry, which keeps Next off until the operator ticks it again.
      if (check5Confirm) check5Confirm->setOn(false);
      break;
    // setFinishInfo writes other outcomes into this same label.
    case kStepResult: setText(label6A, ops_.text(Ids::IDS_SUCCESS)); break;
    default: break;
  }
}

// True lets the wizard leave the step. False means it stays, or that this class changes the page
// itself.
bool MainPages::stopPage(int step) {
  switch (step) {
    case kStepPackage:
      // Without the text control the path is empty, which checkFile refuses as NoPath.
      ops_.setFirmFile(text1File ? text1File->text() : std::string());
      if (ops_.checkFile()) return true;
      ops_.showAlert(kBadPackage);
      return false;
    case kStepPrinter: return leavePrinterStep();
    case kStepList:
      // Left when the transfer has ended.
      startTransfer();
      return false;
    case kStepRestart: return leaveRestartStep();
    default: return true;
  }
}

bool MainPages::leavePrinterStep() {
  const int selected = popup3Printer ? popup3Printer->selectedIndex() : -1;
  if (selected < 0) return false;  // Next is off without a printer
  ops_.setPrinter(popup3Printer->itemTitle(selected));
  int code = ops_.checkQzxSuppert();
  // Versions are asked for only once the model is accepted.
  if (code == 0) code = ops_.getFirmVersion();
  // The unsupported model has to be caught before the next test: getCommunicationErrorString has a
  // key for every nonzero code without an operation key, so -231 would end the wizard as a
  // communication error.
  if (getOperationErrorString(code) || code == kUnsupportedPrinter) {
    ops_.showAlert(code);
    return false;
  }
  if (const auto key = getCommunicationErrorString(code)) {
    setFinishInfo(*key, true);
    return false;
  }
  if (ops_.checkFirmVersion()) return true;
  // Nothing is older, so the run ends here without an error, and without the Next button that
  // leads to another try.
  setFinishInfo(Ids::IDS_ALREADY400, false);
  return false;
}

void MainPages::startTransfer() {
  // One transfer at a time: transfer_ is set from here until transferDone, and the button handling
  // checks it too.
  if (transfer_) return;
  closeAsked_ = false;
  runCallback(0);
  showSending(true);
  // Written by the work, read once it has ended. A work that ended by an
  // exception leaves a failed transfer, never a success.
  auto result = std::make_shared<UpdateResult>(UpdateResult{-1, true});
  // The work and the end callback share ownership of result, so it lives as long as either needs
  // it. The callback ignores its int and reads result instead, because the code alone does not
  // tell whether the transfer had begun. ops_ must outlive the work.
  transfer_ = _sheet->services().background.start(
      [&ops = ops_, result](const wizard::BackgroundWork::Report&) {
        *result = ops.updateFirm();
        return result->code;
      },
      nullptr, [this, result](int) { transferDone(*result); });
}

void MainPages::showSending(bool sending) {
  // The step's "click Next" gives way to what is under way.
  if (label4B) label4B->setHidden(sending);
  setText(label4Send, sending ? ops_.text(Ids::IDS_FIRM_SENDING) : std::string());
  if (label4Send) label4Send->setHidden(!sending);
  if (progress4Send) {
    // The transfer is one call that tells nothing until it returns: a busy
    // indicator, not a count.
    progress4Send->setMaximum(0);
    progress4Send->setValue(0);
    progress4Send->setHidden(!sending);
  }
}

void MainPages::closeAsked() {
  // A second request during the same transfer changes nothing; startTransfer clears the flag for
  // the next one.
  if (!transfer_ || closeAsked_) return;
  closeAsked_ = true;
  setText(label4Send, ops_.text(Ids::IDS_FIRM_SENDING) + "\n\n" + ops_.text(Ids::IDS_FIRM_CLOSE_LATER));
}

void MainPages::transferDone(UpdateResult result) {
  // Reset first: while transfer_ is set, adjustWizardButton turns every button off.
  transfer_.reset();
  showSending(false);
  const bool passed = judgeUpdate(result);
  if (passed) {
    if (_tab) _tab->select(kStepRestart);
    // startPage clears the confirmation box before adjustWizardButton reads it, so the restart
    // step opens with its buttons off.
    startPage(kStepRestart);
    adjustWizardButton();
  }
  transferEnded(passed);
}

// Code 1 before the transfer shows an alert and stays on the list; code 1 from the transfer ends
// on the result step with IDS_ERR_MAINTE. The preset {-1, true} of a work that threw ends there
// with IDS_ERR_COMMU_1.
bool MainPages::judgeUpdate(const UpdateResult& result) {
  if (result.code == 0) return true;
  // Before anything was sent, a refusal can be dealt with and tried again;
  // a transfer that failed ends the run with what went wrong.
  if (!result.transfer && getOperationErrorString(result.code)) {
    ops_.showAlert(result.code);
    adjustWizardButton();  // the step's buttons again
    return false;
  }
  // A failed transfer needs getErrorString, because getCommunicationErrorString gives no key for
  // operation codes.
  const auto key = result.transfer ? getErrorString(result.code) : getCommunicationErrorString(result.code);
  setFinishInfo(key.value_or(Ids::IDS_ERR_COMMU_1), true);
  return false;
}

bool MainPages::leaveRestartStep() {
  // Demo mode sent nothing, and reading the versions again would only give the fixed demo version.
  if (ops_.getDemoMode()) return true;
  const int code = ops_.getFirmVersion();
  if (getOperationErrorString(code)) {
    ops_.showAlert(code);
    return false;
  }
  // The versions are read anew from the printer, so a single component still older than the
  // package makes the update count as failed.
  if (code != 0 || ops_.checkFirmVersion()) {
    setFinishInfo(Ids::IDS_FAILED, true);
    return false;
  }
  return true;
}

// The two labels must stay level line by line. A heading adds no line break to either text, and
// each component adds one to both: two components give "heading, name, name" beside "empty,
// version, version".
void MainPages::fillLists() {
  std::string list, versions;
  const auto add = [&](Ids heading, const std::vector<ComponentLine>& lines) {
    list += ops_.text(heading);
    for (const ComponentLine& line : lines) {
      list += "\n    " + line.name;
      versions += "\n" + line.versions;
    }
  };
  if (const auto update = ops_.getUpdateFirm(); !update.empty()) add(Ids::IDS_1TIME_2, update);
  if (const auto keep = ops_.getReserveFirm(); !keep.empty()) {
    // The gap goes into both texts, or the kept versions would slip against their names.
    list += "\n\n";
    versions += "\n\n";
    add(Ids::IDS_1TIME_3, keep);
  }
  setText(label4List, list);
  setText(label4Vers, versions);
}

void MainPages::setFinishInfo(Ids key, bool next) {
  setText(label6A, ops_.text(key));
  selectPage(kStepResult, false);
  // This mask replaces the Finish that adjustWizardButton gives the result step;
  // actionWizardButton takes its Next back to the package step.
  if (next) runCallback(kButtonClose | kButtonNext);
}

void MainPages::adjustWizardButton() {
  if (transfer_) {
    runCallback(0);
    return;
  }
  switch (page()) {
    case kStepPrinter:
      runCallback(popup3Printer && popup3Printer->itemCount() > 0 ? kButtonClose | kButtonBack | kButtonNext
                                                                  : kButtonClose | kButtonBack);
      break;
    // Back is not offered here, and even Close waits for the confirmation.
    case kStepRestart: runCallback(check5Confirm && check5Confirm->isOn() ? kButtonClose | kButtonNext : 0); break;
    case kStepResult: runCallback(kButtonFinish); break;
    default: NSWizardPages::adjustWizardButton(); break;
  }
}

void MainPages::actionWizardButton(int button, int step) {
  if (transfer_) return;  // every button is off meanwhile
  // Going back from the list returns to the printer choice, so the printers are looked up again.
  if (button == kButtonBack && page() == kStepList) push3Search(false);
  // Next on the result step comes from setFinishInfo after an error and starts over with the
  // package.
  if (button == kButtonNext && page() == kStepResult) {
    selectPage(kStepPackage, false);
    return;
  }
  // The base class gets Finish as Close.
  NSWizardPages::actionWizardButton(button == kButtonFinish ? kButtonClose : button, step);
}

void MainPages::push1Browse() {
  // When no path comes back, the text stays as it was.
  if (const auto path = chooser_.chooseFile(text1File ? text1File->text() : std::string())) setText(text1File, *path);
}

void MainPages::push3Search(bool shiftAndControl) {
  // Demo mode has to be on before the refill, since getPrinterList then offers just the virtual
  // printer. Nothing here turns it off again.
  if (shiftAndControl) ops_.setDemoMode(true);
  if (popup3Printer) wizard::refillPrinterPopup(*popup3Printer, ops_.getPrinterList());
  // Comes after the refill because Next depends on the number of printers in the popup.
  adjustWizardButton();
}

}  // namespace vemra::firmup
