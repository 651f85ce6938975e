// The wizard framework of the desktop programs: a sheet that shows one page
// set at a time in a host view, and the base of page sets whose steps are the
// pages of a step view. The sheet tells the application which wizard buttons
// to offer and which page set to show through one integer callback, and
// forwards the buttons to the current page set.
#pragma once

#include <functional>
#include <memory>

#include "apps/wizard/services.h"

namespace vemra::wizard {

// Bits of a button mask (a callback value of 0 or more).
enum WizardButton : int { kButtonClose = 1, kButtonBack = 2, kButtonNext = 4, kButtonFinish = 8 };
// Page code of the application's main page (a negative callback value).
inline constexpr int kMainPageCode = -1;

class NSWizardPages;

// The host view: where the current page set's view is shown.
class WizardHost {
 public:
  virtual ~WizardHost() = default;
  virtual void addPages(NSWizardPages& pages) = 0;
  virtual void removePages(NSWizardPages& pages) = 0;
};

// The window's Close, Back, Next and Finish buttons; what a button mask
// makes of them is the program's.
class ButtonPanel {
 public:
  virtual ~ButtonPanel() = default;
  virtual void setButtonMask(int mask) = 0;
};

// The steps of a page set, one page each, shown one at a time and without tabs.
class WizardSteps {
 public:
  virtual ~WizardSteps() = default;
  virtual int count() const = 0;
  virtual int selected() const = 0;
  virtual void select(int step) = 0;
};

class NSWizardSheet {
 public:
  using Callback = std::function<void(int)>;

  // terminate ends the application (the Close button).
  NSWizardSheet(WizardHost& view, const WizardServices& services, Callback callback,
                std::function<void()> terminate);
  NSWizardSheet(const NSWizardSheet&) = delete;
  NSWizardSheet& operator=(const NSWizardSheet&) = delete;
  ~NSWizardSheet();

  // A button mask (0 or more) or a page code (negative) for the application.
  void runCallback(int value) const;
  // Shows the page set in the host view in place of the current one; none
  // clears the host view and leaves the buttons as they are.
  void setPages(std::shared_ptr<NSWizardPages> pages);
  NSWizardPages* pages() const { return _pages.get(); }
  void selectPage(int step, bool check);
  void actionBackButton();
  void actionNextButton();
  void actionFinishButton();
  void actionCloseButton();
  void terminate() const;
  const WizardServices& services() const { return _services; }

 private:
  void action(int button);

  WizardHost& _view;
  const WizardServices& _services;
  std::shared_ptr<NSWizardPages> _pages;
  Callback _callback;
  std::function<void()> _terminate;
};

// Base of a page set. The widget layer loads the view (loadView: the controls,
// the step view in _tab); the logic lives in the hooks below.
class NSWizardPages {
 public:
  virtual ~NSWizardPages() = default;

  // Loads the view once: loadView, then viewDidLoad.
  void loadViewIfNeeded();
  bool isViewLoaded() const { return _loaded; }
  // True while the view is shown in the sheet's host view.
  bool isInWindow() const { return _inWindow; }
  void setInWindow(bool inWindow) { _inWindow = inWindow; }
  // Called each time the view is about to be shown.
  virtual void viewWillAppear() {}

  virtual void setSheet(NSWizardSheet* sheet) { _sheet = sheet; }
  NSWizardSheet* sheet() const { return _sheet; }
  // Puts the texts of the keys into the controls.
  virtual void setLanguage() {}
  // Current step and last step.
  virtual int page() const;
  virtual int pageMax() const;
  virtual void selectPage(int step, bool check);
  // A step has become current.
  virtual void startPage(int step);
  // A step is about to be left forward; false keeps the wizard on it.
  virtual bool stopPage(int step);
  // Reports the current step's buttons through the sheet.
  virtual void adjustWizardButton();
  virtual void actionWizardButton(int button, int step);
  // The maintenance wizards' rule: Close, Back and Next on every step, Back on
  // the first step and Next or Finish past the last one lead to the main page.
  virtual void adjustWizardButtonEx();
  virtual void actionWizardButtonEx(int button, int step);

  WizardSteps* _tab = nullptr;

 protected:
  // Builds the controls and sets _tab; nothing in plain page sets.
  virtual void loadView() {}
  // After loading: texts, then the start of the selected step.
  virtual void viewDidLoad();
  void runCallback(int value) const;

  NSWizardSheet* _sheet = nullptr;

 private:
  bool _loaded = false;
  bool _inWindow = false;
};

}  // namespace vemra::wizard
