// The firmware update program's application logic: the wizard's one page
// set, and button masks made into the window's buttons, where Finish takes
// the place of Next on the last step.
#pragma once

#include <functional>
#include <memory>

#include "apps/wizard/wizard_delegate.h"

namespace vemra::firmup {

// What a button mask makes of the window's four buttons.
struct ButtonStates {
  bool closeEnabled;
  bool backEnabled;
  bool nextShown;  // else Finish is shown in its place
  bool nextEnabled;
  bool operator==(const ButtonStates&) const = default;
};
ButtonStates buttonStates(int mask);

class ButtonPanel {
 public:
  virtual ~ButtonPanel() = default;
  virtual void setButtons(const ButtonStates& states) = 0;
};

using PageSetMaker = std::function<std::shared_ptr<wizard::NSWizardPages>()>;

class AppDelegate final : public wizard::WizardDelegate {
 public:
  AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services, ButtonPanel& buttons,
              PageSetMaker makeMainPages, std::function<void()> terminate);

  // -1 a new wizard; any other code clears the host view.
  void setWizardPages(int code) override;
  void setWizardButton(int mask) override;

 private:
  ButtonPanel& buttons_;
  PageSetMaker makeMainPages_;
};

}  // namespace vemra::firmup
