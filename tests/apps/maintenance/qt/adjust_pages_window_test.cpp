// The adjustment page sets as real widgets on Qt's offscreen platform, walked
// in demo mode from the main page through every step and back, as an
// operator does it: the preparations confirmed, Yes on the result question,
// Next on every other step. A screenshot of every step (and of an example
// panel) goes to build/test-artifacts/mainte/, listed in index.html there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextStream>

#include "apps/maintenance/color_pages.h"
#include "apps/maintenance/feed_pages.h"
#include "apps/maintenance/fire_pages.h"
#include "apps/maintenance/pos_pages.h"
#include "apps/maintenance/qt/mainte_application.h"
#include "apps/maintenance/same_pages.h"
#include "apps/wizard/string_table.h"
#include "maintenance/maintenance_fixture.h"
#include "platform/folders.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {
namespace {

using testing::FakeFlatInterface;
using testing::FakePrintSystem;

// Lists every screenshot of the folder on one page, in name order.
void writeIndex() {
  const QString folder = testing::artifactFolder();
  QFile index(folder + "/index.html");
  // A fatal assertion leaves only this function, so the test's remaining teardown still runs.
  ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QTextStream out(&index);
  out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>VemraMainte screenshots</title></head><body>\n";
  for (const QString& name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name)) {
    out << "<figure><figcaption>" << name << "</figcaption><img src=\"" << name << "\"></figure>\n";
  }
  out << "</body></html>\n";
}

// Runs the whole application over the fake flat interface and print system. Tests click real
// buttons and call settle after each click, so that pending events and layout are done before
// anything is measured or captured.
class AdjustWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is created.
    testing::offscreenApplication();
    folder = platform::resourceFolder() + "vemra/mainte/";
    strings = testing::programTexts(folder);
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{FakeFlatInterface::functions(), print.services, folder, [] {}, nullptr});
    // Demo mode is set before launch, so that no page ever runs without it.
    app->operations().setDemoMode(true);
    app->launch();
    testing::settle();
    // Sizes count only after settle, once the window is laid out. Taken on the main page, they are
    // what walk compares every step with.
    windowSize = app->window().size();
    nextAt = button("btnNext")->geometry();
  }
  // The index is written anew after each test from the files present, so the last test to run
  // leaves the complete list.
  void TearDown() override { writeIndex(); }

  // Looked up at every call, since the host view's child changes when another page set opens. Only
  // direct children count, so no widget inside a page is taken for the page set.
  QWidget* pagesView() { return app->window().hostView()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }
  QPushButton* button(const char* name) { return app->window().findChild<QPushButton*>(name); }
  template <typename T>
  T* find(const char* name) {
    // A missing widget is recorded under its name and null is returned; a fatal assertion cannot
    // be used in a function that returns a value.
    T* widget = app->window().findChild<T*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  // Works from the main page only, where the radio buttons choose the page set that Next opens.
  void openMenu(const char* radio) {
    find<QRadioButton>(radio)->click();
    testing::settle();
    button("btnNext")->click();
    testing::settle();
  }
  // The index counts from 0, while screenshot names count from 1. Pages without a "_tab" stack
  // give -1.
  int step() {
    auto* stack = pagesView()->findChild<QStackedWidget*>("_tab");
    return stack ? stack->currentIndex() : -1;
  }
  bool onMainPage() { return pagesView() && pagesView()->objectName() == "MainPages"; }
  void shoot(const QString& name) { EXPECT_TRUE(testing::saveScreenshot(app->window(), name)); }
  // A panel shown as a window-modal dialog, captured and closed.
  void shootPanel(const char* example, const char* panel, const QString& name) {
    find<QPushButton>(example)->click();
    testing::settle();
    // The dialog is a window of its own, so it is grabbed directly; a picture of the main window
    // would not hold it.
    auto* dialog = find<QDialog>(panel);
    ASSERT_TRUE(dialog && dialog->isVisible()) << panel;
    EXPECT_TRUE(dialog->grab().save(testing::artifactFolder() + "/" + name + ".png"));
    // Closed again so that the test goes on with the page behind it.
    dialog->close();
    testing::settle();
  }

  // Walks the open page set: what each step needs, a screenshot, then Next,
  // until the main page shows again. The names of the steps shot, in order.
  QStringList walk(const AdjustPagesTable& table, const QString& prefix) {
    QStringList shots;
    std::map<int, int> visits;
    // The limit ends a walk that is stuck on one step; the longest walk here, firing, takes 26
    // rounds. Running into it fails the check for the main page below.
    for (int guard = 0; guard < 80 && !onMainPage(); ++guard) {
      const int s = step();
      const AdjustFlow& f = table.flow;
      // The table names the confirming and the result step with their widgets, which lets one walk
      // serve every page set.
      if (s == f.confirmStep) find<QAbstractButton>(f.confirmCheck)->click();
      if (s == f.resultStep) {
        // Yes is the first radio button of the matrix. value(0) gives null for an empty list,
        // where at(0) would be out of range.
        auto* yes = pagesView()->findChild<QWidget*>(f.resultMatrix)->findChildren<QRadioButton*>().value(0);
        EXPECT_TRUE(yes);
        if (yes) yes->click();
      }
      testing::settle();
      // Page sets that loop come to a step several times. The first visit to index 1 is named
      // "fire-step2", the second "fire-step2-2", so no picture overwrites an earlier one.
      const int visit = ++visits[s];
      const QString name =
          QString("%1-step%2%3").arg(prefix).arg(s + 1).arg(visit > 1 ? QString("-%1").arg(visit) : "");
      shoot(name);
      shots << name;
      // One window whatever the step shows: its buttons stay where they are.
      EXPECT_EQ(app->window().size(), windowSize) << name.toStdString();
      EXPECT_EQ(button("btnNext")->geometry(), nextAt) << name.toStdString();
      // Checked after the box or Yes was clicked, so Next must be open on every step by now.
      EXPECT_TRUE(button("btnNext")->isEnabled()) << name.toStdString();
      button("btnNext")->click();
      testing::settle();
    }
    EXPECT_TRUE(onMainPage()) << prefix.toStdString() << " never returned to the main page";
    return shots;
  }

  FakeFlatInterface flat;
  FakePrintSystem print;
  QSize windowSize;  // on the main page
  QRect nextAt;
  std::string folder;
  wizard::StringFile strings;
  // Declared last and therefore destroyed first, while the fakes and texts it was built from still
  // exist.
  std::unique_ptr<MainteApplication> app;
};

TEST_F(AdjustWindowTest, TextsTakeTheWholeWidthUnlessAPictureStandsBeside) {
  openMenu("radioColor");
  const int page = pagesView()->width();
  // More than nine tenths of the page: on a page 600 wide the label must exceed 540.
  EXPECT_GT(find<QLabel>("label0Message")->width(), page * 9 / 10) << "no picture on the first step";
  shoot("layout-color-step1-no-picture");
  find<QAbstractButton>("check0Finish")->click();
  testing::settle();
  button("btnNext")->click();
  testing::settle();
  ASSERT_EQ(step(), 1);
  auto* picture = find<QLabel>("image2");
  EXPECT_LE(picture->width(), 300) << "the picture keeps to its column";
  // A picture file that failed to load would leave an empty pixmap of width 0.
  EXPECT_GT(picture->pixmap().width(), 0);
  EXPECT_GT(find<QLabel>("label2Note")->width(), page / 3);
  // Label and picture together may fill the page but not exceed it, so they stand side by side
  // without overlapping.
  EXPECT_LT(find<QLabel>("label2Note")->width() + picture->width(), page + 1);
  shoot("layout-color-step2-picture");
}

TEST_F(AdjustWindowTest, StepLabelsAndTitlesLookAsInEveryPageSet) {
  openMenu("radioColor");
  auto* step = find<QLabel>("label0Step");
  auto* title = find<QLabel>("label0Title");
  // Kept as values, because the colour pages are left before the comparison.
  const QFont stepFont = step->font(), titleFont = title->font();
  const QString stepStyle = step->styleSheet(), titleStyle = title->styleSheet();
  // Back on the first step leaves the page set altogether.
  button("btnBack")->click();  // back to the main page
  testing::settle();
  openMenu("radioTime");
  ASSERT_EQ(pagesView()->objectName(), "TimePages");
  EXPECT_EQ(find<QLabel>("label1Step")->font(), stepFont);
  EXPECT_EQ(find<QLabel>("label1Step")->styleSheet(), stepStyle) << "grey, as the other page sets' step labels";
  EXPECT_EQ(find<QLabel>("label1Title")->font(), titleFont);
  EXPECT_EQ(find<QLabel>("label1Title")->styleSheet(), titleStyle);
  EXPECT_FALSE(stepFont.bold());
}

// Next is checked as closed before walk ticks the box; afterwards it would be open. Seven pictures
// mean that each of the seven steps came up once.
TEST_F(AdjustWindowTest, ColourAdjustmentWalksEveryStepInDemoMode) {
  openMenu("radioColor");
  ASSERT_EQ(pagesView()->objectName(), "ColorPages");
  EXPECT_EQ(find<QLabel>("label0Title")->text(), QString::fromStdString(strings.text("IDS_COLOR1_1")));
  EXPECT_FALSE(button("btnNext")->isEnabled()) << "Next waits for the preparations";
  EXPECT_EQ(find<QComboBox>("popup4Number")->count(), 9);
  const QStringList shots = walk(ColorPages::table(), "color");
  EXPECT_EQ(shots.size(), 7);
  EXPECT_TRUE(print.sends.empty()) << "demo mode sends nothing";
}

TEST_F(AdjustWindowTest, ColourResultStepOffersReadjustAfterNo) {
  openMenu("radioColor");
  find<QAbstractButton>("check0Finish")->click();
  testing::settle();
  // Five times Next from step 0 leads to the result question at index 5.
  for (int i = 0; i < 5; ++i) {
    button("btnNext")->click();
    testing::settle();
  }
  ASSERT_EQ(step(), 5);
  // The number in these widget names is not the step index: the colour set's index 5 holds
  // radio6No, and its value step, index 3, holds popup4Number.
  find<QRadioButton>("radio6No")->click();
  testing::settle();
  EXPECT_TRUE(find<QPushButton>("button6Readjust")->isVisible());
  EXPECT_FALSE(button("btnNext")->isEnabled());
  shoot("color-step6-no");
  shootPanel("button6Example", "panel4Example", "color-panel4Example");
  find<QPushButton>("button6Readjust")->click();
  testing::settle();
  EXPECT_EQ(step(), 3);
  // Readjust jumped from 5 to 3, and Back undoes that jump instead of going to step 2.
  button("btnBack")->click();
  testing::settle();
  EXPECT_EQ(step(), 5);
}

TEST_F(AdjustWindowTest, FiringWalksTheFourColourAndWhiteHeadsInDemoMode) {
  openMenu("radioFire");
  ASSERT_EQ(pagesView()->objectName(), "FirePages");
  const QStringList shots = walk(FirePages::table(), "fire");
  // Steps 2 to 7 once per head, the confirmation and the end once.
  EXPECT_EQ(shots.size(), 2 + 4 * 6);
  // One bit for each head finished; all four are set only if every round covered a different head.
  EXPECT_EQ(app->operations().getFireDone(), 0b1111);
  EXPECT_TRUE(shots.contains("fire-step2-4")) << "the head choice came back for the fourth head";
  EXPECT_TRUE(print.sends.empty());
}

TEST_F(AdjustWindowTest, FiringShowsTheChosenHeadsContentAndItsPanels) {
  // The done marks of the printer chosen before (another printer clears them).
  app->operations().setPrinter(kVirtualPrinter);
  // The two low bits mark the colour heads as done, so the choice opens on White1, the first head
  // still to do.
  app->operations().setFireDone(0b0011);
  openMenu("radioFire");
  find<QAbstractButton>("check0Finish")->click();
  testing::settle();
  button("btnNext")->click();
  testing::settle();
  EXPECT_TRUE(find<QRadioButton>("radio1White1")->isChecked());
  EXPECT_EQ(find<QLabel>("label1Color1")->text(), QString::fromStdString(strings.text("IDS_DONE")));
  shoot("fire-choice-colour-done");
  // From the head choice at index 1, three times Next reaches the value step at index 4.
  for (int i = 0; i < 3; ++i) {
    button("btnNext")->click();
    testing::settle();
  }
  ASSERT_EQ(step(), 4);
  // The label follows the chosen head, so W shows that the preselected white head was carried
  // through to this step.
  EXPECT_EQ(find<QLabel>("label4Number")->text(), "W (1 - 9)");
  shoot("fire-value-white1");
  shootPanel("button4Example", "panel4Example", "fire-panel4Example");
  button("btnNext")->click();
  testing::settle();
  button("btnNext")->click();
  testing::settle();
  ASSERT_EQ(step(), 6);
  shootPanel("button6Example", "panel6Example", "fire-panel6Example");
}

TEST_F(AdjustWindowTest, AlignmentWalksColourAndWhiteInDemoMode) {
  openMenu("radioSame");
  ASSERT_EQ(pagesView()->objectName(), "SamePages");
  EXPECT_EQ(find<QComboBox>("popup4Number")->count(), 17);
  const QStringList shots = walk(SamePages::table(), "same");
  // The first and last steps once, the six between them once for colour and once for white: 14 in
  // all.
  EXPECT_EQ(shots.size(), 2 + 2 * 6);
  // Both rounds left their bit; the third bit stays clear.
  EXPECT_EQ(app->operations().getSameDone(), 0b011);
  EXPECT_TRUE(print.sends.empty());
}

TEST_F(AdjustWindowTest, FeedingWalksBothAdjustmentsInDemoMode) {
  openMenu("radioFeed");
  ASSERT_EQ(pagesView()->objectName(), "FeedPages");
  const QStringList shots = walk(FeedPages::table(), "feed");
  // Ten steps shown before the main page returns, counting any repeated step each time.
  EXPECT_EQ(shots.size(), 10);
  EXPECT_TRUE(print.sends.empty());
}

TEST_F(AdjustWindowTest, FeedingPanelsShowTheirExamples) {
  openMenu("radioFeed");
  find<QAbstractButton>("check1Finish")->click();
  testing::settle();
  // Index 3 is the step whose widgets carry the number 4, as in the colour set.
  for (int i = 0; i < 3; ++i) {
    button("btnNext")->click();
    testing::settle();
  }
  ASSERT_EQ(step(), 3);
  shootPanel("button4Example", "panel4Example", "feed-panel4Example");
}

TEST_F(AdjustWindowTest, PositionWalksOnPaperInDemoMode) {
  openMenu("radioPos");
  ASSERT_EQ(pagesView()->objectName(), "PosPages");
  // Paper must be chosen before walk starts, for walk only presses Next on this step and would
  // keep the T-shirt.
  find<QRadioButton>("radio0Paper")->click();
  testing::settle();
  const QStringList shots = walk(PosPages::table(), "pos-paper");
  EXPECT_EQ(shots.size(), 7);
  // The choice made on the first step is still in force after the last.
  EXPECT_EQ(app->operations().getPosBack(), 1);
}

TEST_F(AdjustWindowTest, PositionOnATShirtShowsItsPicturesAndPanels) {
  openMenu("radioPos");
  // Nothing is ticked first: the medium has a default, so Next is open at once.
  button("btnNext")->click();
  testing::settle();
  ASSERT_EQ(step(), 1);
  // The text ending in A belongs to the T-shirt, the one in B to paper.
  EXPECT_EQ(find<QLabel>("label1Message")->text(), QString::fromStdString(strings.text("IDS_POS2_2_A")));
  shoot("pos-tshirt-step2");
  button("btnNext")->click();
  testing::settle();
  button("btnNext")->click();
  testing::settle();
  ASSERT_EQ(step(), 3);
  shootPanel("button3Example", "panel3Example", "pos-tshirt-panel3Example");
  button("btnNext")->click();
  testing::settle();
  button("btnNext")->click();
  testing::settle();
  ASSERT_EQ(step(), 5);
  shootPanel("button5Example", "panel5Example", "pos-tshirt-panel5Example");
}

}  // namespace
}  // namespace vemra::mainte::qt
