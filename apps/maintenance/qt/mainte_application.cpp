// Wiring of the maintenance program.
#include "apps/maintenance/qt/mainte_application.h"

#include <QApplication>
#include <QIcon>
#include <thread>

#include "apps/maintenance/color_pages.h"
#include "apps/maintenance/feed_pages.h"
#include "apps/maintenance/fire_pages.h"
#include "apps/maintenance/pos_pages.h"
#include "apps/maintenance/qt/adjust_pages_view.h"
#include "apps/maintenance/qt/circ_pages_view.h"
#include "apps/maintenance/qt/humid_pages_view.h"
#include "apps/maintenance/qt/ip_pages_view.h"
#include "apps/maintenance/qt/log_pages_view.h"
#include "apps/maintenance/qt/time_pages_view.h"
#include "apps/maintenance/qt/vrate_pages_view.h"
#include "apps/maintenance/same_pages.h"

namespace vemra::mainte::qt {

// Assembles the maintenance program and ties the lifetimes of its parts together. The constructor
// sets up the services, operations and window, turns kMenus into a table of page set makers keyed
// by page code, and hands them to the AppDelegate. When a maker is called it creates a new page
// set over the one operations_ object, so page sets opened one after another work on the same
// state_. Button presses go from the window to the delegate, and launch starts the delegate before
// showing the window.
PageSets::Pages MainteApplication::makeVRatePages(std::uint8_t) {
  return std::make_shared<VRatePagesView>(operations_);
}
// The colour, fire, same, feed and pos sets share one view template; just the logic class given to
// it differs.
PageSets::Pages MainteApplication::makeColorPages(std::uint8_t) {
  return std::make_shared<AdjustPagesView<ColorPages>>(operations_);
}
PageSets::Pages MainteApplication::makeFirePages(std::uint8_t) {
  return std::make_shared<AdjustPagesView<FirePages>>(operations_);
}
PageSets::Pages MainteApplication::makeSamePages(std::uint8_t) {
  return std::make_shared<AdjustPagesView<SamePages>>(operations_);
}
PageSets::Pages MainteApplication::makeFeedPages(std::uint8_t) {
  return std::make_shared<AdjustPagesView<FeedPages>>(operations_);
}
PageSets::Pages MainteApplication::makePosPages(std::uint8_t) {
  return std::make_shared<AdjustPagesView<PosPages>>(operations_);
}
// This is the one maker that uses assign. The others leave it unnamed because kMenus needs a
// single signature for all of them.
PageSets::Pages MainteApplication::makeIpPages(std::uint8_t assign) {
  return std::make_shared<IpPagesView>(operations_, assign);
}
PageSets::Pages MainteApplication::makeLogPages(std::uint8_t) { return std::make_shared<LogPagesView>(operations_); }
PageSets::Pages MainteApplication::makeTimePages(std::uint8_t) { return std::make_shared<TimePagesView>(operations_); }
PageSets::Pages MainteApplication::makeCircPages(std::uint8_t) { return std::make_shared<CircPagesView>(operations_); }
PageSets::Pages MainteApplication::makeHumidPages(std::uint8_t) {
  return std::make_shared<HumidPagesView>(operations_);
}

// Members are initialised in the order the header declares them, not in the order of this list:
// setup_ and the services come before operations_, which comes before mainPages_. Keep that order
// when adding a member that another one uses. The setup argument is moved from, so everything
// after that reads setup_. The string table is held by reference and must outlive the application.
// Without a pause function, pauses put the calling thread to sleep.
MainteApplication::MainteApplication(const wizard::StringTable& strings, MainteSetup setup)
    : strings_(strings),
      setup_(std::move(setup)),
      services_{strings_, setup_.resourceFolder, alerts_, timers_, queue_,
                setup_.clock ? *setup_.clock : platform::systemClock(), background_},
      operations_(state_, setup_.flat, setup_.print, strings_, alerts_,
                  setup_.pause ? setup_.pause : [](std::chrono::microseconds d) { std::this_thread::sleep_for(d); }),
      mainPages_(std::make_shared<MainPagesView>(operations_, notifications_)) {
  const auto text = [&](Ids id) { return QString::fromStdString(strings_.text(idsKey(id))); };
  window_.setWindowTitle(text(Ids::IDS_WINDOW_TITLE));
  window_.setWindowIcon(QIcon(QString::fromStdString(setup_.resourceFolder + "VemraMainte.png")));
  window_.button(wizard::kButtonClose)->setText(text(Ids::IDS_BTN_CLOSE));
  window_.button(wizard::kButtonBack)->setText(text(Ids::IDS_BTN_BACK));
  window_.button(wizard::kButtonNext)->setText(text(Ids::IDS_BTN_NEXT));
  window_.button(wizard::kButtonFinish)->setText(text(Ids::IDS_BTN_FINISH));
  window_.resize(720, 600);

  auto terminate = setup_.terminate ? setup_.terminate : [] { QApplication::quit(); };
  // Each menu's page set, by its page code.
  PageSetMakers makers;
  // makePages is a pointer to a member of PageSets, a private base, so the cast has to be made
  // inside this class. The call is virtual and lands in the overrides above.
  for (const Menu& menu : kMenus) {
    makers[menu.pageCode] = [this, make = menu.makePages](std::uint8_t assign) {
      return (static_cast<PageSets&>(*this).*make)(assign);
    };
  }
  // The makers capture this, so the delegate that receives them must not outlive the application
  // object.
  delegate_ = std::make_unique<AppDelegate>(window_, services_, window_, operations_, mainPages_, std::move(makers),
                                            terminate);
  // Set after delegate_ is filled, because the handler dereferences it.
  window_.onButton([this](int bit) { delegate_->pushButton(bit); });
}

MainteApplication::~MainteApplication() {
  // The sheet lets go of the page set it shows before the window goes.
  delegate_.reset();
}

void MainteApplication::launch() {
  // The delegate runs first, so its start-up work is done before the window becomes visible.
  delegate_->applicationDidFinishLaunching();
  window_.show();
}

}  // namespace vemra::mainte::qt
