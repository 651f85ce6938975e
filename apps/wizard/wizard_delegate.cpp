// The shared part of the wizard programs' application delegates.
#include "apps/wizard/wizard_delegate.h"

namespace vemra::wizard {

WizardDelegate::WizardDelegate(WizardHost& view, const WizardServices& services, ButtonPanel& buttons,
                               std::function<void()> terminate)
    : view_(view), services_(services), buttons_(buttons), terminate_(std::move(terminate)) {}

void WizardDelegate::applicationDidFinishLaunching() {
  sheet_ = std::make_unique<NSWizardSheet>(view_, services_, [this](int value) { wizardCallback(value); }, terminate_);
  setWizardPages(kMainPageCode);
}

void WizardDelegate::pushClose() { sheet_->actionCloseButton(); }
void WizardDelegate::pushBack() { sheet_->actionBackButton(); }
void WizardDelegate::pushNext() { sheet_->actionNextButton(); }
void WizardDelegate::pushFinish() { sheet_->actionFinishButton(); }

void WizardDelegate::pushButton(int bit) {
  switch (bit) {
    case kButtonClose: pushClose(); break;
    case kButtonBack: pushBack(); break;
    case kButtonNext: pushNext(); break;
    case kButtonFinish: pushFinish(); break;
    default: break;
  }
}

void WizardDelegate::wizardCallback(int value) {
  if (value < 0) {
    setWizardPages(value);
    return;
  }
  // Nothing can be pressed until the page's work has returned to the loop;
  // one queued call per mask keeps them in the order they were reported.
  setWizardButton(0);
  services_.mainQueue.post([this, value] { setWizardButton(value); });
}

}  // namespace vemra::wizard
