// Wiring of the firmware update program.
#include "apps/firmup/qt/firmup_application.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>

namespace vemra::firmup::qt {
namespace {

// Finish in the place of Next.
class WindowButtons final : public wizard::ButtonPanel {
 public:
  explicit WindowButtons(wizard::qt::WizardWindow& window) : window_(window) {}
  // Next and Finish are never shown together: nextShown picks one of them. Finish is enabled
  // whenever it is shown, while Next may be shown but disabled.
  void setButtonMask(int mask) override {
    const ButtonStates states = buttonStates(mask);
    window_.button(wizard::kButtonClose)->setEnabled(states.closeEnabled);
    window_.button(wizard::kButtonBack)->setEnabled(states.backEnabled);
    QPushButton* next = window_.button(wizard::kButtonNext);
    QPushButton* finish = window_.button(wizard::kButtonFinish);
    next->setVisible(states.nextShown);
    next->setEnabled(states.nextEnabled);
    finish->setVisible(!states.nextShown);
    finish->setEnabled(!states.nextShown);
  }

 private:
  wizard::qt::WizardWindow& window_;
};

}  // namespace

// The members are built in the order the header declares them, whatever is written here. services_
// and operations_ take members declared above them, so moving a declaration in the header can hand
// over an object that is not yet constructed.
FirmUpApplication::FirmUpApplication(const wizard::StringTable& strings, FirmUpSetup setup)
    : strings_(strings),
      setup_(std::move(setup)),
      services_{strings_, setup_.resourceFolder, alerts_, timers_, queue_, clock_, background_},
      operations_(state_, setup_.flat, setup_.print, strings_, alerts_) {
  const auto text = [&](Ids id) { return QString::fromStdString(strings_.text(idsKey(id))); };
  window_.setWindowTitle(text(Ids::IDS_WINDOW_TITLE));
  window_.setWindowIcon(QIcon(QString::fromStdString(setup_.resourceFolder + "VemraFirmUp.svg")));
  window_.button(wizard::kButtonClose)->setText(text(Ids::IDS_BTN_CLOSE));
  window_.button(wizard::kButtonBack)->setText(text(Ids::IDS_BTN_BACK));
  window_.button(wizard::kButtonNext)->setText(text(Ids::IDS_BTN_NEXT));
  window_.button(wizard::kButtonFinish)->setText(text(Ids::IDS_BTN_FINISH));
  window_.resize(640, 480);

  buttons_ = std::make_unique<WindowButtons>(window_);
  // A chooser passed in stays the caller's, and must live as long as the pages, which hold it by
  // reference.
  FileChooser* chooser = setup_.chooser ? setup_.chooser : &fileDialog_;
  auto makePages = [this, chooser]() -> std::shared_ptr<wizard::NSWizardPages> {
    auto pages = std::make_shared<MainPagesView>(operations_, *chooser);
    // Only a weak reference is kept, so mainPages() gives null before a page set is made and after
    // its last owner lets it go.
    pages_ = pages;
    return pages;
  };
  auto terminate = setup_.terminate ? setup_.terminate : [] { QApplication::quit(); };
  // The button panel must exist before the delegate that is given it, and clicks are connected
  // last because their handler dereferences delegate_.
  delegate_ = std::make_unique<AppDelegate>(window_, services_, *buttons_, makePages, terminate);
  window_.onButton([this](int bit) { delegate_->pushButton(bit); });
}

FirmUpApplication::~FirmUpApplication() {
  // The sheet lets go of the page set it shows before the window goes.
  delegate_.reset();
}

void FirmUpApplication::launch() {
  delegate_->applicationDidFinishLaunching();
  window_.show();
}

}  // namespace vemra::firmup::qt
