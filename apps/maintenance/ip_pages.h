// The network settings page set: how the printer gets its IPv4 address, then
// either the address, subnet mask and gateway (set by hand) or the printer's
// host name (assigned automatically).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// The field of the address step that is wrong, named by the alert: not four
// decimal parts 0 to 255, or a value that would take the printer off its
// network.
inline constexpr int kIpAddressWrong = -212;
inline constexpr int kIpMaskWrong = -213;
inline constexpr int kIpGatewayWrong = -214;

// The bytes of the printer's host name field.
inline constexpr std::size_t kHostnameBytes = 32;

// "%d.%d.%d.%d" of the four octets, the most significant first.
std::string addressString(std::uint32_t address);
// Exactly four decimal parts 0 to 255 parted by dots, nothing before or
// after; the first octet in the most significant byte. None otherwise.
std::optional<std::uint32_t> addressUInt(std::string_view text);
// 0 when the address, mask and gateway keep the printer on its network, else
// the code of the first wrong field (none: the field did not parse):
// - the address one device can have: not in 0.0.0.0/8, loopback 127.0.0.0/8,
//   multicast 224.0.0.0/4 or 240.0.0.0/4 with the broadcast address, and
//   neither the subnet's own address nor its broadcast address;
// - the mask one run of ones, then zeros, leaving at least two addresses
//   (a prefix of 1 to 30 bits);
// - the gateway 0.0.0.0 (none), or another device's address on the subnet.
int checkAddressSetting(std::optional<std::uint32_t> address, std::optional<std::uint32_t> mask,
                        std::optional<std::uint32_t> gateway);
// The host name as the printer stores it: every character but letters,
// digits, "." and "-" dropped, and at most its first 32.
std::string hostnameCharacters(std::string_view text);

class IpPages : public wizard::NSWizardPages {
 public:
  IpPages(MaintenanceOperations& operations, std::uint8_t assign) : ops_(operations), m_assign(assign) {}

  void textDidChange(wizard::FieldControl& field);
  // Action of matrix1Select.
  void selectAssign() { adjustWizardButton(); }

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  // Next waits for a row on step 0: a setting the printer reports other than
  // the two rows' shows none, and is not changed without the operator's choice.
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

  // Outlets.
  wizard::TextControl* label1Step = nullptr;
  wizard::TextControl* label1Title = nullptr;
  wizard::MatrixControl* matrix1Select = nullptr;
  wizard::TextControl* radio1Manual = nullptr;
  wizard::TextControl* radio1Auto = nullptr;
  wizard::TextControl* label2Step = nullptr;
  wizard::TextControl* label2Title = nullptr;
  wizard::TextControl* label2Message = nullptr;
  wizard::TextControl* label2Address = nullptr;
  wizard::TextControl* label2Mask = nullptr;
  wizard::TextControl* label2Gateway = nullptr;
  wizard::FieldControl* text2Address = nullptr;
  wizard::FieldControl* text2Mask = nullptr;
  wizard::FieldControl* text2Gateway = nullptr;
  wizard::TextControl* label3Step = nullptr;
  wizard::TextControl* label3Title = nullptr;
  wizard::TextControl* label3Message = nullptr;
  wizard::TextControl* label3Note = nullptr;
  wizard::TextControl* label3Hostname = nullptr;
  wizard::FieldControl* text3Hostname = nullptr;
  // What the printer will store, shown once the typed name has lost characters.
  wizard::TextControl* label3Stored = nullptr;
  wizard::TextControl* label4Step = nullptr;
  wizard::TextControl* label4Title = nullptr;
  wizard::TextControl* label4Message = nullptr;

 protected:
  void viewDidLoad() override;

 private:
  // Reads the values of the detail step the setting chooses and shows it;
  // a failed read stays where the wizard is.
  void loadDetail();
  // The host name field cut to what the printer stores; false (and the note
  // of what it will store shown) when that changed it.
  bool keepStoredHostname();
  const wizard::StringTable& strings() const { return _sheet->services().strings; }

  MaintenanceOperations& ops_;
  std::uint8_t m_assign;
  std::uint32_t m_address = 0;
  std::uint32_t m_mask = 0;
  std::uint32_t m_gateway = 0;
  std::string m_hostname;
};

}  // namespace vemra::mainte
