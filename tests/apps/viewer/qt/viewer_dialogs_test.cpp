// Qt's dialogs: the printer panel, a one-column table without header,
// nothing selected at first, OK with or without a row, and cancel; the save
// panel's default extension.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

using vemra::testing::offscreenApplication;

// Runs `act` on the modal panel of that kind once it shows: polled from
// inside the panel's own event loop, so neither a slow start of the panel
// nor another window that shows meanwhile is raced.
template <typename Panel>
void whenShown(std::function<void(Panel*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
    auto* panel = qobject_cast<Panel*>(QApplication::activeModalWidget());
    if (panel == nullptr || !panel->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(panel);
  });
  poll->start();
}

// Answers the panel once it shows: selects a row (or none) and presses a button.
void answerPanel(int row, QDialogButtonBox::StandardButton button, bool shoot) {
  whenShown<QDialog>([=](QDialog* panel) {
    auto* table = panel->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    if (row >= 0) table->selectRow(row);
    if (shoot) {
      EXPECT_TRUE(viewer::testing::screenshot(*panel, "printer-panel"));
    }
    panel->findChild<QDialogButtonBox*>()->button(button)->click();
  });
}

TEST(PrinterPanel, ChoosesARowSaysWhenNoneWasChosenAndCancels) {
  offscreenApplication();
  QtViewerDialogs dialogs;
  QWidget window;
  window.resize(800, 600);
  window.show();
  const QStringList names = {"Vemra_USB", "Vemra_Net", "Vemra_Lab"};
  answerPanel(1, QDialogButtonBox::Ok, true);
  PrinterAnswer a = dialogs.choosePrinter(&window, names, "Choose a printer", "OK");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.row, 1);
  answerPanel(-1, QDialogButtonBox::Ok, false);
  a = dialogs.choosePrinter(&window, names, "Choose a printer", "OK");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.row, -1);
  answerPanel(2, QDialogButtonBox::Cancel, false);
  a = dialogs.choosePrinter(&window, names, "Choose a printer", "OK");
  EXPECT_FALSE(a.ok);
}

// The save panel: a name typed without an extension is saved as a print file.
TEST(SavePanel, ANameWithoutAnExtensionSavesAsAPrintFile) {
  offscreenApplication();
  viewer::testing::TempFolder folder("save-panel");
  const QString where = QString::fromStdString(folder.path().string());
  QtViewerDialogs dialogs;
  QWidget window;
  window.resize(800, 600);
  window.show();
  QString suffix;
  whenShown<QFileDialog>([&](QFileDialog* panel) {
    suffix = panel->defaultSuffix();
    panel->setDirectory(where);
    // Typed into the name field, as the user types. (The panel's selectFile
    // leaves a name field that has the focus alone: it did, after other
    // windows had shown in the same program, and the suggested name was saved.)
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->clear();
    QTest::keyClicks(name, "design");
    EXPECT_EQ(panel->selectedFiles(), QStringList{where + "/design.qovm"});
    EXPECT_TRUE(viewer::testing::screenshot(*panel, "save-panel"));
    auto* save = panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    save->click();
  });
  const auto chosen = dialogs.saveFile(&window, "white and colour");
  EXPECT_EQ(suffix, "qovm");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, where + "/design.qovm");
}

}  // namespace
}  // namespace vemra::viewer::qt
