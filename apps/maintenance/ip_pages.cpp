// The network settings page set's logic.
#include "apps/maintenance/ip_pages.h"

#include <cctype>

#include "apps/wizard/localize.h"

namespace vemra::mainte {
namespace {

constexpr int kIpStepAssign = 0;
constexpr int kIpStepAddress = 1;
constexpr int kIpStepHostname = 2;
constexpr int kIpStepDone = 3;

// No device has an address in 0.0.0.0/8 (this network), 127.0.0.0/8
// (loopback), 224.0.0.0/4 (multicast) or 240.0.0.0/4 (reserved, with the
// broadcast address 255.255.255.255).
bool outsideUnicast(std::uint32_t address) {
  const std::uint32_t first = address >> 24;
  return first == 0 || first == 127 || first >= 224;
}

// A unicast address that is neither the subnet's own (host part all zeros)
// nor its broadcast address (host part all ones).
bool deviceOnSubnet(std::uint32_t address, std::uint32_t mask) {
  const std::uint32_t host = address & ~mask;
  return !outsideUnicast(address) && host != 0 && host != ~mask;
}

// The text with the spaces and tabs around it dropped (a pasted address often
// brings one), put back into its field so that the operator sees what was read.
std::string trimmedText(wizard::FieldControl* field) {
  if (!field) return {};
  const std::string text = field->text();
  const auto first = text.find_first_not_of(" \t");
  const std::string trimmed =
      first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (trimmed != text) field->setText(trimmed);
  return trimmed;
}

}  // namespace

std::string addressString(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::uint32_t> addressUInt(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    const std::size_t first = i;
    unsigned value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - first < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    if (i == first || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (i != text.size()) return std::nullopt;
  return address;
}

int checkAddressSetting(std::optional<std::uint32_t> address, std::optional<std::uint32_t> mask,
                        std::optional<std::uint32_t> gateway) {
  if (!address || outsideUnicast(*address)) return kIpAddressWrong;
  // Ones, then zeros: the host part is a run of ones from the bottom, of at
  // least two bits so that two devices fit.
  const std::uint32_t hostBits = mask ? ~*mask : 0;
  if (!mask || *mask == 0 || (hostBits & (hostBits + 1)) != 0 || hostBits < 3) return kIpMaskWrong;
  if (!deviceOnSubnet(*address, *mask)) return kIpAddressWrong;
  if (!gateway) return kIpGatewayWrong;
  if (*gateway == 0) return 0;
  const bool onSubnet = (*gateway & *mask) == (*address & *mask);
  if (!onSubnet || !deviceOnSubnet(*gateway, *mask) || *gateway == *address) return kIpGatewayWrong;
  return 0;
}

std::string hostnameCharacters(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (kept.size() == kHostnameBytes) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      kept += c;
    } else if (c == '.' || c == '-') {
      kept += c;
    }
  }
  return kept;
}

void IpPages::viewDidLoad() {
  // Every field is observed for its whole life; only the host name is filtered.
  for (auto* field : {text2Address, text2Mask, text2Gateway, text3Hostname}) {
    if (field) field->onTextChanged([this, field] { textDidChange(*field); });
  }
  NSWizardPages::viewDidLoad();
}

void IpPages::textDidChange(wizard::FieldControl& field) {
  if (&field == text3Hostname) keepStoredHostname();
}

bool IpPages::keepStoredHostname() {
  const std::string text = text3Hostname ? text3Hostname->text() : std::string();
  const std::string kept = hostnameCharacters(text);
  if (kept != text) {
    text3Hostname->setText(kept);
    if (label3Stored) label3Stored->setHidden(false);
  }
  // Once shown, the note follows the name as it is typed on.
  if (label3Stored && !label3Stored->isHidden()) {
    label3Stored->setText(strings().text(idsKey(Ids::IDS_IP4_5)) + " \u201C" + kept + "\u201D.");
  }
  return kept == text;
}

void IpPages::setLanguage() {
  const auto& s = strings();
  using wizard::localizeControl;
  localizeControl(label1Step, s, idsKey(Ids::IDS_STEP1));
  localizeControl(label1Title, s, idsKey(Ids::IDS_IP3_1));
  localizeControl(radio1Manual, s, idsKey(Ids::IDS_IP3_RADIO1));
  localizeControl(radio1Auto, s, idsKey(Ids::IDS_IP3_RADIO2));
  localizeControl(label2Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label2Title, s, idsKey(Ids::IDS_IP1_1));
  localizeControl(label2Message, s, idsKey(Ids::IDS_IP1_2));
  localizeControl(label2Address, s, idsKey(Ids::IDS_IP1_3));
  localizeControl(label2Mask, s, idsKey(Ids::IDS_IP1_4));
  localizeControl(label2Gateway, s, idsKey(Ids::IDS_IP1_5));
  localizeControl(label3Step, s, idsKey(Ids::IDS_STEP2));
  localizeControl(label3Title, s, idsKey(Ids::IDS_IP4_1));
  localizeControl(label3Message, s, idsKey(Ids::IDS_IP4_2));
  localizeControl(label3Note, s, idsKey(Ids::IDS_IP4_4));
  localizeControl(label3Hostname, s, idsKey(Ids::IDS_IP4_3));
  localizeControl(label4Step, s, idsKey(Ids::IDS_STEP3));
  localizeControl(label4Title, s, idsKey(Ids::IDS_RADIO_IP));
  localizeControl(label4Message, s, idsKey(Ids::IDS_IP_TO_MAIN));
}

void IpPages::startPage(int step) {
  switch (step) {
    case kIpStepAssign:
      // Rows 0 (by hand) and 1 (assigned): another setting selects neither.
      if (matrix1Select) matrix1Select->selectCell(m_assign <= 1 ? m_assign : -1, 0);
      break;
    case kIpStepAddress:
      if (text2Address) text2Address->setText(addressString(m_address));
      if (text2Mask) text2Mask->setText(addressString(m_mask));
      if (text2Gateway) text2Gateway->setText(addressString(m_gateway));
      break;
    case kIpStepHostname:
      if (label3Stored) label3Stored->setHidden(true);
      if (text3Hostname) text3Hostname->setText(m_hostname);
      break;
    default:
      break;
  }
}

bool IpPages::stopPage(int step) {
  int result = 0;
  switch (step) {
    case kIpStepAssign: {
      const int row = matrix1Select ? matrix1Select->selectedRow() : -1;
      if (row < 0) return false;  // no choice, no change (Next is off)
      // Only the choice: the setting goes to the printer with the values it
      // needs once the operator confirms them, so that looking at the other
      // setting's step and turning back changes nothing.
      m_assign = static_cast<std::uint8_t>(row);
      return true;
    }
    case kIpStepAddress: {
      // All three are read, and judged together before anything is sent.
      const auto address = addressUInt(trimmedText(text2Address));
      const auto mask = addressUInt(trimmedText(text2Mask));
      const auto gateway = addressUInt(trimmedText(text2Gateway));
      if (const int wrong = checkAddressSetting(address, mask, gateway); wrong != 0) {
        wizard::FieldControl* field =
            wrong == kIpAddressWrong ? text2Address : wrong == kIpMaskWrong ? text2Mask : text2Gateway;
        if (field) field->selectAllText();
        ops_.showAlert(wrong);
        return false;
      }
      m_address = *address;
      m_mask = *mask;
      m_gateway = *gateway;
      // The values, then the setting that puts them to use.
      result = ops_.setAddress(m_address, m_mask, m_gateway);
      if (result == 0) result = ops_.setAssign(m_assign);
      break;
    }
    case kIpStepHostname:
      // A name that is not what the printer would store is shown as it will
      // be stored, and goes only when Next is pressed on that.
      if (!keepStoredHostname()) return false;
      m_hostname = text3Hostname ? text3Hostname->text() : std::string();
      if (m_hostname.empty()) {
        // A printer without a name cannot be found on the network: ask for one.
        _sheet->services().alerts.showCritical(strings().text(idsKey(Ids::IDS_IP4_2)), "");
        return false;
      }
      result = ops_.setHostname(m_hostname);
      if (result == 0) result = ops_.setAssign(m_assign);
      break;
    default:
      return true;
  }
  ops_.showAlertIf(result);
  return result == 0;
}

void IpPages::adjustWizardButton() {
  if (page() == kIpStepAssign && (!matrix1Select || matrix1Select->selectedRow() < 0)) {
    runCallback(wizard::kButtonClose | wizard::kButtonBack);
    return;
  }
  adjustWizardButtonEx();
}

void IpPages::loadDetail() {
  int result = 0;
  int step = kIpStepAddress;
  if (m_assign != 0) {
    auto name = ops_.getHostname(result);
    if (result == 0) m_hostname = name.value_or("");
    step = kIpStepHostname;
  } else {
    result = ops_.getAddress(m_address, m_mask, m_gateway);
  }
  if (result != 0) {
    ops_.showAlert(result);
    return;
  }
  selectPage(step, false);
  startPage(step);
}

void IpPages::actionWizardButton(int button, int step) {
  if (button == wizard::kButtonNext && step == kIpStepAssign) {
    if (stopPage(kIpStepAssign)) loadDetail();
    return;
  }
  if (button == wizard::kButtonNext && (step == kIpStepAddress || step == kIpStepHostname)) {
    selectPage(kIpStepDone, true);
    return;
  }
  if (button == wizard::kButtonBack && (step == kIpStepAddress || step == kIpStepHostname)) {
    if (const int result = ops_.getAssign(m_assign); result != 0) {
      ops_.showAlert(result);
      return;
    }
    selectPage(kIpStepAssign, false);
    startPage(kIpStepAssign);
    adjustWizardButton();
    return;
  }
  if (button == wizard::kButtonBack && step == kIpStepDone) {
    loadDetail();
    return;
  }
  actionWizardButtonEx(button, step);
}

}  // namespace vemra::mainte
