// The print head V-rating and serial number page set: after a head has been
// replaced, the operator chooses the head, enters its serial number and
// V-rating, and comes back to the choice until the colour and white heads
// are all done.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

inline constexpr int kHeadSerialInvalid = -223;
inline constexpr std::size_t kVRateHeads = 6;
// The popup lists V-ratings from the highest down to the lowest.
inline constexpr int kVRateHighest = 17;
inline constexpr int kVRateLowest = 0;
// The heads that must be done before the page set ends: colour 1 and 2, white 1 and 2.
inline constexpr int kVRateRequiredHeads = 0x0F;

// The serial number as the printer takes it: full-width characters as their
// half-width forms, upper case, no white space at either end.
std::string normalizeSerial(std::string_view text);
// Whether the serial number has the form of the head's group: "6C", "6W" or
// "6S", a capital letter and four digits, and nothing else.
bool serialMatchesHead(std::string_view serial, int head);

class VRatePages : public wizard::NSWizardPages {
 public:
  explicit VRatePages(MaintenanceOperations& operations) : ops_(operations) {}

  void textDidChange();
  // The popup's action: a V-rating was chosen.
  void selectVRate() { adjustWizardButton(); }
  int vrate(int head) const { return vrate_[static_cast<std::size_t>(head)]; }

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

  // Outlets; rows and status labels in head order.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::TextControl* label1Message = nullptr;
  wizard::MatrixControl* matrix1Head = nullptr;
  std::array<wizard::TextControl*, kVRateHeads> radio1Head{};
  std::array<wizard::TextControl*, kVRateHeads> label1Head{};
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Message = nullptr;
  wizard::TextControl* label2Select = nullptr;
  wizard::TextControl* label2Head = nullptr;
  wizard::TextControl* label2Number = nullptr;
  wizard::FieldControl* text2Number = nullptr;
  wizard::TextControl* label2VRate = nullptr;
  wizard::PopupControl* popup2VRate = nullptr;
  wizard::TextControl* label3Step = nullptr;
  wizard::TextControl* label3Title = nullptr;
  wizard::TextControl* label3Message = nullptr;

 protected:
  void viewDidLoad() override;

 private:
  int selectedHead() const;
  // Step 1's stop, run by its Next.
  bool stopHead();
  const wizard::StringTable& strings() const { return _sheet->services().strings; }

  MaintenanceOperations& ops_;
  std::array<int, kVRateHeads> vrate_{-1, -1, -1, -1, 0, 0};
  bool step2next_ = false;
};

}  // namespace vemra::mainte
