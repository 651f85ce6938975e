// Wiring of the maintenance program.
#include "apps/maintenance/qt/mainte_application.h"

#include <QApplication>
#include <QIcon>
#include <thread>

#include "apps/maintenance/qt/adjust_pages_view.h"
// colour adjustment
#include "apps/maintenance/color_pages.h"
// head firing adjustment
#include "apps/maintenance/fire_pages.h"
// heads alignment
#include "apps/maintenance/same_pages.h"
// platen feeding adjustment
#include "apps/maintenance/feed_pages.h"
// print position adjustment
#include "apps/maintenance/pos_pages.h"
// page sets of the menus
#include "apps/maintenance/qt/circ_pages_view.h"
#include "apps/maintenance/qt/humid_pages_view.h"
#include "apps/maintenance/qt/time_pages_view.h"
#include "apps/maintenance/qt/ip_pages_view.h"
#include "apps/maintenance/qt/vrate_pages_view.h"
#include "apps/maintenance/qt/log_pages_view.h"

namespace vemra::mainte::qt {
namespace {

class WindowButtons final : public ButtonPanel {
 public:
  explicit WindowButtons(wizard::qt::WizardWindow& window) : window_(window) {}
  void setButtonMask(int mask) override { window_.setButtonMask(mask); }

 private:
  wizard::qt::WizardWindow& window_;
};

}  // namespace

MainteApplication::MainteApplication(const wizard::StringTable& strings, MainteSetup setup)
    : strings_(strings),
      setup_(std::move(setup)),
      services_{strings_, setup_.resourceFolder, alerts_, timers_, queue_, clock_},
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

  buttons_ = std::make_unique<WindowButtons>(window_);
  auto terminate = setup_.terminate ? setup_.terminate : [] { QApplication::quit(); };
  // Each menu's page set, by its page code.
  PageSetMakers makers;
  // The adjustment page sets call the sheet's operations through one adapter.
  auto adjust = std::make_shared<SheetAdjustOperations>(operations_);
  // colour adjustment
  makers[-3] = [adjust](std::uint8_t) { return std::make_shared<AdjustPagesView<ColorPages>>(*adjust); };
  // head firing adjustment
  makers[-4] = [adjust](std::uint8_t) { return std::make_shared<AdjustPagesView<FirePages>>(*adjust); };
  // heads alignment
  makers[-5] = [adjust](std::uint8_t) { return std::make_shared<AdjustPagesView<SamePages>>(*adjust); };
  // platen feeding adjustment
  makers[-6] = [adjust](std::uint8_t) { return std::make_shared<AdjustPagesView<FeedPages>>(*adjust); };
  // print position adjustment
  makers[-7] = [adjust](std::uint8_t) { return std::make_shared<AdjustPagesView<PosPages>>(*adjust); };
  // ink circulation schedule page set
  makers[-9] = [this](std::uint8_t) { return std::make_shared<CircPagesView>(operations_); };
  // humidifier schedule page set
  makers[-10] = [this](std::uint8_t) { return std::make_shared<HumidPagesView>(operations_); };
  // printer clock page set
  makers[-8] = [this](std::uint8_t) { return std::make_shared<TimePagesView>(operations_); };
  // network settings page set
  makers[-11] = [this](std::uint8_t assign) { return std::make_shared<IpPagesView>(operations_, assign); };
  // V-rating and serial number page set
  makers[-2] = [this](std::uint8_t) { return std::make_shared<VRatePagesView>(operations_); };
  // printer log page set
  makers[-12] = [this](std::uint8_t) { return std::make_shared<LogPagesView>(operations_); };
  delegate_ = std::make_unique<AppDelegate>(window_, services_, *buttons_, operations_, mainPages_,
                                            std::move(makers), terminate);
  window_.onButton([this](int bit) {
    switch (bit) {
      case wizard::kButtonClose: delegate_->pushClose(); break;
      case wizard::kButtonBack: delegate_->pushBack(); break;
      case wizard::kButtonNext: delegate_->pushNext(); break;
      case wizard::kButtonFinish: delegate_->pushFinish(); break;
      default: break;
    }
  });
}

MainteApplication::~MainteApplication() {
  // The sheet lets go of the page set it shows before the window goes.
  delegate_.reset();
}

void MainteApplication::launch() {
  delegate_->applicationDidFinishLaunching();
  window_.show();
}

}  // namespace vemra::mainte::qt
