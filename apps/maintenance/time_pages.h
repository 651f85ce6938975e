// The printer clock page set: shows the computer's clock, ticking, and sets
// the printer's clock to the computer's time when the operator moves on.
#pragma once

#include <memory>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/maintenance/schedule_times.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

class TimePages : public wizard::NSWizardPages {
 public:
  explicit TimePages(MaintenanceOperations& operations) : ops_(operations) {}


  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  void actionWizardButton(int button, int step) override { actionWizardButtonEx(button, step); }

  // Outlets.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::TextControl* label1Time = nullptr;
  wizard::TextControl* text1Time = nullptr;
  wizard::TextControl* label1Note = nullptr;
  wizard::TextControl* label1Message = nullptr;
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Message = nullptr;

 private:
  MaintenanceOperations& ops_;
  std::unique_ptr<ClockDisplay> clock_;
};

}  // namespace vemra::mainte
