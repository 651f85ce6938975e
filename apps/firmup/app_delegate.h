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

using PageSetMaker = std::function<std::shared_ptr<wizard::NSWizardPages>()>;

class AppDelegate final : public wizard::WizardDelegate {
 public:
  // buttons shows a mask as buttonStates says.
  AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services, wizard::ButtonPanel& buttons,
              PageSetMaker makeMainPages, std::function<void()> terminate);

  // -1 a new wizard; any other code clears the host view.
  void setWizardPages(int code) override;

 private:
  PageSetMaker makeMainPages_;
};

}  // namespace vemra::firmup
