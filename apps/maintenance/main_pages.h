// The main page: the printer pop-up, the search button and the eleven
// maintenance menus; Next opens the chosen menu's page set. Another program
// can choose the printer and the menu through a remote notification, and
// choosing "Virtual Printer" that way enters demo mode.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "apps/maintenance/ids_keys.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/maintenance/page_sets.h"
#include "apps/maintenance/remote_notifications.h"
#include "apps/wizard/controls.h"
#include "apps/wizard/wizard_sheet.h"

namespace vemra::mainte {

// The menus in index order: page code, the page set it shows (its class
// name, its view's name) and its maker, radio and description label with
// their outlet names and text keys.
struct Menu {
  int pageCode;
  const char* pageSet;
  PageSetFactory makePages;
  const char* radio;
  Ids radioKey;
  const char* label;
  Ids labelKey;
};
inline constexpr std::size_t kMenuCount = 11;
inline constexpr std::array<Menu, kMenuCount> kMenus = {{
    {-2, "VRatePages", &PageSets::makeVRatePages, "radioVRate", Ids::IDS_RADIO_VRATING, "labelVRate", Ids::IDS_MAIN_8},
    {-3, "ColorPages", &PageSets::makeColorPages, "radioColor", Ids::IDS_RADIO_COLOR, "labelColor", Ids::IDS_MAIN_14},
    {-4, "FirePages", &PageSets::makeFirePages, "radioFire", Ids::IDS_RADIO_FIRE, "labelFire", Ids::IDS_MAIN_4},
    {-5, "SamePages", &PageSets::makeSamePages, "radioSame", Ids::IDS_RADIO_SAME, "labelSame", Ids::IDS_MAIN_13},
    {-6, "FeedPages", &PageSets::makeFeedPages, "radioFeed", Ids::IDS_RADIO_IMPACT, "labelFeed", Ids::IDS_MAIN_9},
    {-7, "PosPages", &PageSets::makePosPages, "radioPos", Ids::IDS_RADIO_POS, "labelPos", Ids::IDS_MAIN_5},
    {-11, "IpPages", &PageSets::makeIpPages, "radioIp", Ids::IDS_RADIO_IP, "labelIp", Ids::IDS_MAIN_6},
    {-12, "LogPages", &PageSets::makeLogPages, "radioLog", Ids::IDS_RADIO_LOG, "labelLog", Ids::IDS_MAIN_7},
    {-8, "TimePages", &PageSets::makeTimePages, "radioTime", Ids::IDS_RADIO_LOCAL_TIME_SETTING, "labelTime",
     Ids::IDS_MAIN_11},
    {-9, "CircPages", &PageSets::makeCircPages, "radioCirc", Ids::IDS_RADIO_CIRCULATION_SCHEDULE, "labelCirc",
     Ids::IDS_MAIN_12},
    {-10, "HumidPages", &PageSets::makeHumidPages, "radioHumid", Ids::IDS_RADIO_HUMID, "labelHumid", Ids::IDS_MAIN_10},
}};
inline constexpr std::size_t kNetworkMenu = 6;
inline constexpr std::size_t kLogMenu = 7;
// The network settings, whose page set needs the printer's setting first.
inline constexpr int kNetworkPageCode = kMenus[kNetworkMenu].pageCode;

class MainPages : public wizard::NSWizardPages {
 public:
  MainPages(MaintenanceOperations& operations, RemoteNotifications& notifications);

  // One remote request text (or an answer, which is ignored).
  void notified(const std::string& object);
  // The page code of the chosen menu, 0 for none.
  int getWizPage() const;
  // Chooses menu 0 to 10; other values, and a menu that cannot be used now,
  // change nothing.
  void selectMenuIndex(int index);
  // Refills the printer pop-up; with Shift and Control held, demo mode first.
  void pushSearch(bool shiftAndControl);
  void selectPrinter() { adjustWizardButton(); }
  void selectMenu() { adjustWizardButton(); }

  void viewWillAppear() override;
  void setLanguage() override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;

  // Outlets.
  wizard::TextControl* labelConnect = nullptr;
  wizard::TextControl* labelSelect = nullptr;
  wizard::PopupControl* popupPrinter = nullptr;
  wizard::TextControl* buttonSearch = nullptr;
  wizard::TextControl* labelMenu = nullptr;
  wizard::ScrollControl* viewMenu = nullptr;
  std::array<wizard::CheckControl*, kMenuCount> radios{};
  std::array<wizard::TextControl*, kMenuCount> labels{};

 protected:
  void viewDidLoad() override;
  MaintenanceOperations& operations() { return ops_; }

 private:
  const wizard::StringTable& strings() const;

  MaintenanceOperations& ops_;
  RemoteNotifications& notifications_;
  std::unique_ptr<RemoteNotifications::Registration> registration_;
};

}  // namespace vemra::mainte
