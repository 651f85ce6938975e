// What the application delegates of the wizard programs share: the sheet
// made at launch, the window's four buttons forwarded to it, and button masks
// that disable every button at once and take effect later on the main queue,
// in the order the pages reported them. Each program says which page set a
// page code shows and what a mask makes of its buttons.
#pragma once

#include <functional>
#include <memory>

#include "apps/wizard/wizard_sheet.h"

namespace vemra::wizard {

class WizardDelegate {
 public:
  WizardDelegate(WizardHost& view, const WizardServices& services, ButtonPanel& buttons,
                 std::function<void()> terminate);
  virtual ~WizardDelegate() = default;
  WizardDelegate(const WizardDelegate&) = delete;
  WizardDelegate& operator=(const WizardDelegate&) = delete;

  // Creates the sheet and shows the main page.
  void applicationDidFinishLaunching();
  void applicationWillTerminate() {}

  void pushClose();
  void pushBack();
  void pushNext();
  void pushFinish();
  // The window button of a mask bit.
  void pushButton(int bit);

  // A page code shows its page set; a button mask disables every button at
  // once and is applied later on the main queue, in the order reported.
  void wizardCallback(int value);
  virtual void setWizardPages(int code) = 0;
  void setWizardButton(int mask) { buttons_.setButtonMask(mask); }

  NSWizardSheet* sheet() const { return sheet_.get(); }

 protected:
  const WizardServices& services() const { return services_; }

 private:
  WizardHost& view_;
  const WizardServices& services_;
  ButtonPanel& buttons_;
  std::function<void()> terminate_;
  std::unique_ptr<NSWizardSheet> sheet_;
};

}  // namespace vemra::wizard
