// The adjustment page sets against the printer emulator on a USB queue: the
// program's window is driven as an operator drives it, the printer operations
// go through the real flat interface to the emulated printer on a fake USB
// bus, and the test patterns go as raw print jobs to the emulator's raw print
// port, as the queue's backend would hand them on. The emulator's journal
// must show each page set's commands with the payloads written here by hand,
// in order, and the patterns by name. Each test has its own address,
// 127.0.21.2 to 127.0.21.8, so that ctest can run them side by side.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/string_table.h"
#include "comm/flat_interface.h"
#include "comm/usb_link.h"
#include "fake_usb_backend.h"
#include "platform/folders.h"
#include "printer_emulator.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {
namespace {

using nlohmann::json;

constexpr const char* kQueue = "VemraUsb";

// The emulated printer plugged into a fake USB bus, reached by the queue's name.
struct UsbPrinter {
  explicit UsbPrinter(std::string loopback) : address(std::move(loopback)) {
    emulator::EmulatorOptions options;
    options.address = address;
    options.jobPort = 0;
    options.controlPort = 0;
    printer = std::make_unique<emulator::PrinterEmulator>(options);
    bus->add(printer->usb());
    printer->start();
    current() = this;
  }
  ~UsbPrinter() { current() = nullptr; }
  static UsbPrinter*& current() {
    static UsbPrinter* printer = nullptr;
    return printer;
  }

  // The flat interface's open on a USB queue, over the fake bus.
  static qzbidi_printer_tag* open(const char* name, qzbidi_error_tag* err) {
    if (!current() || !name || std::string(name) != kQueue) {
      QzBidi::flat::Report(err, QZBIDI_ERROR_PRINTER_NOT_FOUND, "printer");
      return nullptr;
    }
    QzBidi::flat::Report(err, 0, nullptr);
    auto bus = current()->bus;
    return new qzbidi_printer_tag(std::make_unique<QzBidi::SystemPrinter>(std::string_view(name), [bus] {
      return std::make_unique<QzBidi::communications::mac::UsbConnector>("Zorvane", "Vemra", "", bus);
    }));
  }
  // The queue's backend: the stored pattern whole to the printer's raw print port.
  static int send(const char* queue, const char* resource) {
    if (!current() || std::string(queue) != kQueue) return -1;
    std::ifstream in(platform::resourceFolder() + "vemra/" + resource + ".qovm", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(emulator::kRawPrintPort);
    ::inet_pton(AF_INET, current()->address.c_str(), &to.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    for (std::size_t sent = 0; ok && sent < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      ok = n > 0;
      sent += ok ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    return ok ? 0 : -1;
  }
  static int enumerate(QZX_PRINTER_TYPE, QZX_EnumPrinterCallback callback, void* user) {
    return callback(QZX_PRINTER_USB | QZX_PRINTER_VEMRA, kQueue, user) ? 0 : -4;
  }

  std::string address;
  std::shared_ptr<QzBidi::test::FakeUsbBackend> bus = std::make_shared<QzBidi::test::FakeUsbBackend>();
  std::unique_ptr<emulator::PrinterEmulator> printer;
};

// One command as the journal shows it: the job's last record.
struct Command {
  std::string code;
  std::string payload;
  bool operator==(const Command&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Command& c) { return out << c.code << ":" << c.payload; }

class AdjustUsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::offscreenApplication();
    folder = platform::resourceFolder() + "vemra/mainte/";
    strings = testing::programTexts(folder);
    flat = wizard::realQzBidiFunctions();
    flat.open_printer = &UsbPrinter::open;
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{flat, {&UsbPrinter::enumerate, &UsbPrinter::send}, folder, [] {}, nullptr});
    app->launch();
    testing::settle();
  }

  template <typename T>
  T* find(const std::string& name) {
    T* widget = app->window().findChild<T*>(QString::fromStdString(name));
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  bool onMainPage() {
    QWidget* view = app->window().hostView()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return view && view->objectName() == "MainPages";
  }
  int step() {
    QWidget* view = app->window().hostView()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* stack = view ? view->findChild<QStackedWidget*>("_tab") : nullptr;
    return stack ? stack->currentIndex() : -1;
  }
  // What an operator does, one action a line: "menu:<radio>", "click:<button
  // or box>", "item:<pop-up>=<index>", "next", "back"; and what the test
  // keeps of it: "title:<pop-up>" the title of its chosen item (in titles),
  // "shot:<name>" a screenshot of the window, "list:<pop-up>" one of the
  // pop-up's list opened.
  void run(const std::vector<std::string>& actions) {
    for (const std::string& a : actions) {
      const auto colon = a.find(':');
      const std::string verb = a.substr(0, colon), what = colon == std::string::npos ? "" : a.substr(colon + 1);
      if (verb == "menu") {
        find<QAbstractButton>(what)->click();
        testing::settle();
        find<QPushButton>("btnNext")->click();
      } else if (verb == "click") {
        find<QAbstractButton>(what)->click();
      } else if (verb == "item") {
        const auto eq = what.find('=');
        find<QComboBox>(what.substr(0, eq))->setCurrentIndex(std::stoi(what.substr(eq + 1)));
      } else if (verb == "title") {
        titles.push_back(find<QComboBox>(what)->currentText().toStdString());
      } else if (verb == "shot") {
        EXPECT_TRUE(testing::saveScreenshot(app->window(), QString::fromStdString("usb-" + what)));
      } else if (verb == "list") {
        auto* box = find<QComboBox>(what);
        box->showPopup();
        testing::settle();
        const QString file = testing::artifactFolder() + "/usb-" + QString::fromStdString(what) + "-list.png";
        EXPECT_TRUE(box->view()->window()->grab().save(file));
        box->hidePopup();
      } else if (verb == "next" || verb == "back") {
        auto* button = find<QPushButton>(verb == "next" ? "btnNext" : "btnBack");
        EXPECT_TRUE(button->isEnabled()) << verb << " on step " << step();
        button->click();
      }
      testing::settle();
    }
  }
  // The commands the printer received (the last record of each request job)
  // and the names of the raw print jobs, once `patterns` have arrived. The
  // printer logs a raw job when its connection ends, which under load need not
  // be the order the jobs were sent in, so the names come sorted.
  std::vector<Command> commands() {
    std::vector<Command> out;
    for (const json& entry : usb.printer->journal().entries()) {
      if (entry.value("channel", "") != "job" || entry["records"].empty()) continue;
      EXPECT_EQ(entry["transport"], "usb");
      EXPECT_TRUE(entry["violations"].empty()) << entry["violations"].dump();
      const json& last = entry["records"].back();
      out.push_back({last["code"].get<std::string>(), last.value("payload", "")});
    }
    return out;
  }
  std::vector<std::string> printed(std::size_t patterns) {
    std::vector<std::string> names;
    testing::waitFor([&] {
      names.clear();
      for (const json& entry : usb.printer->journal().entries()) {
        if (entry.value("channel", "") != "print") continue;
        EXPECT_TRUE(entry["valid"].get<bool>()) << entry.dump();
        names.push_back(entry["name"].get<std::string>());
      }
      return names.size() >= patterns;
    });
    std::sort(names.begin(), names.end());
    return names;
  }

  // This test's own loopback address.
  static std::string address() {
    static const std::vector<std::string> tests = {"ColourAdjustmentResetsPrintsAndSendsTheValueAndItsOpposite",
                                                   "FiringSendsTheDoubledPatchValuesOfTheFourHeads",
                                                   "AlignmentResetsOnlyWhenAskedAndSendsTheOffsets",
                                                   "FeedingSendsTheRoundTripThenTheBeltAndHeadBytes",
                                                   "PositionOnPaperReadsTheCurrentPositionAndSendsTheDoubledCorrection",
                                                   "PrinterResultShowsTheAlertWithItsCodeAndKeepsTheStep",
                                                   "SilentPrinterShowsTheTimeOut"};
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto it = std::find(tests.begin(), tests.end(), name);
    EXPECT_NE(it, tests.end()) << name << " needs an address of its own";
    return "127.0.21." + std::to_string(2 + (it - tests.begin()));
  }

  // A signed byte of a payload in hex, by its index.
  static int payloadByte(const Command& c, std::size_t index) {
    return static_cast<std::int8_t>(std::stoi(c.payload.substr(2 * index, 2), nullptr, 16));
  }
  static int titleValue(const std::string& title) { return std::stoi(title); }

  std::vector<std::string> titles;
  UsbPrinter usb{address()};
  wizard::QzBidiFunctions flat;
  std::string folder;
  wizard::StringFile strings;
  std::unique_ptr<MainteApplication> app;
};

TEST_F(AdjustUsbTest, ColourAdjustmentResetsPrintsAndSendsTheValueAndItsOpposite) {
  run({"menu:radioColor", "click:check0Finish", "next", "click:check2Reset", "next", "next", "item:popup4Number=0",
       "next", "next", "click:radio6Yes", "next", "next"});
  EXPECT_TRUE(onMainPage());
  EXPECT_EQ(commands(), (std::vector<Command>{{"0x74", "0001000000000000"},     // reset, colour heads
                                              {"0x74", "0000fc0400000000"}}));  // -4 and +4
  EXPECT_EQ(printed(1), std::vector<std::string>{"ColorAdjust"});
}

TEST_F(AdjustUsbTest, FiringSendsTheDoubledPatchValuesOfTheFourHeads) {
  std::vector<std::string> actions = {"menu:radioFire", "click:check0Finish", "next"};
  for (const int item : {0, 8, 4, 2}) {
    // The head choice preselects the next head not done.
    for (const std::string& a :
         std::vector<std::string>{"next", "next", "next", "item:popup4Number=" + std::to_string(item), "next", "next",
                                  "click:radio6Yes", "next"}) {
      actions.push_back(a);
    }
  }
  actions.push_back("next");
  run(actions);
  EXPECT_TRUE(onMainPage());
  EXPECT_EQ(commands(), (std::vector<Command>{
                            // the head index, head kind, resolution 1 (the order printers in the
                            // field receive), reset flag, then the values
                            {"0x30", "0000010100000000"},
                            {"0x30", "0000010008000000"},  // colour 1, patch 1: +4 doubled
                            {"0x30", "0100010100000000"},
                            {"0x30", "01000100f8000000"},  // colour 2, patch 9: -4 doubled
                            {"0x30", "0001010100000000"},
                            {"0x30", "0001010000000000"},  // white 1, patch 5: no change
                            {"0x30", "0101010100000000"},
                            {"0x30", "0101010004000000"},  // white 2, patch 3: +2 doubled
                        }));
  EXPECT_EQ(printed(4), (std::vector<std::string>{"FireColor1", "FireColor2", "FireWhite1", "FireWhite2"}));
  EXPECT_EQ(app->operations().getFireDone(), 0b1111);
}

TEST_F(AdjustUsbTest, AlignmentResetsOnlyWhenAskedAndSendsTheOffsets) {
  run({"menu:radioSame",
       "click:check0Finish",
       "next",
       "next",
       "click:check2Reset",
       "next",
       "next",
       "item:popup4Number=0",
       "title:popup4Number",
       "shot:same-value-colour",
       "list:popup4Number",
       "next",
       "next",
       "click:radio6Yes",
       "next",  // colour, reset, +8
       "next",
       "next",
       "next",
       "item:popup4Number=13",
       "title:popup4Number",
       "shot:same-value-white",
       "next",
       "next",
       "click:radio6Yes",
       "next",  // white, -5
       "next"});
  EXPECT_TRUE(onMainPage());
  const auto sent = commands();
  EXPECT_EQ(sent, (std::vector<Command>{
                      {"0x9D", "0100010000000000"}, {"0x9D", "0100000800000000"}, {"0x9D", "010100fb00000000"}}));
  // resolution, head group, reset flag, offset: the offset is the title the operator chose.
  EXPECT_EQ(titles, (std::vector<std::string>{"+8", "-5"}));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(payloadByte(sent[1], 3), titleValue(titles[0]));
  EXPECT_EQ(payloadByte(sent[2], 3), titleValue(titles[1]));
  EXPECT_EQ(printed(2), (std::vector<std::string>{"SameColor", "SameWhite"}));
}

TEST_F(AdjustUsbTest, FeedingSendsTheRoundTripThenTheBeltAndHeadBytes) {
  run({"menu:radioFeed", "click:check1Finish", "next", "next", "next", "item:popup4Forward=0", "item:popup4Reverse=13",
       "title:popup4Forward", "title:popup4Reverse", "shot:feed-value-round-trip", "list:popup4Reverse", "next", "next",
       "click:radio6Yes", "next", "next", "next", "item:popup9A=13", "item:popup9B=0", "item:popup9C=20",
       "item:popup9D=8", "title:popup9A", "title:popup9B", "title:popup9C", "title:popup9D", "shot:feed-value-belt",
       "next", "next"});
  EXPECT_TRUE(onMainPage());
  const auto sent = commands();
  EXPECT_EQ(sent, (std::vector<Command>{{"0x6D", "0100000000000000"},     // reset
                                        {"0x6D", "00fd0a0000000000"},     // reverse -3, forward +10
                                        {"0x72", "fd0af60200000000"}}));  // -3, +10, -10, +2
  EXPECT_EQ(titles, (std::vector<std::string>{"+10", "-3", "-3", "+10", "-10", "+2"}));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(payloadByte(sent[1], 2), titleValue(titles[0])) << "forward";
  EXPECT_EQ(payloadByte(sent[1], 1), titleValue(titles[1])) << "reverse";
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(payloadByte(sent[2], i), titleValue(titles[2 + i])) << "belt " << i;
  EXPECT_EQ(printed(2), (std::vector<std::string>{"PlatenFeeding1", "PlatenFeeding2"}));
}

TEST_F(AdjustUsbTest, PositionOnPaperReadsTheCurrentPositionAndSendsTheDoubledCorrection) {
  run({"menu:radioPos", "click:radio0Paper", "next", "click:check1Reset", "next", "next", "item:popup3X=2",
       "item:popup3Y=12", "title:popup3X", "title:popup3Y", "shot:pos-value", "list:popup3X", "next", "next",
       "click:radio5Yes", "next", "next"});
  EXPECT_TRUE(onMainPage());
  const auto sent = commands();
  EXPECT_EQ(sent, (std::vector<Command>{{"0x3F", "0101000000000000"},     // reset
                                        {"0x1C", "0000801300000000"},     // the current position
                                        {"0x3F", "0100080c00000000"}}));  // +4 and +6, doubled
  EXPECT_EQ(titles, (std::vector<std::string>{"+4", "+6"}));
  ASSERT_EQ(sent.size(), 3u);
  // The printer gets the corrections doubled (resolution 1).
  EXPECT_EQ(payloadByte(sent[2], 2), 2 * titleValue(titles[0])) << "horizontal";
  EXPECT_EQ(payloadByte(sent[2], 3), 2 * titleValue(titles[1])) << "vertical";
  EXPECT_EQ(printed(1), std::vector<std::string>{"SetPos2"});
}

TEST_F(AdjustUsbTest, PrinterResultShowsTheAlertWithItsCodeAndKeepsTheStep) {
  usb.printer->core().addFault(emulator::parseFault("0x74:result=19"));
  run({"menu:radioColor", "click:check0Finish", "next", "click:check2Reset", "next"});
  EXPECT_EQ(step(), 1);
  QMessageBox* box = nullptr;
  ASSERT_TRUE(testing::waitFor([&] { return (box = app->window().findChild<QMessageBox*>("alert")) != nullptr; }));
  EXPECT_EQ(box->text().toStdString(), strings.text("IDS_ERR_TIME"));
  EXPECT_EQ(box->informativeText(), "Error code : 19");
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "usb-color-printer-result-19"));
  EXPECT_TRUE(box->grab().save(testing::artifactFolder() + "/usb-color-printer-result-19-alert.png"));
  box->accept();
  EXPECT_EQ(commands().size(), 1u);
  EXPECT_TRUE(printed(0).empty()) << "no pattern after a refused reset";
}

TEST_F(AdjustUsbTest, SilentPrinterShowsTheTimeOut) {
  usb.printer->core().addFault(emulator::parseFault("0x6D:silence"));
  QElapsedTimer took;
  took.start();
  run({"menu:radioFeed", "click:check1Finish", "next", "next"});
  QMessageBox* box = nullptr;
  ASSERT_TRUE(testing::waitFor([&] { return (box = app->window().findChild<QMessageBox*>("alert")) != nullptr; }));
  EXPECT_LT(took.elapsed(), 10000) << "the bus waits in virtual time";
  EXPECT_EQ(box->informativeText(), "Error code : 1005");
  EXPECT_EQ(box->text().toStdString(), strings.text("IDS_EER_COMMUNICATION"));
  box->accept();
  EXPECT_EQ(step(), 1);
  EXPECT_TRUE(printed(0).empty());
}

}  // namespace
}  // namespace vemra::mainte::qt
