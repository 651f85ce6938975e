// VemraMainte's window as real widgets on Qt's offscreen platform, with a
// session bus of its own (the tests run under dbus-run-session): the main
// page, the window's buttons, the error alert, and the remote selection on the
// bus with its "echo" answer. Screenshots go to build/test-artifacts/mainte/.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/string_table.h"
#include "maintenance/maintenance_fixture.h"
#include "platform/folders.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {
namespace {

using testing::FakeFlatInterface;
using testing::FakePrintSystem;

// The two types share the QZX_PRINTER_VEMRA bit and differ in the connection bit.
// NetworkMenuIsGreyedForANetworkPrinter relies on that one difference between the two queues.
constexpr QZX_PRINTER_TYPE kUsb = QZX_PRINTER_USB | QZX_PRINTER_VEMRA;
constexpr QZX_PRINTER_TYPE kNetwork = QZX_PRINTER_NETWORK | QZX_PRINTER_VEMRA;

// Runs the whole application against a fake print system and a fake flat interface. A test changes
// the fakes first and then calls launch(), then works the widgets by object name and settles the
// event loop before it reads what a queued call has changed.
class MainteWindowTest : public ::testing::Test {
 protected:
  MainteWindowTest() { print.queues = {{"Vemra", kUsb}, {"VemraNet", kNetwork}}; }
  // Runs as the initializer of folder, so the QApplication is obtained before strings is loaded
  // and before app creates its first widget.
  static std::string resources() {
    testing::offscreenApplication();
    return platform::resourceFolder() + "vemra/mainte/";
  }
  // Building is kept out of the constructor so that a test can still change the queues. The quit
  // callback only counts, so a test can go on after the program asked to end. The final settle
  // runs the queued button mask, without which the buttons would still be off.
  void launch() {
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{FakeFlatInterface::functions(), print.services, folder, [this] { ++quit; }, nullptr});
    app->launch();
    testing::settle();
  }
  // Returns a value, so ASSERT_TRUE cannot be used here. The failed expectation prints the
  // widget's name before the caller gets the null pointer.
  template <typename T>
  T* find(const char* name) {
    T* widget = app->window().findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  void choosePrinter(const QString& name) {
    auto* popup = find<QComboBox>("popupPrinter");
    // findText gives -1 for an unknown name. The assertion then leaves this helper only, and the
    // calling test runs on with the old printer.
    const int index = popup->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    popup->setCurrentIndex(index);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to stand for the click.
    emit popup->activated(index);
    testing::settle();
  }
  QStringList printerTitles() {
    QStringList titles;
    auto* popup = find<QComboBox>("popupPrinter");
    for (int i = 0; i < popup->count(); ++i) titles << popup->itemText(i);
    return titles;
  }

  FakeFlatInterface flat;
  FakePrintSystem print;
  // Members are built in this order: strings is read from folder, and app takes both. Being
  // declared after the fakes, app is also destroyed before them.
  const std::string folder = resources();
  wizard::StringFile strings = testing::programTexts(folder);
  std::unique_ptr<MainteApplication> app;
  int quit = 0;
};

TEST_F(MainteWindowTest, MainPageListsThePrintersWithTheButtonsOfItsStep) {
  launch();
  EXPECT_EQ(app->window().windowTitle(), "Vemra Maintenance");
  EXPECT_EQ(printerTitles(), (QStringList{"Vemra", "VemraNet"}));
  EXPECT_EQ(find<QLabel>("labelConnect")->text(), "Printer");
  EXPECT_EQ(find<QRadioButton>("radioSame")->text(), "Heads alignment");
  EXPECT_EQ(find<QPushButton>("buttonSearch")->text(), "Search Again");
  struct Button {
    const char* name;
    const char* text;
    bool enabled;
  };
  // A printer is listed but no menu is chosen yet, so Close alone is enabled. Visibility is
  // checked apart from that, as a disabled button must stay on show.
  for (const Button b : {Button{"btnClose", "Close", true}, Button{"btnBack", "< Back", false},
                         Button{"btnNext", "Next >", false}, Button{"btnFinish", "Finish", false}}) {
    auto* button = find<QPushButton>(b.name);
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
    EXPECT_TRUE(button->isVisible()) << b.name;
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << b.name << " must not end a field's editing";
  }
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page-no-menu"));
  find<QRadioButton>("radioVRate")->click();
  testing::settle();
  EXPECT_TRUE(find<QPushButton>("btnNext")->isEnabled()) << "a printer and a menu chosen";
  EXPECT_TRUE(find<QPushButton>("btnClose")->isEnabled());
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page"));
}

TEST_F(MainteWindowTest, NetworkMenuIsGreyedForANetworkPrinter) {
  launch();
  find<QRadioButton>("radioIp")->click();
  choosePrinter("VemraNet");
  EXPECT_FALSE(find<QRadioButton>("radioIp")->isEnabled());
  EXPECT_FALSE(find<QLabel>("labelIp")->isEnabled());
  // Disabling a checked radio button does not uncheck it, so the selection has to be moved off the
  // greyed menu explicitly.
  EXPECT_TRUE(find<QRadioButton>("radioVRate")->isChecked()) << "the network menu falls back to the first";
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page-network-printer"));
  choosePrinter("Vemra");
  EXPECT_TRUE(find<QRadioButton>("radioIp")->isEnabled());
  EXPECT_TRUE(find<QLabel>("labelIp")->isEnabled());
}

TEST_F(MainteWindowTest, ButtonMasksTakeEffectOnTheNextTurnOfTheLoop) {
  // Built by hand instead of through launch(), whose settle would already have run the queued mask
  // and hidden the state checked next.
  app = std::make_unique<MainteApplication>(
      strings, MainteSetup{FakeFlatInterface::functions(), print.services, folder, [this] { ++quit; }, nullptr});
  app->launch();
  // Right after the page reported its buttons they are all off ...
  EXPECT_FALSE(find<QPushButton>("btnClose")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled());
  // ... and come on once the loop has run the queued mask.
  testing::settle();
  EXPECT_TRUE(find<QPushButton>("btnClose")->isEnabled());
  // A menu click goes through the same cycle: all off at once, then on with the next turn. Tests
  // therefore settle between choosing a menu and pressing Next, since click() on a disabled button
  // does nothing.
  find<QRadioButton>("radioColor")->click();
  EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled());
  testing::settle();
  EXPECT_TRUE(find<QPushButton>("btnNext")->isEnabled());
}

TEST_F(MainteWindowTest, WithoutPrintersOnlyCloseIsOffered) {
  // The fixture's constructor has already filled the queues, so they are emptied before the
  // application is built.
  print.queues.clear();
  launch();
  EXPECT_TRUE(printerTitles().isEmpty());
  EXPECT_TRUE(find<QPushButton>("btnClose")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled());
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page-no-printer"));
}

TEST_F(MainteWindowTest, CloseEndsTheProgram) {
  launch();
  find<QPushButton>("btnClose")->click();
  EXPECT_EQ(quit, 1);
}

TEST_F(MainteWindowTest, ErrorAlertIsACriticalSheetWithTheKeysTextAndTheCode) {
  launch();
  app->operations().showAlert(-1001);
  QMessageBox* box = nullptr;
  // The lambda stores the box and tests it in one expression, so box is set once the wait
  // succeeds. A timeout stops the test before the null pointer is used.
  ASSERT_TRUE(testing::waitFor([&] { return (box = app->window().findChild<QMessageBox*>("alert")) != nullptr; }));
  EXPECT_EQ(box->text(), "An error occurred.");
  EXPECT_EQ(box->informativeText(), "Error code : -1001");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  testing::settle();
  EXPECT_TRUE(box->grab().save(testing::artifactFolder() + "/alert.png"));
  box->accept();
}

TEST_F(MainteWindowTest, NextOnEachMenuShowsThePageSetTheMenuTableNames) {
  launch();
  for (const Menu& menu : kMenus) {
    // Each turn leaves a page set open, so the next one has to return to the main page before its
    // radio button can be found.
    app->delegate().setWizardPages(wizard::kMainPageCode);
    testing::settle();
    find<QRadioButton>(menu.radio)->click();
    testing::settle();  // the menu's click reports the buttons again
    find<QPushButton>("btnNext")->click();
    testing::settle();
    // The empty name matches any child, and the direct-children option keeps widgets nested inside
    // the page set from being taken for the page set itself.
    QWidget* view = app->window().hostView()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(view) << menu.radio;
    EXPECT_EQ(view->objectName().toStdString(), menu.pageSet) << menu.radio;
    EXPECT_EQ(view->findChild<QStackedWidget*>("_tab")->currentIndex(), 0) << menu.radio;
    EXPECT_TRUE(testing::saveScreenshot(app->window(), QString("menu-") + menu.radio));
  }
}

// Keeps every object text of the bus signal it hears.
class Recorder : public QObject {
  Q_OBJECT

 public slots:
  // The bus connection names this slot by text, so its name and its single QString parameter must
  // match SLOT(record(QString)) and the signal's argument.
  void record(const QString& object) { objects << object; }

 public:
  QStringList objects;
};

// The remote selection on the session bus: a request sent by another program
// (dbus-send) and the answer seen by a listener of its own.
class RemoteSelectionTest : public MainteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.isConnected()) << "no session bus: run under dbus-run-session";
    // The empty service name accepts any sender, so both the requests and the program's answers
    // are recorded.
    ASSERT_TRUE(listener.connect(QString(), kBusPath, kBusInterface, kBusSignal, &received,
                                 SLOT(record(QString))));
  }
  // Qt keeps a named connection until it is disconnected, and connectToBus would hand the old one
  // to the next test.
  void TearDown() override { QDBusConnection::disconnectFromBus("remote-selection-listener"); }

  // Exit code 0 tells only that dbus-send ran well, not that the program has handled the request,
  // so callers wait for the effect.
  static bool send(const QString& request) {
    return QProcess::execute("dbus-send", {"--session", "--type=signal", kBusPath,
                                           QString(kBusInterface) + "." + kBusSignal, "string:" + request}) == 0;
  }

  QDBusConnection listener = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "remote-selection-listener");
  Recorder received;
};

TEST_F(RemoteSelectionTest, VirtualPrinterOpensDemoModeOnTheAlignmentMenuAndIsAnsweredEcho) {
  launch();
  ASSERT_TRUE(app->notifications().connected());
  ASSERT_TRUE(send("printer=Virtual Printer&menu=3"));
  ASSERT_TRUE(testing::waitFor([&] { return received.objects.contains("echo"); }));
  EXPECT_TRUE(app->operations().getDemoMode());
  EXPECT_EQ(printerTitles(), QStringList{"Virtual Printer"});
  EXPECT_EQ(find<QComboBox>("popupPrinter")->currentText(), "Virtual Printer");
  EXPECT_TRUE(find<QRadioButton>("radioSame")->isChecked());
  testing::settle();
  EXPECT_TRUE(find<QPushButton>("btnNext")->isEnabled());
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page-remote-demo"));

  // One answer only: the program hears its own "echo" and leaves it alone.
  testing::waitFor([] { return false; }, 300);
  // The wait above has a condition that stays false, so it runs the loop for its full 300 ms and
  // gives a surplus answer time to arrive. The exact list would show it as a third entry.
  EXPECT_EQ(received.objects, (QStringList{"printer=Virtual Printer&menu=3", "echo"}));
}

TEST_F(RemoteSelectionTest, RequestsThatChangeNothingAreAnsweredToo) {
  launch();
  find<QRadioButton>("radioColor")->click();
  ASSERT_TRUE(send("menu=11"));
  ASSERT_TRUE(testing::waitFor([&] { return received.objects.count("echo") == 1; }));
  // The count stands at 1 from the answer to the request. This signal makes it 2, and a program
  // that answered an echo would bring it to 3.
  ASSERT_TRUE(send("echo"));
  testing::waitFor([] { return false; }, 300);
  EXPECT_EQ(received.objects.count("echo"), 2) << "the sent echo, and one answer to the request";
  EXPECT_TRUE(find<QRadioButton>("radioColor")->isChecked());
  EXPECT_FALSE(app->operations().getDemoMode());
}

TEST_F(RemoteSelectionTest, AHandlerThatEndsAnotherRegistrationIsSafe) {
  DbusNotifications channel;
  ASSERT_TRUE(channel.connected());
  QStringList heard;
  // Declared ahead of first, because the first handler captures it by reference and resets it
  // while the signal is being delivered. It is filled only after first is registered.
  std::unique_ptr<RemoteNotifications::Registration> second;
  auto first = channel.observe([&](const std::string& object) {
    heard << QString::fromStdString("first " + object);
    second.reset();
  });
  second = channel.observe([&](const std::string& object) { heard << QString::fromStdString("second " + object); });
  ASSERT_TRUE(send("menu=1"));
  ASSERT_TRUE(testing::waitFor([&] { return !heard.isEmpty(); }));
  testing::waitFor([] { return false; }, 200);
  // With both registrations alive the list would also hold "second menu=1". No application is
  // launched here, so no echo adds an entry.
  EXPECT_EQ(heard, QStringList{"first menu=1"}) << "the ended registration hears nothing";
}

}  // namespace
}  // namespace vemra::mainte::qt

#include "mainte_window_test.moc"
