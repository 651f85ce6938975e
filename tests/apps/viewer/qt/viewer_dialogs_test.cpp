// Qt's dialogs: the printer panel, a one-column table without header,
// nothing selected at first, OK with or without a row, and cancel; the save
// panel's default extension.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

using vemra::testing::offscreenApplication;

// Answers the panel once it shows: selects a row (or none) and presses a button.
void answerPanel(int row, QDialogButtonBox::StandardButton button, bool shoot) {
  QTimer::singleShot(50, [=] {
    auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(panel, nullptr);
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
  QTimer::singleShot(50, [&] {
    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(panel, nullptr);
    suffix = panel->defaultSuffix();
    panel->setDirectory(where);
    panel->selectFile("design");
    EXPECT_TRUE(viewer::testing::screenshot(*panel, "save-panel"));
    static_cast<QDialog*>(panel)->accept();  // the panel's own accept, as its Save button
  });
  const auto chosen = dialogs.saveFile(&window, "white and colour");
  EXPECT_EQ(suffix, "qovm");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, where + "/design.qovm");
}

}  // namespace
}  // namespace vemra::viewer::qt
