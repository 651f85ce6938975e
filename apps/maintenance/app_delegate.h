// The maintenance program's application logic: it creates the wizard sheet,
// keeps the main page, turns page codes into page sets and button masks into
// the states of the window's four buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// The window's Close, Back, Next and Finish buttons: each enabled by its bit.
class ButtonPanel {
 public:
  virtual ~ButtonPanel() = default;
  virtual void setButtonMask(int mask) = 0;
};

// Makes the page set of a menu's page code; assign is the printer's IP
// address assignment setting, read before the network page set is made.
using PageSetMaker = std::function<std::shared_ptr<wizard::NSWizardPages>(std::uint8_t assign)>;
using PageSetMakers = std::map<int, PageSetMaker>;

// Page code of the network settings, whose page set needs the setting first.
inline constexpr int kNetworkPageCode = -11;

class AppDelegate {
 public:
  AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services, ButtonPanel& buttons,
              MaintenanceOperations& operations, std::shared_ptr<wizard::NSWizardPages> mainPages,
              PageSetMakers makers, std::function<void()> terminate);

  // Creates the sheet and shows the main page.
  void applicationDidFinishLaunching();
  void applicationWillTerminate() {}

  void pushClose();
  void pushBack();
  void pushNext();
  void pushFinish();

  // A page code shows its page set; a button mask disables every button at
  // once and is applied later on the main queue, in the order reported.
  void wizardCallback(int value);
  void setWizardPages(int code);
  void setWizardButton(int mask);

  wizard::NSWizardSheet* sheet() const { return sheet_.get(); }
  wizard::NSWizardPages& mainPages() const { return *mainPages_; }

 private:
  wizard::WizardHost& view_;
  const wizard::WizardServices& services_;
  ButtonPanel& buttons_;
  MaintenanceOperations& ops_;
  std::shared_ptr<wizard::NSWizardPages> mainPages_;
  PageSetMakers makers_;
  std::function<void()> terminate_;
  std::unique_ptr<wizard::NSWizardSheet> sheet_;
};

}  // namespace vemra::mainte
