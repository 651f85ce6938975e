// The ink circulation schedule page set: switch the printer's circulation
// schedule off, or give six to eight times of day, one marked as the long
// circulation. The printer's clock is set from the computer's before the new
// schedule is stored.
#pragma once

#include <array>
#include <cstdint>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/maintenance/schedule_times.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// Result codes of the schedule check.
inline constexpr int kCircGapOutOfRange = -221;
inline constexpr int kCircTooFewTimes = -224;
inline constexpr int kCircNoLongMark = -225;
inline constexpr int kCircLongMarkEmpty = -226;
inline constexpr std::size_t kCircFields = wizard::kCirculationEntries;

class CircPages : public wizard::NSWizardPages {
 public:
  explicit CircPages(MaintenanceOperations& operations) : ops_(operations) {}

  // Step 1's check of the whole schedule; sorts and compacts the fields.
  int checkTimetable();
  // The entries of the non-empty fields, in field order.
  int getTimeTable(std::uint32_t& count, std::span<std::uint32_t, kCircFields> time,
                   std::span<std::uint8_t, kCircFields> longFlags) const;
  int setTimeTable(std::uint32_t count, std::span<const std::uint32_t, kCircFields> time,
                   std::span<const std::uint8_t, kCircFields> longFlags);
  // While typing, and when a field's editing ends.
  void textDidChange(wizard::FieldControl& field);
  void editText2(wizard::FieldControl& field);

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  void actionWizardButton(int button, int step) override;

  // Outlets. matrix2Long has one row per time field.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::TextControl* label1Message = nullptr;
  wizard::MatrixControl* matrix1Schedule = nullptr;
  wizard::TextControl* radio1Schedule1 = nullptr;
  wizard::TextControl* radio1Schedule2 = nullptr;
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Note = nullptr;
  wizard::TextControl* label2Message = nullptr;
  wizard::TextControl* label2Time = nullptr;
  wizard::TextControl* text2Time = nullptr;
  wizard::TextControl* label2Sche = nullptr;
  std::array<wizard::FieldControl*, kCircFields> text2Sche{};
  wizard::MatrixControl* matrix2Long = nullptr;
  wizard::TextControl* label3Step = nullptr;
  wizard::TextControl* label3Title = nullptr;
  wizard::TextControl* label3Message = nullptr;

 protected:
  void viewDidLoad() override;

 private:
  bool scheduleOff() const { return matrix1Schedule && matrix1Schedule->selectedRow() == 1; }
  bool isLong(std::size_t tag) const { return matrix2Long && matrix2Long->selectedRow() == static_cast<int>(tag); }
  void bindTextDidChange();
  void unbindTextDidChange();
  void startClock();
  void stopClock();
  const wizard::StringTable& strings() const;

  MaintenanceOperations& ops_;
  std::uint32_t count_ = 0;
  std::array<std::uint32_t, kCircFields> table_{};
  std::array<std::uint8_t, kCircFields> long_{};
  std::unique_ptr<ClockDisplay> clock_;
};

}  // namespace vemra::mainte
