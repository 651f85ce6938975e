// The maintenance program's application logic over the wizard programs'
// shared delegate: it keeps the main page and turns page codes into the
// menus' page sets, the network page set with the printer's setting read
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "apps/maintenance/main_pages.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/wizard_delegate.h"

namespace vemra::mainte {

// Makes the page set of a menu's page code; assign is the printer's IP
// address assignment setting, read before the network page set is made.
using PageSetMaker = std::function<std::shared_ptr<wizard::NSWizardPages>(std::uint8_t assign)>;
using PageSetMakers = std::map<int, PageSetMaker>;

class AppDelegate final : public wizard::WizardDelegate {
 public:
  AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services, wizard::ButtonPanel& buttons,
              MaintenanceOperations& operations, std::shared_ptr<wizard::NSWizardPages> mainPages,
              PageSetMakers makers, std::function<void()> terminate);

  // -1 the kept main page; a menu's code a new page set of that menu; any
  // other code clears the host view.
  void setWizardPages(int code) override;

  wizard::NSWizardPages& mainPages() const { return *mainPages_; }

 private:
  MaintenanceOperations& ops_;
  std::shared_ptr<wizard::NSWizardPages> mainPages_;
  PageSetMakers makers_;
};

}  // namespace vemra::mainte
