// The printer log page set: the operator picks a folder, the page checks
// that the log file can be created there, then fetches the printer's raw log
// into it with a progress bar. The file is named after part of the printer's
// serial number and the UTC date and time.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// Blocks the progress bar counts to.
inline constexpr int kLogProgressMaximum = 42001;

// "Vemra_xxxx<serial part>_<yyMMdd_HHmm in UTC>.log": the serial part is
// characters 5 to 8 of a serial number of at least 13 characters, else empty.
std::string logFileName(std::string_view serial, std::chrono::system_clock::time_point now);
// Creates the file, new and empty, and closes it: whether that worked (not
// for a name already taken, a link included).
bool isCreateFile(const std::string& path);

class LogPages : public wizard::NSWizardPages {
 public:
  // documents: the folder the page offers first.
  LogPages(MaintenanceOperations& operations, std::string documents)
      : ops_(operations), documents_(std::move(documents)) {}

  const std::string& logPath() const { return logPath_; }
  // True while the log is fetched: the window must not go meanwhile.
  bool transferring() const { return transferring_; }

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  void actionWizardButton(int button, int step) override { actionWizardButtonEx(button, step); }

  // Outlets.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::TextControl* label1Message = nullptr;
  wizard::FieldControl* text1File = nullptr;
  wizard::TextControl* button1Browse = nullptr;
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Message = nullptr;
  wizard::ProgressControl* progress2Log = nullptr;

 protected:
  void viewDidLoad() override;
  // The transfer has ended: a window close asked for meanwhile can go ahead.
  virtual void transferEnded() {}

 private:
  void transfer();
  const wizard::StringTable& strings() const { return _sheet->services().strings; }

  MaintenanceOperations& ops_;
  std::string documents_;
  std::string logPath_;
  bool transferring_ = false;
};

}  // namespace vemra::mainte
