// The wizard sheet and the base rules of page sets: which buttons a step
// offers and where each button leads.
#include "apps/wizard/wizard_sheet.h"

namespace vemra::wizard {

// Shows one page set at a time in a host view and moves through its steps. A button press goes
// from the sheet to the current page set, which changes the step through _tab and reports back
// through the sheet's callback: a value of 0 or more is a button mask, a negative one a page code.
// A page set needs its sheet before its view loads, because reports made without a sheet are
// dropped; setPages keeps that order.
NSWizardSheet::NSWizardSheet(WizardHost& view, const WizardServices& services, Callback callback,
                             std::function<void()> terminate)
    : _view(view), _services(services), _callback(std::move(callback)), _terminate(std::move(terminate)) {}

NSWizardSheet::~NSWizardSheet() {
  if (_pages) {
    _view.removePages(*_pages);
    _pages->setInWindow(false);
  }
}

void NSWizardSheet::runCallback(int value) const {
  if (_callback) _callback(value);
}

void NSWizardSheet::setPages(std::shared_ptr<NSWizardPages> pages) {
  // Setting the current page set again does nothing: no viewWillAppear and no new button report.
  if (pages == _pages) return;
  if (_pages) {
    // The old set leaves before the new one is prepared, so the host view never holds two.
    _view.removePages(*_pages);
    _pages->setInWindow(false);
    _pages.reset();
  }
  if (pages) {
    pages->setSheet(this);
    pages->loadViewIfNeeded();
    pages->viewWillAppear();
    _view.addPages(*pages);
    pages->setInWindow(true);
    _pages = std::move(pages);
  }
  // Comes after _pages is assigned, so a callback that asks the sheet for its pages finds the new
  // set.
  if (_pages) _pages->adjustWizardButton();
}

void NSWizardSheet::selectPage(int step, bool check) {
  if (_pages) _pages->selectPage(step, check);
}

void NSWizardSheet::action(int button) {
  // The page set may replace itself through the callback: keep it alive
  // until its handler returns.
  if (auto pages = _pages) pages->actionWizardButton(button, pages->page());
}

void NSWizardSheet::actionBackButton() { action(kButtonBack); }
void NSWizardSheet::actionNextButton() { action(kButtonNext); }
void NSWizardSheet::actionFinishButton() { action(kButtonFinish); }
void NSWizardSheet::actionCloseButton() { action(kButtonClose); }

void NSWizardSheet::terminate() const {
  if (_terminate) _terminate();
}

// ---- NSWizardPages ----

void NSWizardPages::loadViewIfNeeded() {
  if (_loaded) return;
  // Set before loading, so a nested call returns at once instead of loading twice.
  _loaded = true;
  loadView();
  viewDidLoad();
}

void NSWizardPages::viewDidLoad() {
  setLanguage();
  startPage(page());
}

void NSWizardPages::runCallback(int value) const {
  if (_sheet) _sheet->runCallback(value);
}

int NSWizardPages::page() const { return _tab ? _tab->selected() : 0; }

int NSWizardPages::pageMax() const { return (_tab ? _tab->count() : 1) - 1; }

void NSWizardPages::selectPage(int step, bool check) {
  if (check) {
    // With check, the step being left can refuse and nothing changes; without it, neither stopPage
    // nor startPage runs.
    if (!stopPage(page())) return;
    if (_tab) _tab->select(step);
    startPage(page());
  } else if (_tab) {
    _tab->select(step);
  }
  adjustWizardButton();
}

void NSWizardPages::startPage(int) {}

bool NSWizardPages::stopPage(int) { return true; }

void NSWizardPages::adjustWizardButton() {
  // Close always; Back past the first step; Next before the last step and
  // Finish on it (signed comparisons, so a one-step set reports 9).
  const int p = page();
  const int n = pageMax() + 1;
  // 5 is Close and Next; adding 4 on the last step turns Next (4) into Finish (8). Three steps
  // report 5, 7 and 11.
  runCallback(5 + 2 * (p > 0) + 4 * (p >= n - 1));
}

void NSWizardPages::actionWizardButton(int button, int) {
  const int p = page();
  switch (button) {
    case kButtonClose:
      if (_sheet) _sheet->terminate();
      break;
    case kButtonBack:
      if (_tab && p > 0) _tab->select(p - 1);
      adjustWizardButton();
      break;
    case kButtonNext:
      if (!stopPage(p)) return;
      // On the last step the selection stays, and that step is started again.
      if (_tab && p < pageMax()) _tab->select(p + 1);
      startPage(page());
      adjustWizardButton();
      break;
    case kButtonFinish:
      stopPage(p);  // what Finish does beyond this is the subclass's
      break;
    default:
      break;
  }
}

void NSWizardPages::adjustWizardButtonEx() { runCallback(kButtonClose | kButtonBack | kButtonNext); }

void NSWizardPages::actionWizardButtonEx(int button, int step) {
  switch (button) {
    case kButtonClose:
      if (_sheet) _sheet->terminate();
      break;
    case kButtonBack:
      if (step <= 0) {
        runCallback(kMainPageCode);
      } else {
        selectPage(step - 1, false);
      }
      break;
    case kButtonNext:
      if (step < pageMax()) {
        // Differs from Back, which passes false and so can leave a step that stopPage would hold.
        selectPage(step + 1, true);
      } else if (stopPage(step)) {
        runCallback(kMainPageCode);
      }
      break;
    case kButtonFinish:
      if (stopPage(page())) runCallback(kMainPageCode);
      break;
    default:
      break;
  }
}

}  // namespace vemra::wizard
