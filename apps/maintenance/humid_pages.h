// The humidifier schedule page set: switch the printer's weekly humidifier
// schedule off, or give per weekday whether and from when to when it runs;
// then the humidifier extension setting. The printer's clock is set from the
// computer's before a new schedule is stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/maintenance/schedule_times.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// Result codes of the schedule check.
inline constexpr int kHumidTimeMissing = -227;
inline constexpr int kHumidStartNotBeforeStop = -228;
inline constexpr std::size_t kHumidDays = wizard::kHumidifyWeekdays;

class HumidPages : public wizard::NSWizardPages {
 public:
  explicit HumidPages(MaintenanceOperations& operations) : ops_(operations) {}

  // Each checked weekday needs a start before its stop; 0, -227 or -228.
  int validateTimeTable();
  // The schedule in the controls: 0xFFFF for an unchecked day or an empty field.
  int getTimeTable(std::uint32_t& count, std::span<std::uint32_t, kHumidDays> start,
                   std::span<std::uint32_t, kHumidDays> stop) const;
  int setTimeTable(std::uint32_t count, std::span<const std::uint32_t, kHumidDays> start,
                   std::span<const std::uint32_t, kHumidDays> stop);
  // A weekday box changed: identifier 1 to 7.
  void pushDay2(int identifier);
  bool isCheckedAnyDays() const;
  void textDidChange(wizard::FieldControl& field);
  void editText2(wizard::FieldControl& field);
  // Action of matrix3Extension.
  void selectExtension() { adjustWizardButton(); }

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

  // Outlets; position d of the day arrays is weekday d of the schedule.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::TextControl* label1Message = nullptr;
  wizard::MatrixControl* matrix1Schedule = nullptr;
  wizard::TextControl* radio1Schedule1 = nullptr;
  wizard::TextControl* radio1Schedule2 = nullptr;
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Time = nullptr;
  wizard::TextControl* text2Time = nullptr;
  wizard::TextControl* label2Weekday = nullptr;
  wizard::TextControl* label2Start = nullptr;
  wizard::TextControl* label2End = nullptr;
  wizard::TextControl* label2Note = nullptr;
  wizard::TextControl* label2Message = nullptr;
  std::array<wizard::CheckControl*, kHumidDays> check2Day{};
  std::array<wizard::FieldControl*, kHumidDays> text2Start{};
  std::array<wizard::FieldControl*, kHumidDays> text2Stop{};
  wizard::TextControl* label3Step = nullptr;
  wizard::TextControl* label3Title = nullptr;
  wizard::TextControl* label3Message = nullptr;
  wizard::TextControl* label3Note = nullptr;
  wizard::MatrixControl* matrix3Extension = nullptr;
  std::array<wizard::TextControl*, 3> radio3Extension{};
  wizard::TextControl* label4Step = nullptr;
  wizard::TextControl* label4Title = nullptr;
  wizard::TextControl* label4Message = nullptr;

 protected:
  void viewDidLoad() override;

 private:
  bool scheduleOff() const { return matrix1Schedule && matrix1Schedule->selectedRow() == 1; }
  bool dayOn(std::size_t d) const { return check2Day[d] && check2Day[d]->isOn(); }
  template <typename F>
  void eachField(F f) const {
    for (auto* field : text2Start) {
      if (field) f(*field);
    }
    for (auto* field : text2Stop) {
      if (field) f(*field);
    }
  }
  const wizard::StringTable& strings() const;

  MaintenanceOperations& ops_;
  std::uint32_t count_ = 0;
  std::array<std::uint32_t, kHumidDays> start_{};
  std::array<std::uint32_t, kHumidDays> stop_{};
  std::uint8_t extension_ = 0;
  std::unique_ptr<ClockDisplay> clock_;
};

}  // namespace vemra::mainte
