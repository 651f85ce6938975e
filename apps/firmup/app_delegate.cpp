// The page code to the page set, button masks to buttons.
#include "apps/firmup/app_delegate.h"

namespace vemra::firmup {

// Finish wins over Next: with its bit set, nextShown and nextEnabled are both false even if the
// Next bit is set too. Mask 0 still shows Next, but disabled.
ButtonStates buttonStates(int mask) {
  const bool finish = (mask & wizard::kButtonFinish) != 0;
  return {(mask & wizard::kButtonClose) != 0, (mask & wizard::kButtonBack) != 0, !finish,
          !finish && (mask & wizard::kButtonNext) != 0};
}

AppDelegate::AppDelegate(wizard::WizardHost& view, const wizard::WizardServices& services,
                         wizard::ButtonPanel& buttons, PageSetMaker makeMainPages, std::function<void()> terminate)
    : WizardDelegate(view, services, buttons, std::move(terminate)), makeMainPages_(std::move(makeMainPages)) {}

void AppDelegate::setWizardPages(int code) {
  // An empty maker is handled like an unknown code, since calling an empty std::function would
  // throw.
  sheet()->setPages(code == wizard::kMainPageCode && makeMainPages_ ? makeMainPages_() : nullptr);
}

}  // namespace vemra::firmup
