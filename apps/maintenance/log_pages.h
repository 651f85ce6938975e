// The printer log page set: the operator picks a folder, the page checks
// that the log file can be created there, then fetches the printer's raw log
// into that file, off the window's thread, with a progress bar. The file is
// named after part of the printer's serial number and the UTC date and time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"
#include "platform/staged_file.h"

namespace vemra::mainte {

// Blocks the progress bar counts to.
inline constexpr int kLogProgressMaximum = 42001;

// "Vemra_xxxx<serial part>_<yyMMdd_HHmm in UTC>.log": the serial part is
// characters 5 to 8 of a serial number of at least 13 characters, else empty.
std::string logFileName(std::string_view serial, std::chrono::system_clock::time_point now);
// Makes the log's file, new and empty, staged in the folder for writing:
// whether that worked (not for a name already taken, a link included). The
// log is written into the file handed over and takes the name only whole,
// and only while nothing else has taken it.
bool isCreateFile(const std::string& path, std::unique_ptr<platform::StagedFile>& file);

class LogPages : public wizard::NSWizardPages {
 public:
  // documents: the folder the page offers first.
  LogPages(MaintenanceOperations& operations, std::string documents)
      : ops_(operations), documents_(std::move(documents)) {}

  const std::string& logPath() const { return logPath_; }
  // True while the log is fetched: the window must not go meanwhile.
  bool transferring() const { return transfer_ != nullptr; }
  // The window's close was asked for while the log is fetched: the page says
  // that the window closes when the log has been saved.
  void closeAsked();

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  // Every button off while the log is fetched; else the maintenance rule.
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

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
  // The transfer has ended; closeMayFollow when the log was saved: a window
  // close asked for meanwhile goes ahead then, and is dropped after a
  // failure, which the window stays to show.
  virtual void transferEnded(bool /*closeMayFollow*/) {}

 private:
  // Starts the fetch on a thread of its own, every button off while it runs.
  void startTransfer();
  void transferDone(int result);
  const wizard::StringTable& strings() const { return _sheet->services().strings; }

  MaintenanceOperations& ops_;
  std::string documents_;
  std::string logPath_;
  std::unique_ptr<platform::StagedFile> logFile_;  // made by the folder step's check, written by the transfer
  std::unique_ptr<wizard::RunningWork> transfer_;
  bool closeAsked_ = false;
};

}  // namespace vemra::mainte
