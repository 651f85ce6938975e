// The printer log page set's logic.
#include "apps/maintenance/log_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "apps/maintenance/error_messages.h"
#include "apps/wizard/localize.h"
#include "apps/wizard/text_categories.h"

namespace vemra::mainte {
namespace {

constexpr int kLogStepFolder = 0;
constexpr int kLogStepTransfer = 1;

}  // namespace

std::string logFileName(std::string_view serial, std::chrono::system_clock::time_point now) {
  const std::string part = serial.size() >= 13 ? std::string(serial.substr(4, 4)) : std::string();
  return "Vemra_xxxx" + part + "_" + wizard::stringWithFormat(now, "yyMMdd_HHmm", wizard::TimeZone::Utc) + ".log";
}

bool isCreateFile(const std::string& path, std::unique_ptr<platform::StagedFile>& file) {
  // A new file only: a log saved under the same name (in the same minute)
  // stays, and a link at the name is not followed.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return false;
  file = std::make_unique<platform::StagedFile>(path.c_str());
  if (file->Descriptor() >= 0) return true;
  file.reset();
  return false;
}

void LogPages::viewDidLoad() {
  if (progress2Log) progress2Log->setMaximum(kLogProgressMaximum);
  NSWizardPages::viewDidLoad();
}

void LogPages::setLanguage() {
  const auto& s = strings();
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_LOG1_1));
  localizeControl(label1Message, s, idsKey(Ids::IDS_LOG1_2));
  localizeControl(button1Browse, s, idsKey(Ids::IDS_BROWSE));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_LOG2_1));
}

void LogPages::startPage(int step) {
  if (step == kLogStepFolder) {
    if (text1File) text1File->setText(documents_);
  } else if (step == kLogStepTransfer) {
    startTransfer();
  }
}

bool LogPages::stopPage(int step) {
  if (step != kLogStepFolder) return true;
  int code = 0;
  const std::string serial = ops_.getSerialCode(code);
  if (code != 0) {
    ops_.showAlert(code);
    return false;
  }
  const std::filesystem::path folder = text1File ? text1File->text() : std::string();
  logPath_ = (folder / logFileName(serial, _sheet->services().clock.now())).string();
  // A folder that is not named from the root would be taken from wherever
  // the program was started.
  if (!folder.is_absolute() || !isCreateFile(logPath_, logFile_)) {
    _sheet->services().alerts.showCritical(strings().text(idsKey(Ids::IDS_LOG1_FAILED)), "");
    return false;
  }
  return true;
}

void LogPages::startTransfer() {
  if (transfer_) return;
  closeAsked_ = false;
  wizard::localizeControl(label2Message, strings(), idsKey(Ids::IDS_LOG2_2));
  if (progress2Log) progress2Log->setValue(0);
  runCallback(0);
  // The file goes with the work, which closes it.
  auto file = std::make_shared<std::unique_ptr<platform::StagedFile>>(std::move(logFile_));
  transfer_ = _sheet->services().background.start(
      [&ops = ops_, file](const wizard::BackgroundWork::Report& report) {
        int blocks = 0;
        return ops.getLog(std::move(*file), [&](int) {
          report(++blocks);
          return true;
        });
      },
      [this](int blocks) {
        if (progress2Log) progress2Log->setValue(std::min(blocks, kLogProgressMaximum));
      },
      [this](int result) { transferDone(result); });
}

void LogPages::closeAsked() {
  if (!transfer_ || closeAsked_) return;
  closeAsked_ = true;
  if (label2Message) {
    label2Message->setText(strings().text(idsKey(Ids::IDS_LOG2_2)) + "\n\n" +
                           strings().text(idsKey(Ids::IDS_LOG2_CLOSE_LATER)));
  }
}

void LogPages::transferDone(int result) {
  transfer_.reset();
  if (result != 0) {
    // The failure, and its cause when the code has a text of its own (the
    // file could not be written, the printer could not be reached); no code.
    std::string failed = strings().text(idsKey(Ids::IDS_LOG2_FAILED));
    if (const auto cause = getErrMsg(result); cause && *cause != Ids::IDS_ERR_BUG) {
      failed += "\n" + strings().text(idsKey(*cause));
    }
    if (label2Message) label2Message->setText(failed);
    if (progress2Log) progress2Log->setValue(0);
  } else {
    if (label2Message) label2Message->setText(logPath_ + "\n" + strings().text(idsKey(Ids::IDS_LOG2_3)));
    if (progress2Log) progress2Log->setValue(kLogProgressMaximum);
  }
  adjustWizardButton();
  transferEnded(result == 0);
}

void LogPages::adjustWizardButton() {
  if (transfer_) {
    runCallback(0);
  } else {
    adjustWizardButtonEx();
  }
}

void LogPages::actionWizardButton(int button, int step) {
  if (transfer_) return;  // every button is off meanwhile
  actionWizardButtonEx(button, step);
}

}  // namespace vemra::mainte
