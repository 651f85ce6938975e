// Page codes to page sets, button masks to buttons.
#include "apps/maintenance/app_delegate.h"

namespace vemra::mainte {

AppDelegate::AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services, ButtonPanel& buttons,
                         MaintenanceOperations& operations, std::shared_ptr<wizard::NSWizardPages> mainPages,
                         PageSetMakers makers, std::function<void()> terminate)
    : view_(view),
      services_(services),
      buttons_(buttons),
      ops_(operations),
      mainPages_(std::move(mainPages)),
      makers_(std::move(makers)),
      terminate_(std::move(terminate)) {}

void AppDelegate::applicationDidFinishLaunching() {
  sheet_ = std::make_unique<wizard::NSWizardSheet>(
      view_, services_, [this](int value) { wizardCallback(value); }, terminate_);
  setWizardPages(wizard::kMainPageCode);
}

void AppDelegate::pushClose() { sheet_->actionCloseButton(); }
void AppDelegate::pushBack() { sheet_->actionBackButton(); }
void AppDelegate::pushNext() { sheet_->actionNextButton(); }
void AppDelegate::pushFinish() { sheet_->actionFinishButton(); }

void AppDelegate::wizardCallback(int value) {
  if (value < 0) {
    setWizardPages(value);
    return;
  }
  // Nothing can be pressed until the page's work has returned to the loop;
  // one queued call per mask keeps them in the order they were reported.
  setWizardButton(0);
  services_.mainQueue.post([this, value] { setWizardButton(value); });
}

void AppDelegate::setWizardPages(int code) {
  std::shared_ptr<wizard::NSWizardPages> pages;
  if (code == wizard::kMainPageCode) {
    pages = mainPages_;
  } else if (const auto maker = makers_.find(code); maker != makers_.end()) {
    std::uint8_t assign = 0;
    if (code == kNetworkPageCode) {
      if (const int result = ops_.getAssign(assign); result != 0) {
        ops_.showAlert(result);
        return;
      }
    }
    pages = maker->second(assign);
  }
  sheet_->setPages(std::move(pages));
}

void AppDelegate::setWizardButton(int mask) { buttons_.setButtonMask(mask); }

}  // namespace vemra::mainte
