// VemraFirmUp put together: the window with its four buttons (Finish in the
// place of Next on the last step), the desktop services, the firmware
// operations with their state, the open panel, and the application logic.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/firmup/app_delegate.h"
#include "apps/firmup/firmup_operations.h"
#include "apps/firmup/qt/file_dialog.h"
#include "apps/firmup/qt/main_pages_view.h"
#include "apps/wizard/qt/qt_services.h"
#include "apps/wizard/qt/qt_wizard_window.h"
#include "platform/clock.h"

namespace vemra::firmup::qt {

struct FirmUpSetup {
  const wizard::QzBidiFunctions& flat;
  wizard::PrintServices print;
  // The program's resource folder (texts, icon), with its trailing slash.
  std::string resourceFolder;
  // Ends the program (Close and Finish); the application's quit by default.
  std::function<void()> terminate;
  // The open panel; Qt's file dialog by default.
  FileChooser* chooser = nullptr;
};

class FirmUpApplication {
 public:
  FirmUpApplication(const wizard::StringTable& strings, FirmUpSetup setup);
  ~FirmUpApplication();

  // Shows the window on the package step.
  void launch();

  wizard::qt::WizardWindow& window() { return window_; }
  AppDelegate& delegate() { return *delegate_; }
  FirmUpOperations& operations() { return operations_; }
  FirmUpState& state() { return state_; }
  // The wizard's page set, once launched.
  MainPagesView* mainPages() const { return pages_.lock().get(); }

 private:
  const wizard::StringTable& strings_;
  FirmUpSetup setup_;
  wizard::qt::WizardWindow window_;
  wizard::qt::AlertSheet alerts_{&window_};
  wizard::qt::QtTimers timers_;
  wizard::qt::EventQueue queue_{&window_};
  platform::SystemClock clock_;
  wizard::qt::ConcurrentWork background_;
  wizard::WizardServices services_;
  FirmUpState state_;
  FirmUpOperations operations_;
  PackageFileDialog fileDialog_{&window_};
  std::unique_ptr<wizard::ButtonPanel> buttons_;
  std::unique_ptr<AppDelegate> delegate_;
  std::weak_ptr<MainPagesView> pages_;
};

}  // namespace vemra::firmup::qt
