// Page codes to page sets.
#include "apps/maintenance/app_delegate.h"

namespace vemra::mainte {

// Turns a page code into the page set the sheet shows. The main page set is one kept object handed
// out again on each return, while a menu code runs its maker for a new set. A code without a maker
// passes a null pointer to setPages.
AppDelegate::AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services,
                         wizard::ButtonPanel& buttons, MaintenanceOperations& operations,
                         std::shared_ptr<wizard::NSWizardPages> mainPages, PageSetMakers makers,
                         std::function<void()> terminate)
    : WizardDelegate(view, services, buttons, std::move(terminate)),
      ops_(operations),
      mainPages_(std::move(mainPages)),
      makers_(std::move(makers)) {}

void AppDelegate::setWizardPages(int code) {
  std::shared_ptr<wizard::NSWizardPages> pages;
  if (code == wizard::kMainPageCode) {
    pages = mainPages_;
  } else if (const auto maker = makers_.find(code); maker != makers_.end()) {
    std::uint8_t assign = 0;
    if (code == kNetworkPageCode) {
      // A failed read alerts and returns before setPages, so the current page set stays.
      if (const int result = ops_.getAssign(assign); result != 0) {
        ops_.showAlert(result);
        return;
      }
    }
    pages = maker->second(assign);
  }
  sheet()->setPages(std::move(pages));
}

}  // namespace vemra::mainte
