// The main page's logic: printer list, menus, remote selection.
#include "apps/maintenance/main_pages.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "apps/wizard/localize.h"

namespace vemra::mainte {
namespace {

// The menu index at the start of a remote value ("3", "3rd"); none without digits.
std::optional<int> leadingNumber(std::string_view text) {
  int value = 0;
  // Reads the digits at the front and ignores what follows, so "3rd" gives 3. A leading space or
  // "+", or a number too large for int, gives none; "-1" parses, and selectMenuIndex refuses it.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

MainPages::MainPages(MaintenanceOperations& operations, RemoteNotifications& notifications)
    : ops_(operations), notifications_(notifications) {}

const wizard::StringTable& MainPages::strings() const { return _sheet->services().strings; }

void MainPages::viewDidLoad() {
  NSWizardPages::viewDidLoad();
  // The callback keeps a bare pointer to this page, so the registration must not outlive it.
  registration_ = notifications_.observe([this](const std::string& object) { notified(object); });
}

void MainPages::notified(const std::string& object) {
  // An answer is never answered: the program hears its own answers too.
  if (object == kEchoObject) return;
  if (isViewLoaded() && isInWindow()) {
    // Pairs are taken left to right: in "printer=A&menu=3" the first pass cuts at 9, handles
    // "printer=A" and drops 10 characters, leaving "menu=3", where no "&" ends the loop. A part
    // without "=" is skipped.
    std::string_view rest = object;
    while (true) {
      const auto amp = rest.find('&');
      const std::string_view part = rest.substr(0, amp);
      const auto eq = part.find('=');
      if (eq != std::string_view::npos) {
        const std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
        if (key == "printer") {
          if (value == kVirtualPrinter) {
            // Demo mode and the refill come before the search below, so that it runs over the new
            // list.
            ops_.setDemoMode(true);
            pushSearch(false);
          }
          // The first entry with exactly this title is selected; an unknown title leaves the
          // selection as it was.
          for (int i = 0; popupPrinter && i < popupPrinter->itemCount(); ++i) {
            if (popupPrinter->itemTitle(i) == value) {
              popupPrinter->selectItem(i);
              break;
            }
          }
          // Updates the network radio for this printer at once, because a "menu" pair further on
          // is refused if its radio is disabled.
          adjustWizardButton();
        } else if (key == "menu") {
          if (const auto index = leadingNumber(value)) selectMenuIndex(*index);
          adjustWizardButton();
        }
      }
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
  }
  // Posted even when the page is not in a window and the request was not applied.
  notifications_.post(kEchoObject);
}

// The page code of the first radio that is on; 0 means no menu is chosen, which keeps Next off.
int MainPages::getWizPage() const {
  for (std::size_t i = 0; i < kMenuCount; ++i) {
    if (radios[i] && radios[i]->isOn()) return kMenus[i].pageCode;
  }
  return 0;
}

void MainPages::selectMenuIndex(int index) {
  // The sign is tested before the cast, which would turn -1 into a huge index. A refused index
  // leaves the current choice untouched.
  if (index < 0 || index >= static_cast<int>(kMenuCount)) return;
  const auto chosen = static_cast<std::size_t>(index);
  if (!radios[chosen] || !radios[chosen]->isEnabled()) return;
  for (std::size_t i = 0; i < kMenuCount; ++i) {
    if (radios[i]) radios[i]->setOn(i == chosen);
  }
}

void MainPages::pushSearch(bool shiftAndControl) {
  // Set before the list is fetched below; passing false leaves the mode as it is and does not end
  // it.
  if (shiftAndControl) ops_.setDemoMode(true);
  if (!popupPrinter) return;
  wizard::refillPrinterPopup(*popupPrinter, ops_.getPrinterList());
  adjustWizardButton();
}

void MainPages::viewWillAppear() {
  pushSearch(false);
  if (!viewMenu) return;
  const int code = getWizPage();
  if (code == kMenus[kNetworkMenu].pageCode || code == kMenus[kLogMenu].pageCode) {
    viewMenu->scrollToBottom();
  } else {
    viewMenu->scrollToTop();
  }
}

void MainPages::setLanguage() {
  using wizard::localizeControl;
  localizeControl(labelConnect, strings(), idsKey(Ids::IDS_MAIN_1));
  localizeControl(labelSelect, strings(), idsKey(Ids::IDS_MAIN_2));
  localizeControl(buttonSearch, strings(), idsKey(Ids::IDS_BTN_RESEARCH));
  localizeControl(labelMenu, strings(), idsKey(Ids::IDS_MAIN_3));
  for (std::size_t i = 0; i < kMenuCount; ++i) {
    localizeControl(radios[i], strings(), idsKey(kMenus[i].radioKey));
    localizeControl(labels[i], strings(), idsKey(kMenus[i].labelKey));
  }
}

void MainPages::adjustWizardButton() {
  const int selected = popupPrinter ? popupPrinter->selectedIndex() : -1;
  // With no printer selected the type is 0, which has no network bit, so the network menu stays
  // enabled.
  const auto type = static_cast<QZX_PRINTER_TYPE>(selected >= 0 ? popupPrinter->itemValue(selected) : 0);
  // Network settings are offered only for printers not reached over the network.
  const bool network = (type & QZX_PRINTER_NETWORK) != 0;
  if (auto* radio = radios[kNetworkMenu]) radio->setEnabled(!network);
  if (auto* label = labels[kNetworkMenu]) {
    label->setEnabled(!network);
    label->setDimmed(network);
  }
  // Disabling a radio does not turn it off, so the choice moves to the first menu before
  // getWizPage is asked below.
  if (network && radios[kNetworkMenu] && radios[kNetworkMenu]->isOn()) selectMenuIndex(0);
  // Close always; Next once a printer and a menu are chosen.
  runCallback(selected >= 0 && getWizPage() != 0 ? wizard::kButtonClose | wizard::kButtonNext : wizard::kButtonClose);
}

void MainPages::actionWizardButton(int button, int step) {
  if (button != wizard::kButtonNext) {
    NSWizardPages::actionWizardButton(button, step);
    return;
  }
  const int selected = popupPrinter ? popupPrinter->selectedIndex() : -1;
  // Next is offered only with a printer and a menu chosen.
  if (selected < 0 || getWizPage() == 0) return;
  const std::string title = popupPrinter->itemTitle(selected);
  // The done flags belong to one printer: another printer starts afresh.
  if (title != ops_.getPrinter()) {
    ops_.setPrinter(title);
    ops_.setMachineType(static_cast<QZX_PRINTER_TYPE>(popupPrinter->itemValue(selected)));
    ops_.resetAllDone();
  }
  // The callback that takes button masks in adjustWizardButton gets the chosen menu's page code
  // here.
  runCallback(getWizPage());
}

}  // namespace vemra::mainte
