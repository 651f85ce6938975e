// The firmware update wizard's six steps: package, package version, printer,
// component lists, restart, result. Leaving a step checks the package, the
// printer's model and versions, or sends the firmware; a refusal shows an
// alert and stays, a failed or needless update ends on the result step. The
// firmware is sent off the window's thread: the list step shows that sending
// is under way and is left when it has ended.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "apps/firmup/firmup_operations.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::firmup {

enum Step : int { kStepPackage, kStepVersion, kStepPrinter, kStepList, kStepRestart, kStepResult };

// The open panel: one existing file of the package type, starting where the
// given path points; none when the operator cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<std::string> chooseFile(const std::string& start) = 0;
};

class MainPages : public wizard::NSWizardPages {
 public:
  MainPages(FirmUpOperations& operations, FileChooser& chooser);

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

  void push1Browse();
  // Refills the printer pop-up; with Shift and Control held, demo mode first.
  void push3Search(bool shiftAndControl);
  void push5Confirm() { adjustWizardButton(); }
  // Ends on the result step with the key's text; with next, Close and Next
  // let the operator start again, else only Finish is offered.
  void setFinishInfo(Ids key, bool next);
  // True while the firmware goes to the printer: the window must not go meanwhile.
  bool transferring() const { return transfer_ != nullptr; }
  // The window's close was asked for while the firmware goes: the page says
  // that the window closes when sending ends, and what is then left undone.
  void closeAsked();

  // Outlets, by step.
  wizard::TextControl* label1A = nullptr;
  wizard::TextControl* text1File = nullptr;
  wizard::TextControl* button1Browse = nullptr;
  wizard::TextControl* label2A = nullptr;
  wizard::TextControl* label2B = nullptr;
  wizard::TextControl* label2C = nullptr;
  wizard::TextControl* label2D = nullptr;
  wizard::TextControl* label3A = nullptr;
  wizard::TextControl* label3B = nullptr;
  wizard::TextControl* label3C = nullptr;
  wizard::PopupControl* popup3Printer = nullptr;
  wizard::TextControl* button3Search = nullptr;
  wizard::TextControl* label4A = nullptr;
  wizard::TextControl* label4B = nullptr;
  wizard::TextControl* label4C = nullptr;
  wizard::TextControl* label4List = nullptr;
  wizard::TextControl* label4Vers = nullptr;
  wizard::TextControl* label4Send = nullptr;         // shown while the firmware is sent
  wizard::ProgressControl* progress4Send = nullptr;  // a busy indicator meanwhile
  wizard::TextControl* label5A = nullptr;
  wizard::TextControl* label5B = nullptr;
  wizard::TextControl* label5C = nullptr;
  wizard::TextControl* label5D = nullptr;
  wizard::CheckControl* check5Confirm = nullptr;
  wizard::TextControl* label6A = nullptr;

 protected:
  // The transfer has ended; closeMayFollow when the firmware went: a window
  // close asked for meanwhile goes ahead then, and is dropped after a failure,
  // which the window stays to show.
  virtual void transferEnded(bool /*closeMayFollow*/) {}

 private:
  // Starts the update (maintenance-mode request and transfer) on a thread of
  // its own, every button off while it runs; the step stays until it ends.
  void startTransfer();
  void showSending(bool sending);
  // Leaves the list step as the update's result says.
  void transferDone(UpdateResult result);
  bool leavePrinterStep();
  // Whether the wizard moves on after the update; else where it goes instead.
  bool judgeUpdate(const UpdateResult& result);
  bool leaveRestartStep();
  void fillLists();

  FirmUpOperations& ops_;
  FileChooser& chooser_;
  std::unique_ptr<wizard::RunningWork> transfer_;
  bool closeAsked_ = false;
};

}  // namespace vemra::firmup
