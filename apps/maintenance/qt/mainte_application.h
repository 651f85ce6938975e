// VemraMainte put together: the window with its four buttons, the desktop
// services, the maintenance operations with their shared state, the
// session-bus channel, the main page and the application logic.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "apps/maintenance/app_delegate.h"
#include "apps/maintenance/maintenance_operations.h"
#include "apps/maintenance/page_sets.h"
#include "apps/maintenance/qt/dbus_notifications.h"
#include "apps/maintenance/qt/main_pages_view.h"
#include "apps/wizard/qt/qt_services.h"
#include "apps/wizard/qt/qt_wizard_window.h"
#include "platform/clock.h"

namespace vemra::mainte::qt {

struct MainteSetup {
  const wizard::QzBidiFunctions& flat;
  wizard::PrintServices print;
  // The program's resource folder (texts, pictures), with its trailing slash.
  std::string resourceFolder;
  // Ends the program (the Close button); the application's quit by default.
  std::function<void()> terminate;
  MaintenanceOperations::Pause pause;
  // The wall clock the pages read (the time shown and sent to the printer);
  // the system's when null.
  const platform::Clock* clock = nullptr;
};

class MainteApplication : private PageSets {
 public:
  MainteApplication(const wizard::StringTable& strings, MainteSetup setup);
  ~MainteApplication();

  // Shows the window on the main page.
  void launch();

  wizard::qt::WizardWindow& window() { return window_; }
  AppDelegate& delegate() { return *delegate_; }
  MaintenanceOperations& operations() { return operations_; }
  MainPagesView& mainPages() { return *mainPages_; }
  DbusNotifications& notifications() { return notifications_; }

 private:
  // Each menu's page set with its view (kMenus names the maker of each).
  Pages makeVRatePages(std::uint8_t assign) override;
  Pages makeColorPages(std::uint8_t assign) override;
  Pages makeFirePages(std::uint8_t assign) override;
  Pages makeSamePages(std::uint8_t assign) override;
  Pages makeFeedPages(std::uint8_t assign) override;
  Pages makePosPages(std::uint8_t assign) override;
  Pages makeIpPages(std::uint8_t assign) override;
  Pages makeLogPages(std::uint8_t assign) override;
  Pages makeTimePages(std::uint8_t assign) override;
  Pages makeCircPages(std::uint8_t assign) override;
  Pages makeHumidPages(std::uint8_t assign) override;

  const wizard::StringTable& strings_;
  MainteSetup setup_;
  wizard::qt::WizardWindow window_;
  wizard::qt::AlertSheet alerts_{&window_};
  wizard::qt::QtTimers timers_;
  wizard::qt::EventQueue queue_{&window_};
  wizard::qt::ConcurrentWork background_;
  wizard::WizardServices services_;
  MaintenanceState state_;
  MaintenanceOperations operations_;
  DbusNotifications notifications_;
  std::shared_ptr<MainPagesView> mainPages_;
  std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace vemra::mainte::qt
